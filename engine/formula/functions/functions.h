// The worksheet functions, one handler per function id, grouped as their
// source files are (engine/formula/functions/<group>.cpp). The function table names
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
void FnMRound();
void FnAtan2();
void FnLog();
// Also the handler of the "^" operator (kOpPower).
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
void FnSumSq();
void FnSumProduct();
void FnSubtotal();

// conditional.cpp: Excel's conditional aggregates (criteria.h).
void FnSumifs();
void FnCountifs();
void FnAverageif();
void FnAverageifs();
void FnMaxifs();
void FnMinifs();

// statistics.cpp: order statistics and regression.
void FnMedian();
void FnMode();
void FnLarge();
void FnSmall();
void FnRank();
void FnPercentile();
void FnQuartile();
void FnSlope();

// logical.cpp.
void FnAnd();
void FnOr();
void FnNot();
void FnIf();
void FnIfError();
void FnIfNA();
void FnIfs();
void FnSwitch();
void FnXor();
// If with its three arguments on the stack: the jump form's tail (op 2 with
// the count less kIfJumpFormBias), which any other count answers with FALSE.
void IfJumpTail(uint8_t count);

// financial.cpp: the annuity formulas the annuity functions share (r the
// rate, n the number of periods, type 0 or 1 for payments at the end or the
// start of each period), and the functions.
double AnnuityFv(double r, double n, double pmt, double pv, double type);
double AnnuityPmt(double r, double n, double pv, double fv, double type);
double AnnuityIpmt(double r, double per, double n, double pv, double fv, double type);
double AnnuityPpmt(double r, double per, double n, double pv, double fv, double type);
double AnnuityNper(double r, double pmt, double pv, double fv, double type);
double AnnuityPv(double r, double n, double pmt, double fv, double type);
// Newton's method from guess; converged is false after 22 steps without
// settling.
double AnnuityRate(double n, double pmt, double pv, double fv, double type, double guess, bool& converged);
// The declining-balance depreciation of a period (its whole part; 0 for a
// period below 1), arguments already checked.
double DoubleDecliningDepreciation(double cost, double salvage, double life, double period, double factor);
void FnFv();
void FnPmt();
void FnIPmt();
void FnNper();
void FnPPmt();
void FnRate();
void FnPv();
void FnNpv();
void FnIrr();
void FnSyd();
void FnSln();
void FnDdb();

// text.cpp.
void FnLen();
void FnLeft();
void FnRight();
void FnMid();
void FnReplace();
void FnSubstitute();
void FnRept();
void FnFind();
void FnExact();
void FnLower();
void FnUpper();
void FnProper();
void FnCode();
void FnChar();
void FnValue();
void FnT();
void FnN();
void FnText();
void FnConcatenate();
void FnConcat();
void FnTextJoin();
void FnTrim();
void FnNumberValue();

// information.cpp.
void FnIsBlank();
void FnIsError();
void FnIsErr();
void FnIsNA();
void FnIsLogical();
void FnIsNumber();
void FnIsText();
void FnIsNonText();
void FnIsRef();
void FnNA();
void FnErrorType();
void FnType();

// date.cpp.
void FnDate();
void FnTime();
void FnDay();
void FnMonth();
void FnYear();
void FnHour();
void FnMinute();
void FnSecond();
void FnWeekday();
void FnNow();
void FnToday();
void FnDatevalue();
void FnTimevalue();
void FnEDate();
void FnEoMonth();
void FnWorkday();
void FnNetworkDays();
void FnDateDif();
void FnWeekNum();
void FnIsoWeekNum();
void FnYearFrac();

// lookup.cpp.
void FnVLookup();
void FnHLookup();
void FnMatch();
void FnIndex();
void FnColumns();
void FnRows();
void FnRow();
void FnColumn();

// reference.cpp: references built at run time, and XLookup.
void FnIndirect();
void FnOffset();
void FnAddress();
void FnXLookup();

// database.cpp.
void FnDsum();
void FnDcount();
void FnDaverage();
void FnDmin();
void FnDmax();
void FnDcounta();
void FnDproduct();
void FnDstdev();
void FnDvar();
void FnDstdevp();
void FnDvarp();
void FnDget();
void FnSumif();
void FnCountif();

// The generator behind Rand: integers 0..32767. It is seeded once, on first
// use, from the clock; tests seed it to get a known sequence.
void SeedRandom(uint32_t seed);
int32_t NextRandom();
