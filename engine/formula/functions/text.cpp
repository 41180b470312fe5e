// Text functions: Len, Left, Right, Mid, Replace, Substitute, Rept, Find,
// Exact, Lower, Upper, Proper, Code, Char, Value, T and N. Lengths and
// positions count UTF-16 units; positions the user gives are 1-based.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/formula/evalconvert.h"
#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"
#include "platform/base/numeric.h"
#include "engine/text/formatcode.h"
#include "engine/text/valuetext.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// Results longer than this are never built by Rept.
constexpr size_t kReptLimit = 999;

// Left and Right: the count (default 1) and the text below it.
void LeftOrRight(bool left) {
    int32_t count = 1;
    if (EvalArgCount() >= 2) EvalPopInt(count);
    PoppedText text;
    if (!EvalFlushError()) return;
    if (count < 0) {
        EvalPushError(kValueErrValue);
        return;
    }
    std::u16string_view t = text.View();
    const size_t n = size_t(count) < t.size() ? size_t(count) : t.size();
    EvalPushText(left ? t.substr(0, n) : t.substr(t.size() - n));
}

// A copy of the text with map applied to every unit, made in place in its
// new pool item.
template <class Map>
void MapUnits(Map map) {
    PoppedText text;
    if (!EvalFlushError()) return;
    const std::u16string_view t = text.View();
    Pool& pool = EvalSession().stringPool;
    const int32_t id = PoolAddText(pool, t.data(), uint32_t(t.size()), 1);
    if (auto* out = static_cast<WCHAR*>(PoolItem(pool, id)))
        for (size_t i = 0; i < t.size(); ++i) out[i] = map(t[i]);
    EvalPushTextIndex(id);
}

}  // namespace

void FnLen() {
    PoppedText text;
    if (!EvalFlushError()) return;
    EvalPushNumber(double(text.View().size()));
}

void FnLeft() { LeftOrRight(true); }
void FnRight() { LeftOrRight(false); }

void FnMid() {
    int32_t start = 0, count = 0;
    EvalPopInt(count);
    EvalPopInt(start);
    PoppedText text;
    if (!EvalFlushError()) return;
    if (start < 1 || count < 0) {
        EvalPushError(kValueErrValue);
        return;
    }
    std::u16string_view t = text.View();
    const size_t from = size_t(start) - 1;
    if (from >= t.size()) {
        EvalPushText(u"");
        return;
    }
    EvalPushText(t.substr(from, size_t(count)));
}

void FnReplace() {
    PoppedText replacement;
    double start = 0, count = 0;
    EvalPopNumber(count);
    EvalPopNumber(start);
    PoppedText old;
    if (!EvalFlushError()) return;
    if (!(start >= 1) || !(count >= 0)) {
        EvalPushError(kValueErrValue);
        return;
    }
    // Positions beyond any text clamp harmlessly: they only mean "the end".
    const int64_t first = ClampToInt<int64_t>(start);
    const int64_t n = ClampToInt<int64_t>(count);
    std::u16string_view t = old.View();
    const int64_t size = int64_t(t.size());
    const int64_t before = first - 1 < size ? first - 1 : size;
    // Old text resumes after position first + n - 1 (1-based), at index
    // first - 1 + n, or not at all when that lies at or beyond its end.
    const int64_t resume = n >= size - before ? size : before + n;
    std::u16string out(t.substr(0, size_t(before)));
    out += replacement.View();
    out += t.substr(size_t(resume));
    EvalPushText(out);
}

void FnSubstitute() {
    int32_t instance = 1;
    if (EvalArgCount() >= 4) EvalPopInt(instance);
    PoppedText replacement;
    PoppedText old;
    PoppedText text;
    if (!EvalFlushError()) return;
    if (instance < 1) {
        EvalPushError(kValueErrValue);
        return;
    }
    // Each search starts one unit after the previous find, so overlapping
    // occurrences count; an empty old text occurs before every unit.
    std::u16string_view t = text.View(), o = old.View();
    size_t from = 0;
    for (int32_t k = 1;; ++k) {
        const size_t at = t.find(o, from);
        if (at == std::u16string_view::npos) {
            EvalPushText(t);
            return;
        }
        if (k == instance) {
            std::u16string out(t.substr(0, at));
            out += replacement.View();
            out += t.substr(at + o.size());
            EvalPushText(out);
            return;
        }
        from = at + 1;
    }
}

void FnRept() {
    int32_t times = 0;
    EvalPopInt(times);
    PoppedText text;
    if (!EvalFlushError()) return;
    if (times < 0) {
        EvalPushError(kValueErrValue);
        return;
    }
    // Every append has the same length: once one would pass the limit, so
    // would all the rest.
    std::u16string_view t = text.View();
    size_t copies = size_t(times);
    if (!t.empty() && copies > kReptLimit / t.size()) copies = kReptLimit / t.size();
    if (t.empty()) copies = 0;
    std::u16string out;
    out.reserve(copies * t.size());
    for (size_t i = 0; i < copies; ++i) out += t;
    EvalPushText(out);
}

void FnFind() {
    int32_t start = 1;
    if (EvalArgCount() >= 3) EvalPopInt(start);
    PoppedText within;
    PoppedText find;
    if (!EvalFlushError()) return;
    std::u16string_view w = within.View(), f = find.View();
    if (start < 1 || size_t(start) > w.size()) {
        EvalPushError(kValueErrValue);
        return;
    }
    const size_t at = w.find(f, size_t(start) - 1);
    if (at == std::u16string_view::npos) EvalPushError(kValueErrValue);
    else EvalPushNumber(double(at + 1));
}

void FnExact() {
    PoppedText b;
    PoppedText a;
    if (!EvalFlushError()) return;
    EvalPushBool(a.View() == b.View() ? 1 : 0);
}

void FnLower() { MapUnits(ToLower16); }
void FnUpper() { MapUnits(ToUpper16); }

void FnProper() {
    // Only white space starts a new word; the first letter of the text (after
    // any leading non-letters) is raised.
    bool capitalise = true;
    MapUnits([&](char16_t c) {
        if (capitalise && IsAlpha16(c)) {
            c = ToUpper16(c);
            capitalise = false;
        } else {
            c = ToLower16(c);
        }
        if (IsSpace16(c)) capitalise = true;
        return c;
    });
}

void FnCode() {
    PoppedText text;
    if (!EvalFlushError()) return;
    if (text.View().empty()) EvalPushError(kValueErrValue);
    else EvalPushNumber(double(text.View()[0]));
}

void FnChar() {
    double x = 0;
    if (!PopOne(x)) return;
    if (!(x >= 1)) {
        EvalPushError(kValueErrValue);
        return;
    }
    const char16_t unit[2] = {char16_t(ClampToInt<int64_t>(x) & 0xFFFF), 0};
    EvalPushText(unit);
}

void FnValue() {
    double x = 0;
    if (!PopOne(x)) return;
    EvalPushNumber(x);
}

void FnT() {
    // The value as it lies on the stack: a reference is not followed.
    CellValue v;
    EvalPopRaw(v);
    if (v.Type() == kValueText) {
        EvalPushValue(v);
        return;
    }
    EvalReleaseValue(v);
    EvalPushTextIndex(-1);
}

void FnN() {
    CellValue v;
    EvalPopRaw(v);
    double n = 0;
    switch (v.Type()) {
        case kValueBool: n = v.Bool() ? 1 : 0; break;
        case kValueNumber: n = v.Number(); break;
        case kValueError: n = double(v.ErrorCode()); break;
        default: break;
    }
    EvalReleaseValue(v);
    EvalPushNumber(n);
}

// ---- Functions added for today's workbooks ---------------------------------------

namespace {

// The longest text Concat, Concatenate and TextJoin build, as in Excel:
// longer is #VALUE!.
constexpr size_t kJoinedTextMax = 32767;

// A value's text as the & operator writes it: numbers, dates and truth
// values as they show without a number format, empty as nothing.
std::u16string TextOf(const CellValue& v) { return v.IsEmpty() ? std::u16string() : ValueToText(EvalSession(), v); }

void PushJoined(const std::u16string& text) {
    if (text.size() > kJoinedTextMax) EvalPushError(kValueErrValue);
    else EvalPushText(text);
}

// Concat and TextJoin: the texts of arguments first.. in formula order,
// references cell by cell, with `delimiter` between them; empty ones left
// out when skipEmpty. An error met is the result.
std::u16string JoinArguments(int first, std::u16string_view delimiter, bool skipEmpty, bool& tooLong) {
    std::u16string out;
    bool any = false;
    tooLong = false;
    auto take = [&](const CellValue& v) {
        if (v.Type() == kValueError) {
            SetPendingError(v.ErrorCode());
            return;
        }
        const std::u16string t = TextOf(v);
        if (skipEmpty && t.empty()) return;
        if (any) out += delimiter;
        out += t;
        any = true;
        tooLong = tooLong || out.size() > kJoinedTextMax;
        if (tooLong) out.clear();
    };
    const int count = EvalArgCount();
    for (int i = first; i < count && !tooLong; ++i) {
        SheetRange ref;
        if (!ArgumentRange(i, ref)) {
            CellValue v = ArgumentValue(i);
            take(v);
            EvalReleaseValue(v);
        } else if (skipEmpty) {
            WalkSheetRange(ref, take);
        } else {
            // Empty cells count too, each between two delimiters, on the
            // range's first sheet.
            const Worksheet* sheet = EvalSheet(FirstSheetOf(ref));
            const CellRange& r = ref.range;
            for (int row = r.row1; row <= r.row2 && !tooLong; ++row) {
                const RowRecord* rec = RowAt(sheet, row);
                for (int col = r.col1; col <= r.col2 && !tooLong; ++col) take(ResultIn(rec, col));
            }
        }
    }
    return out;
}

// Number texts read as NumberValue reads them: blanks anywhere; digits with
// group marks before the decimal mark; an exponent; percent signs at the end.
bool ReadNumberText(std::u16string_view text, char16_t decimal, char16_t group, double& out) {
    std::string plain;  // sign, digits, "." and the exponent, for strtod
    size_t i = 0;
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0; };
    auto skip = [&] {
        while (i < text.size() && blank(text[i])) ++i;
    };
    skip();
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) plain += char(text[i++]);
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            plain += char(c);
            digits = true;
        } else if (c == decimal && !point) {
            plain += '.';
            point = true;
        } else if (c == group && !point) {
            continue;
        } else if (!blank(c)) {
            break;
        }
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E') && digits) {
        std::string exponent = "e";
        size_t j = i + 1;
        if (j < text.size() && (text[j] == u'-' || text[j] == u'+')) exponent += char(text[j++]);
        bool any = false;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') exponent += char(text[j++]), any = true;
        if (!any) return false;
        plain += exponent;
        i = j;
    }
    double scale = 1;
    for (; i < text.size(); ++i) {
        if (text[i] == u'%') scale /= 100;
        else if (!blank(text[i])) return false;
    }
    if (!digits) {
        // Nothing at all reads as 0; a sign or a mark alone does not.
        out = 0;
        return plain.empty() && !point;
    }
    out = std::strtod(plain.c_str(), nullptr) * scale;
    return std::isfinite(out);
}

}  // namespace

void FnConcatenate() {
    // The texts of the arguments, each as & takes it (a reference to one
    // cell by its value).
    const int count = EvalArgCount();
    std::u16string out;
    for (int i = 0; i < count; ++i) {
        PushArgument(i);
        PoppedText t;
        out += t.View();
    }
    EvalDrop(count);
    if (!EvalFlushError()) return;
    PushJoined(out);
}

void FnConcat() {
    bool tooLong = false;
    const std::u16string out = JoinArguments(0, u"", false, tooLong);
    EvalDrop(EvalArgCount());
    if (!EvalFlushError()) return;
    if (tooLong) EvalPushError(kValueErrValue);
    else EvalPushText(out);
}

void FnTextJoin() {
    PushArgument(0);
    std::u16string delimiter;
    {
        PoppedText d;
        delimiter = d.View();
    }
    PushArgument(1);
    uint32_t skipEmpty = 0;
    EvalPopBool(skipEmpty);
    bool tooLong = false;
    std::u16string out;
    if (EvalPendingError() == kNoPendingError) out = JoinArguments(2, delimiter, skipEmpty != 0, tooLong);
    EvalDrop(EvalArgCount());
    if (!EvalFlushError()) return;
    if (tooLong) EvalPushError(kValueErrValue);
    else EvalPushText(out);
}

void FnTrim() {
    // Blanks (U+0020) off both ends, and each run of them inside down to one.
    PoppedText text;
    if (!EvalFlushError()) return;
    std::u16string out;
    bool blank = false;
    for (char16_t c : text.View()) {
        if (c == u' ') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += u' ';
        blank = false;
        out += c;
    }
    EvalPushText(out);
}

void FnNumberValue() {
    // text[, decimalMark[, groupMark]]: the marks' first units, the locale's
    // by default; the same unit for both is #VALUE!.
    const int count = EvalArgCount();
    std::u16string marks[2];
    for (int i = count - 1; i >= 1; --i) {
        PoppedText m;
        marks[i - 1] = m.View();
    }
    PoppedText text;
    if (!EvalFlushError()) return;
    const LocaleInfo& locale = EvalLocale();
    const char16_t decimal = count >= 2 && !marks[0].empty() ? marks[0][0] : locale.decimalSeparator;
    const char16_t group = count >= 3 && !marks[1].empty() ? marks[1][0] : locale.thousandsSeparator;
    double x = 0;
    if ((count >= 2 && marks[0].empty()) || decimal == group || !ReadNumberText(text.View(), decimal, group, x)) {
        EvalPushError(kValueErrValue);
        return;
    }
    EvalPushNumber(x);
}

void FnText() {
    // value, formatCode: the value shown in the format an Excel code gives
    // (engine/text/formatcode.h), with the locale's separators. A number
    // shown in a date or time format is a date; a text that reads as a
    // number or date is that value; any other text stays as it is.
    PoppedText code;
    CellValue value;
    PopDereferenced(value);
    OwnedValue owned(value);
    if (value.Type() == kValueError) SetPendingError(value.ErrorCode());
    if (!EvalFlushError()) return;
    if (value.Type() == kValueText) {
        CellValue read;
        EvalReadInput(EvalSession(), ValueText(EvalSession(), value), EvalCurrentCell(), read);
        if (IsNumberOrDate(read)) {
            EvalReleaseValue(value);
            value = read;
        } else {
            EvalReleaseValue(read);
            CellValue copy;
            CopyValue(EvalSession(), value, copy);
            EvalPushValue(copy);
            return;
        }
    }
    if (value.IsEmpty()) value = CellValue::MakeNumber(0);
    NumberFormatRec format;
    CodeToNumberFormat(code.View(), format);
    if (format.kind == kFormatDateTime && value.Type() == kValueNumber) value.SetDate(value.Number());
    if (format.kind == kFormatText) {
        EvalPushText(TextOf(value));
    } else {
        EvalPushText(FormatValueWith(value, format));
    }
    FreeNumberFormatTexts(format);
}
