// The worksheet functions, one handler per function id, grouped as their
// source files are (engine/functions/<group>.cpp). The function table names
// each handler by id. Every handler follows the table's contract: it reads
// the argument count from the evaluator, pops its arguments (the last one on
// top), flushes a pending error and otherwise pushes one result.
#pragma once
#include <cstdint>

// math.cpp: one-argument math.
void FnAbs();
void FnSin();
void FnCos();
void FnTan();
void FnAtan();
void FnAsin();
void FnAcos();
void FnPi();
void FnLn();
void FnLog10();
void FnSign();
void FnSqrt();
void FnExp();
void FnInt();
void FnSinh();
void FnCosh();
void FnTanh();
void FnRadians();
void FnDegrees();
void FnRand();
void FnAsinh();
void FnAcosh();
void FnAtanh();

// Rounding and the rest of the two-argument math.
void FnRound();
void FnRoundUp();
void FnRoundDown();
void FnTrunc();
void FnCeiling();
void FnFloor();
void FnEven();
void FnOdd();
void FnMod();
void FnAtan2();
void FnLog();
void FnPower();

// Factorial family.
void FnFact();
void FnPermut();
void FnCombin();

// aggregate.cpp: list aggregates.
void FnCount();
void FnCountA();
void FnSum();
void FnProduct();
void FnAverage();
void FnMax();
void FnMin();
void FnVar();
void FnVarP();
void FnStdev();
void FnStdevP();
void FnCountblank();

// logical.cpp.
void FnAnd();
void FnOr();
void FnNot();
void FnIf();

// The generator behind Rand: integers 0..32767. It is seeded once, on first
// use, from the clock; tests seed it to get a known sequence.
void SeedRandom(uint32_t seed);
int32_t NextRandom();
