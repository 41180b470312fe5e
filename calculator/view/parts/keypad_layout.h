// The keypad's fixed layout: which keys a page has, where each key lies and
// where its label is centred, its label and text-colour class, and what it
// stands for (a key code or an action). Pure tables; the view paints and
// dispatches from them.
//
// Keys are numbered from the bottom-left, five to a row, rows upward
// (index = 5 x row + column). Key 3 is Enter and spans the cells of keys 3
// and 4; key 4 has an empty rectangle and never reacts.
#pragma once
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

namespace keypad {

// Page numbers: 1 Calculator, 4 Unit Conversion, 5 Exchange Rates (25 keys);
// 21-23 Engineering CH1-CH3, 3 Programming, 6 Notation, 71-73 Graph CH1-CH3
// (35 keys). Any other number is no page.
constexpr int kPageCalculator = 1, kPageProgramming = 3, kPageUnits = 4, kPageExchange = 5, kPageNotation = 6,
              kPageEngineering = 21, kPageGraph = 71;
bool IsPage(int page);
bool HasThirtyFiveKeys(int page);
int KeyCount(int page);  // 25 or 35; 0 for no page

// Touch area of key `index` on a 25- or 35-key page (view client coordinates).
RECT KeyRect(bool thirtyFive, int index);
// Where the label is centred on the painted page.
RECT LabelRect(bool thirtyFive, int index, bool army);
// Where the label is centred in the work bitmap of a pressed key.
RECT PressedLabelRect(bool thirtyFive, int index, bool army);
// The key face's size on the page (Enter is 85 wide; faces are 25 or 20 high).
SIZE FaceSize(bool thirtyFive, int index);

const char16_t* Label(int page, int index);  // "" for key 4

enum class KeyClass { Digit, Operator, Enter, TopRow };
KeyClass ClassOf(bool thirtyFive, int index);

// What a released key does on a page.
enum class Action { None, Code, Enter, Off, Answer, Delete, Backspace, Clear, CycleCh, Store1, Load1, Store2, Load2 };
struct KeyAction {
    Action action = Action::None;
    int code = 0;  // Action::Code: the key code
};
KeyAction ActionOf(int page, int index);

// Key codes: 0-9 the digits, 5000-5049 the others.
constexpr int kCodeDot = 5000, kCodeNegate = 5001, kCodePlus = 5002, kCodeMinus = 5003, kCodeTimes = 5004,
              kCodeDivide = 5005, kCodeOpen = 5006, kCodeClose = 5007, kCodeHexA = 5008, kCodeHexF = 5013,
              kCodeReciprocal = 5014, kCodeSquare = 5015, kCodeCube = 5016, kCodeRoot = 5017, kCodePower = 5018,
              kCodeFor = 5019, kCodePrint = 5024, kCodeAnd = 5025, kCodeOr = 5026, kCodeMod = 5028,
              kCodeFactorial = 5030, kCodePi = 5032, kCodeE = 5033, kCodeSin = 5034, kCodeExp = 5045,
              kCodeGraphX = 5049;

// The text a code inserts ("" for codes without one) and the usage hint it
// shows (null for none).
const char16_t* CodeText(int code);
const char16_t* CodeHint(int code);
// Codes whose text ends in ")": the caret goes inside, around a selection.
bool IsBracketCode(int code);
// Codes that continue from the last answer when typed into a fresh edit:
// on the entry (2000) the four operators and the powers, on the value and
// amount edits (2002, 2003) the four operators alone.
bool IsContinuingCode(int code, bool entryEdit);
// Notation mode's operator keys: + - * / ( ) AND OR MOD n!.
bool IsNotationOperator(int code);

}  // namespace keypad
