/*
 * Answers every question about a keypad page from constant tables, and nothing is stored between
 * calls. The first twenty keys are the same on every page. The top row is always the last five
 * indices. On a 35-key page keys 20-29 come from the function row set found by the page number.
 * KeyCount decides a page's size, and Label and ActionOf split an index into these three ranges in
 * that order. CodeText and CodeHint look a key code up in a second table; the digits 0-9 are their
 * own codes.
 */
#include "calculator/view/parts/keypad_layout.h"

#include <cassert>

namespace keypad {
namespace {

// Rows 0-3 and the top row, the same on every page.
constexpr const char16_t* kCommonLabels[20] = {
    u"0", u".", u"(-)", u"Enter", u"",   // row 0
    u"1", u"2", u"3",   u"+",     u"-",  // row 1
    u"4", u"5", u"6",   u"*",     u"/",  // row 2
    u"7", u"8", u"9",   u"(",     u")",  // row 3
};
// Indexed by position within the last five keys (index minus count - 5), so these keys are 20-24
// on a 25-key page and 30-34 on a 35-key page.
constexpr const char16_t* kTopRow[5] = {u"OFF", u"ANS", u"DEL", u"BS", u"CL"};

// labels and actions run in parallel: entry i of each belongs to key 20 + i.
struct FunctionRows {
    int page;
    const char16_t* labels[10];  // keys 20-29
    KeyAction actions[10];
};

// C builds a key that inserts a code; A builds a key that performs an action and carries no code.
constexpr KeyAction C(int code) { return {Action::Code, code}; }
constexpr KeyAction A(Action a) { return {a, 0}; }

// Only the page numbers listed here have 35 keys, because KeyCount asks RowsOf. Pages 71-73 differ
// from 21-23 only in key 24, which carries code 5049 instead of code 5033.
const FunctionRows kFunctionRows[] = {
    {21,
     {u"1/(..)", u"x^2", u"^", u"pi", u"e", u"CH1", u"sin", u"cos", u"tan", u"ln"},
     {C(5014), C(5015), C(5018), C(5032), C(5033), A(Action::CycleCh), C(5034), C(5037), C(5040), C(5044)}},
    {22,
     {u"1/(..)", u"x^3", u"^", u"pi", u"e", u"CH2", u"asin", u"acos", u"atan", u"log"},
     {C(5014), C(5016), C(5018), C(5032), C(5033), A(Action::CycleCh), C(5035), C(5038), C(5041), C(5043)}},
    {23,
     {u"1/(..)", u"sqrt", u"^", u"pi", u"e", u"CH3", u"sinh", u"cosh", u"tanh", u"exp"},
     {C(5014), C(5017), C(5018), C(5032), C(5033), A(Action::CycleCh), C(5036), C(5039), C(5042), C(5045)}},
    {3,
     {u"for", u"next", u"if", u"then", u"to", u"print", u"sto1", u"load1", u"sto2", u"load2"},
     {C(5019), C(5020), C(5021), C(5022), C(5023), C(5024), A(Action::Store1), A(Action::Load1), A(Action::Store2),
      A(Action::Load2)}},
    {6,
     {u"F", u"MOD", u"AND", u"OR", u"n!", u"A", u"B", u"C", u"D", u"E"},
     {C(5013), C(5028), C(5025), C(5026), C(5030), C(5008), C(5009), C(5010), C(5011), C(5012)}},
    {71,
     {u"1/(..)", u"x^2", u"^", u"pi", u"x", u"CH1", u"sin", u"cos", u"tan", u"ln"},
     {C(5014), C(5015), C(5018), C(5032), C(5049), A(Action::CycleCh), C(5034), C(5037), C(5040), C(5044)}},
    {72,
     {u"1/(..)", u"x^3", u"^", u"pi", u"x", u"CH2", u"asin", u"acos", u"atan", u"log"},
     {C(5014), C(5016), C(5018), C(5032), C(5049), A(Action::CycleCh), C(5035), C(5038), C(5041), C(5043)}},
    {73,
     {u"1/(..)", u"sqrt", u"^", u"pi", u"x", u"CH3", u"sinh", u"cosh", u"tanh", u"exp"},
     {C(5014), C(5017), C(5018), C(5032), C(5049), A(Action::CycleCh), C(5036), C(5039), C(5042), C(5045)}},
};

// Linear search that returns the first match, or null for a page with no function rows. Label and
// ActionOf dereference it only for indices 20-29 of a page KeyCount found to have 35 keys, which
// means the search succeeded.
const FunctionRows* RowsOf(int page) {
    for (const FunctionRows& r : kFunctionRows)
        if (r.page == page) return &r;
    return nullptr;
}

struct CodeEntry {
    int code;
    const char16_t* text;
    const char16_t* hint;
};

// text is what a code inserts. hint is set only where the code's text leaves room for an argument.
// A code with no entry here, such as kCodeAnd, gives "" from CodeText and null from CodeHint.
const CodeEntry kCodes[] = {
    // clang-format off
    {5000, u".", nullptr},       {5001, u"-", nullptr},         {5002, u"+", nullptr},
    {5003, u"-", nullptr},       {5004, u"*", nullptr},         {5005, u"/", nullptr},
    {5006, u"()", nullptr},      {5007, u")", nullptr},         {5014, u"1/()", u"1/(value)"},
    {5015, u"^2", u"value^2"},   {5016, u"^3", u"value^3"},     {5017, u"^0.5", u"value^0.5"},
    {5018, u"^", u"value^value"}, {5019, u"for ", nullptr},     {5020, u"next ", nullptr},
    {5021, u"if ", nullptr},     {5022, u"then ", nullptr},     {5023, u"to ", nullptr},
    {5024, u"print ", nullptr},  {5032, u"pi", nullptr},        {5033, u"e", nullptr},
    {5034, u"sin()", u"sin(value)"},   {5035, u"asin()", u"asin(value)"}, {5036, u"sinh()", u"sinh(value)"},
    {5037, u"cos()", u"cos(value)"},   {5038, u"acos()", u"acos(value)"}, {5039, u"cosh()", u"cosh(value)"},
    {5040, u"tan()", u"tan(value)"},   {5041, u"atan()", u"atan(value)"}, {5042, u"tanh()", u"tanh(value)"},
    {5043, u"log()", u"log(value)"},   {5044, u"ln()", u"ln(value)"},     {5045, u"exp()", u"exp(value)"},
    // clang-format on
    {5049, u"X", nullptr},
};

const CodeEntry* FindCode(int code) {
    for (const CodeEntry& e : kCodes)
        if (e.code == code) return &e;
    return nullptr;
}

}  // namespace

bool IsPage(int page) { return KeyCount(page) != 0; }

bool HasThirtyFiveKeys(int page) { return KeyCount(page) == 35; }

// The three 25-key pages are matched by number. Any other page has 35 keys exactly when it has
// function rows, else 0, which IsPage reads as no page.
int KeyCount(int page) {
    if (page == kPageCalculator || page == kPageUnits || page == kPageExchange) return 25;
    return RowsOf(page) ? 35 : 0;
}

// For example, on a 35-key page key 7 is row 1, column 2, with pitch 22 and height 20. Its top is
// 265 - 20 - 22 = 223, giving {100, 223, 140, 243}. Enter (key 3) runs from 145 to 230, which is
// the left edge of column 3 (10 + 45 x 3) to the right edge of column 4 (50 + 45 x 4). Key 4's
// empty rectangle can contain no point, so KeyAt never returns it.
RECT KeyRect(bool thirtyFive, int index) {
    assert(index >= 0 && index < (thirtyFive ? 35 : 25));
    const int pitch = thirtyFive ? 22 : 30, height = thirtyFive ? 20 : 30, bottom = 265;
    const int row = index / 5, column = index % 5;
    if (index == 4) return RECT{0, 0, 0, 0};
    const int top = bottom - height - pitch * row;
    if (index == 3) return RECT{145, top, 230, top + height};
    return RECT{10 + 45 * column, top, 50 + 45 * column, top + height};
}

// On a 25-key page the label box is 30 high and starts 2 above the key. On a 35-key page it is 20
// high and moves down one pixel for the Army skin.
RECT LabelRect(bool thirtyFive, int index, bool army) {
    const RECT key = KeyRect(thirtyFive, index);
    if (!thirtyFive) return RECT{key.left, key.top - 2, key.right, key.top + 28};
    const int shift = army ? 1 : 0;
    return RECT{key.left, key.top + shift, key.right, key.top + 20 + shift};
}

// Relative to the face's corner; the painter offsets it to the key. Enter's box is 45 wider to
// match its 85-wide face.
RECT PressedLabelRect(bool thirtyFive, int index, bool army) {
    const bool enter = index == 3;
    RECT r{1, 0, enter ? 86 : 41, thirtyFive ? 23 : 28};
    if (army) {
        r.left = 0;
        if (!thirtyFive) {
            r.right = enter ? 85 : 40;
            r.bottom = 27;
        }
    }
    return r;
}

// Faces are 25 high while 25-key touch areas are 30 high. The face is drawn from the key's top, so
// the lowest 5 pixels of the area show the background.
SIZE FaceSize(bool thirtyFive, int index) { return SIZE{index == 3 ? 85 : 40, thirtyFive ? 20 : 25}; }

// On a 25-key page count - 5 is 20, so every index from 20 up is caught by the top-row test. The
// function rows are reached only on 35-key pages.
const char16_t* Label(int page, int index) {
    const int count = KeyCount(page);
    if (index < 0 || index >= count) return u"";
    if (index < 20) return kCommonLabels[index];
    if (index >= count - 5) return kTopRow[index - (count - 5)];
    return RowsOf(page)->labels[index - 20];
}

// Tested top row first, then Enter. In the shared rows, columns 0-2 are Digit, which includes "."
// and "(-)". Columns 3 and 4 are Operator.
KeyClass ClassOf(bool thirtyFive, int index) {
    if (index >= (thirtyFive ? 30 : 20)) return KeyClass::TopRow;
    if (index == 3) return KeyClass::Enter;
    if (index >= 20) return KeyClass::Operator;
    const int column = index % 5;
    if (column >= 3) return KeyClass::Operator;
    return KeyClass::Digit;
}

// Enter is tested before the top row, and key 4 returns None. kDigitKeys[d] is the key of digit d;
// for example, key 11 sits at position 5 and yields code 5, which CodeText writes back as "5".
KeyAction ActionOf(int page, int index) {
    const int count = KeyCount(page);
    if (index < 0 || index >= count || index == 4) return {};
    if (index == 3) return A(Action::Enter);
    if (index >= count - 5) {
        constexpr Action kTop[5] = {Action::Off, Action::Answer, Action::Delete, Action::Backspace, Action::Clear};
        return A(kTop[index - (count - 5)]);
    }
    if (index >= 20) return RowsOf(page)->actions[index - 20];
    constexpr int kDigitKeys[10] = {0, 5, 6, 7, 10, 11, 12, 15, 16, 17};
    for (int digit = 0; digit < 10; ++digit)
        if (kDigitKeys[digit] == index) return C(digit);
    switch (index) {
        case 1: return C(kCodeDot);
        case 2: return C(kCodeNegate);
        case 8: return C(kCodePlus);
        case 9: return C(kCodeMinus);
        case 13: return C(kCodeTimes);
        case 14: return C(kCodeDivide);
        case 18: return C(kCodeOpen);
        case 19: return C(kCodeClose);
    }
    return {};
}

// The digits are served from their own table because kCodes starts at 5000.
const char16_t* CodeText(int code) {
    static const char16_t* const kDigits[10] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    if (code >= 0 && code <= 9) return kDigits[code];
    const CodeEntry* e = FindCode(code);
    return e ? e->text : u"";
}

const char16_t* CodeHint(int code) {
    const CodeEntry* e = FindCode(code);
    return e ? e->hint : nullptr;
}

// Depends on the code numbering: 5034-5045 runs from sin to exp, each with "()" text, as do 5006
// and 5014.
bool IsBracketCode(int code) {
    return code == kCodeOpen || code == kCodeReciprocal || (code >= kCodeSin && code <= kCodeExp);
}

// 5002-5005 are + - * /. The entry edit adds 5015-5018, which are ^2, ^3, ^0.5 and ^.
bool IsContinuingCode(int code, bool entryEdit) {
    if (code >= kCodePlus && code <= kCodeDivide) return true;
    return entryEdit && code >= kCodeSquare && code <= kCodePower;
}

// 5002-5007 covers + - * / ( ) by numbering.
bool IsNotationOperator(int code) {
    return (code >= kCodePlus && code <= kCodeClose) || code == kCodeAnd || code == kCodeOr || code == kCodeMod ||
           code == kCodeFactorial;
}

}  // namespace keypad
