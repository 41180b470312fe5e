// The BIFF formula token bytes and attribute flags, as the .xls and .xlsx
// readers and writers spell them. Tokens are given in the reference class;
// a value-class token adds kValueClass.
#pragma once
#include <cstdint>

enum Ptg : uint8_t {
    kPtgExp = 0x01,
    kPtgAdd = 0x03,
    kPtgSub = 0x04,
    kPtgMul = 0x05,
    kPtgDiv = 0x06,
    kPtgPower = 0x07,
    kPtgConcat = 0x08,
    kPtgLT = 0x09,
    kPtgLE = 0x0A,
    kPtgEQ = 0x0B,
    kPtgGE = 0x0C,
    kPtgGT = 0x0D,
    kPtgNE = 0x0E,
    kPtgUplus = 0x12,
    kPtgUminus = 0x13,
    kPtgPercent = 0x14,
    kPtgParen = 0x15,
    kPtgMissArg = 0x16,
    kPtgStr = 0x17,
    kPtgAttr = 0x19,
    kPtgErr = 0x1C,
    kPtgBool = 0x1D,
    kPtgInt = 0x1E,
    kPtgNum = 0x1F,
    kPtgFunc = 0x21,
    kPtgFuncVar = 0x22,
    kPtgName = 0x23,
    kPtgRef = 0x24,
    kPtgArea = 0x25,
    kPtgRefN = 0x2C,
    kPtgAreaN = 0x2D,
    kPtgRef3d = 0x3A,
    kPtgArea3d = 0x3B,
};
constexpr uint8_t kValueClass = 0x20;  // added to a reference-class token

// ptgAttr's kinds.
constexpr uint8_t kAttrVolatile = 0x01;
constexpr uint8_t kAttrIf = 0x02;
constexpr uint8_t kAttrChoose = 0x04;
constexpr uint8_t kAttrGoto = 0x08;
constexpr uint8_t kAttrSum = 0x10;
constexpr uint8_t kAttrSpace = 0x40;
