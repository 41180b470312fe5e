#include "engine/text/cellinput.h"

#include <charconv>
#include <cmath>

#include "engine/model/apperror.h"
#include "engine/text/formulahooks.h"
#include "engine/text/lexer.h"
#include "engine/model/locale.h"
#include "engine/model/style.h"
#include "engine/model/session.h"

namespace {

// Most numbers typed or imported are written plainly ("1250", "12.5", "-3",
// "0.25", "7."): an optional sign, digits, and at most one decimal separator
// of the locale after them. Read here into the number the lexer makes of
// such a text (from_chars on its digits and a point, the sign applied
// after), without the lexer. False for any other text, for one too long to
// hold here, and where the separator also separates a time (the lexer reads
// a time there).
bool ReadPlainNumber(const WCHAR* text, double& number) {
    // Up to 15 digits make a whole number below 2^53, exact as a double, as
    // is 10^15: the quotient of the two is the decimal rounded once, the
    // number from_chars gives.
    constexpr size_t kExactDigits = 15;
    static constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const WCHAR* p = text;
    const double sign = *p == u'-' ? -1 : 1;
    if (*p == u'-' || *p == u'+') ++p;
    const WCHAR* const start = p;
    // The digits as a whole number; it wraps past 19 digits, but only up to
    // kExactDigits are ever used.
    uint64_t whole = 0;
    auto readDigits = [&] {
        const WCHAR* from = p;
        for (; *p >= u'0' && *p <= u'9'; ++p) whole = whole * 10 + uint64_t(*p - u'0');
        return size_t(p - from);
    };
    constexpr size_t kMostCharacters = 64;  // digits and the point
    const size_t before = readDigits();
    if (before == 0) return false;
    size_t fraction = 0;
    if (*p) {
        const LocaleInfo& loc = TheLocale();
        if (*p != loc.decimalSeparator || loc.decimalSeparator == loc.timeSeparator) return false;
        ++p;
        fraction = readDigits();
        if (*p) return false;
    }
    const size_t count = before + fraction;
    if (size_t(p - start) > kMostCharacters) return false;
    if (count <= kExactDigits) {
        number = sign * (double(whole) / kPowersOfTen[fraction]);
        return true;
    }
    // Longer: the digits and a point, for from_chars.
    char digits[kMostCharacters];
    size_t n = 0;
    for (const WCHAR* c = start; c < p; ++c) digits[n++] = *c >= u'0' && *c <= u'9' ? char(*c) : '.';
    const auto read = std::from_chars(digits, digits + n, number);
    if (read.ec != std::errc() || !std::isfinite(number)) return false;
    number *= sign;
    return true;
}

}  // namespace

int32_t ParseCellInput(Session& session, CellValue& out, const WCHAR* text, const CellPos& origin,
                       int32_t* suggestedFormat, bool valueOnly) {
    if (!text || !*text) {
        out.SetEmpty();
        return 1;
    }
    if (suggestedFormat) *suggestedFormat = -1;
    if (double number; ReadPlainNumber(text, number)) {
        out.SetNumber(number);
        return 1;
    }
    if (text[0] == u'=' && !valueOnly) {
        if (auto compile = TheCellInputHooks().compileCellFormula) return compile(session, out, origin, text) ? 1 : 0;
        SetTextValue(session, out, text);
        return 1;
    }
    if (text[0] == u'\'') {
        if (valueOnly) out.SetEmpty();
        else SetTextValue(session, out, text + 1);
        return 1;
    }

    // The error pending before the input was read stays pending; errors of
    // the reading itself only mean "this is text".
    AppError& error = TheAppError();
    int32_t saved = error.code;
    error.code = 0;
    FormulaLexer lx;
    LexerInit(lx, text, origin);
    lx.book = session.document;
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
            else SetTextValue(session, out, text);
            break;
    }
    return 1;
}

int32_t ParseCellInput(CellValue& out, const WCHAR* text, const CellPos& origin, int32_t* suggestedFormat,
                       bool valueOnly) {
    return ParseCellInput(CurrentSession(), out, text, origin, suggestedFormat, valueOnly);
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
