#include "engine/text/cellinput.h"

#include <charconv>
#include <cmath>

#include "engine/model/apperror.h"
#include "engine/text/formulahooks.h"
#include "engine/text/lexer.h"
#include "engine/model/locale.h"
#include "engine/model/style.h"

namespace {

// Most numbers typed or imported are plain whole numbers ("1250"): up to 15
// digits, no leading zero, nothing else. Every such text reads as exactly
// that number in every locale, so it is read here without the lexer. False
// for any other text, which the lexer reads.
bool ReadPlainWholeNumber(const WCHAR* text, double& number) {
    constexpr int kMaxDigits = 15;  // below 2^53: every such number is exact
    if (text[0] == u'0' && text[1]) return false;
    uint64_t n = 0;
    int i = 0;
    for (; i <= kMaxDigits; ++i) {
        const uint32_t digit = uint32_t(text[i]) - u'0';
        if (digit > 9) break;
        n = n * 10 + digit;
    }
    if (i == 0 || i > kMaxDigits || text[i]) return false;
    number = double(n);
    return true;
}

// A number written plainly, as most imported numbers are ("12.5", "-3",
// "0.25", "7."): an optional sign, digits, and at most one decimal
// separator of the locale after the first digit. Read here into the number
// the lexer makes of it (from_chars on the same characters, the sign applied
// after), without the lexer. False for any other text, for one too long to
// hold here, and where the separator also separates a time (the lexer reads
// a time there).
bool ReadPlainNumber(const WCHAR* text, double& number) {
    const LocaleInfo& loc = TheLocale();
    if (loc.decimalSeparator == loc.timeSeparator) return false;
    const WCHAR* p = text;
    const double sign = *p == u'-' ? -1 : 1;
    if (*p == u'-' || *p == u'+') ++p;
    char digits[64];
    size_t n = 0;
    bool point = false;
    for (; *p; ++p) {
        if (n == sizeof digits) return false;
        if (*p >= u'0' && *p <= u'9') digits[n++] = char(*p);
        else if (*p == loc.decimalSeparator && n > 0 && !point) digits[n++] = '.', point = true;
        else return false;
    }
    if (n == 0) return false;
    const auto read = std::from_chars(digits, digits + n, number);
    if (read.ec != std::errc() || !std::isfinite(number)) return false;
    number *= sign;
    return true;
}

}  // namespace

int32_t ParseCellInput(CellValue& out, const WCHAR* text, const CellPos& origin, int32_t* suggestedFormat,
                       bool valueOnly) {
    if (!text || !*text) {
        out.SetEmpty();
        return 1;
    }
    if (suggestedFormat) *suggestedFormat = -1;
    if (double number; ReadPlainWholeNumber(text, number) || ReadPlainNumber(text, number)) {
        out.SetNumber(number);
        return 1;
    }
    if (text[0] == u'=' && !valueOnly) {
        if (auto compile = TheCellInputHooks().compileCellFormula) return compile(out, origin, text) ? 1 : 0;
        SetTextValue(out, text);
        return 1;
    }
    if (text[0] == u'\'') {
        if (valueOnly) out.SetEmpty();
        else SetTextValue(out, text + 1);
        return 1;
    }

    // The error pending before the input was read stays pending; errors of
    // the reading itself only mean "this is text".
    AppError& error = TheAppError();
    int32_t saved = error.code;
    error.code = 0;
    FormulaLexer lx;
    LexerInit(lx, text, origin);
    LexerNext(lx);
    double sign = 1;
    bool isText = false;
    if (lx.kind == kTokPlus || lx.kind == kTokMinus) {
        sign = lx.kind == kTokMinus ? -1 : 1;
        LexerNext(lx);
        if (lx.kind != kTokNumber) isText = true;
    }
    int32_t first = lx.kind;
    double number = lx.Number();
    bool truth = lx.Bool();
    bool percent = false;
    bool timeGiven = lx.timeGiven, dateGiven = lx.dateGiven, ampm = lx.ampmGiven, seconds = lx.secondsGiven;
    if (!isText) {
        LexerNext(lx);
        if (first == kTokNumber && lx.kind == kTokPercent) {
            percent = true;
            LexerNext(lx);
        }
        if (AppErrorPending() || lx.kind != kTokEnd) isText = true;
    }
    LexerFree(lx);
    error.code = saved;

    if (isText) first = -1;
    switch (first) {
        case kTokNumber: {
            double v = sign * number;
            if (percent && suggestedFormat) {
                v *= 0.01;
                *suggestedFormat = kFmtPercent;
            }
            out.SetNumber(v);
            break;
        }
        case kTokBool: out.SetBool(truth); break;
        case kTokDate:
            out.SetDate(number);
            if (suggestedFormat) {
                if (dateGiven) *suggestedFormat = timeGiven ? kFmtDateTime : kFmtShortDate;
                else if (seconds) *suggestedFormat = ampm ? kFmtTimeSecondsAmPm : kFmtTimeSeconds24;
                else *suggestedFormat = ampm ? kFmtTimeAmPm : kFmtTime24;
            }
            break;
        default:
            if (valueOnly) out.SetEmpty();
            else SetTextValue(out, text);
            break;
    }
    return 1;
}

bool TextToNumber(const WCHAR* text, double& out) {
    CellValue v;
    ParseCellInput(v, text, CellPos{}, nullptr, true);
    if (v.Type() == kValueNumber) {
        out = v.Number();
        return true;
    }
    out = 0;
    return false;
}

bool TextToDateSerial(const WCHAR* text, double& serial) {
    serial = 0;
    if (!text || text[0] == u'=') return false;
    CellValue v;
    ParseCellInput(v, text, CellPos{}, nullptr, false);
    if (v.Type() != kValueDate) {
        ReleaseValue(v, false);
        return false;
    }
    serial = v.Number();
    return serial == std::floor(serial);
}
