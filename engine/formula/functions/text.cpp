// Text functions: Len, Left, Right, Mid, Replace, Substitute, Rept, Find,
// Exact, Lower, Upper, Proper, Code, Char, Value, T and N. Lengths and
// positions count UTF-16 units; positions the user gives are 1-based.
#include <string>
#include <string_view>

#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"
#include "platform/base/numeric.h"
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
    const int32_t id = PoolAddText(CurrentSession().stringPool, t.data(), uint32_t(t.size()), 1);
    if (auto* out = static_cast<WCHAR*>(PoolItem(CurrentSession().stringPool, id)))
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
