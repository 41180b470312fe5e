#include "platform/classlib/format_args.h"

#include <cstring>
#include <string>

#include "platform/base/text.h"
#include "platform/classlib/cstring.h"

FormatArg::FormatArg(const CString& s) : FormatArg(s.View()) {}

namespace {

using Kind = FormatArg::Kind;

bool IsNumber(const FormatArg& a) {
    return a.kind == Kind::kSigned || a.kind == Kind::kUnsigned || a.kind == Kind::kDouble;
}

long long AsInteger(const FormatArg& a) {
    switch (a.kind) {
        case Kind::kSigned: return a.i;
        case Kind::kUnsigned: return static_cast<long long>(a.u);
        case Kind::kDouble: {
            // Out of range doubles clamp rather than overflow.
            if (!(a.d == a.d)) return 0;
            if (a.d >= 9.2e18) return INT64_MAX;
            if (a.d <= -9.2e18) return INT64_MIN;
            return static_cast<long long>(a.d);
        }
        default: return 0;
    }
}

double AsDouble(const FormatArg& a) {
    switch (a.kind) {
        case Kind::kSigned: return double(a.i);
        case Kind::kUnsigned: return double(a.u);
        case Kind::kDouble: return a.d;
        default: return 0;
    }
}

// Hands one conversion, with the argument as its own type, to the platform's
// formatter. `spec` holds "%", flags, width and precision already resolved.
std::u16string FormatOne(std::u16string spec, bool shortArg, char16_t conv, const FormatArg& arg) {
    switch (conv) {
        case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': {
            if (!IsNumber(arg)) return {};
            long long v = AsInteger(arg);
            bool isSigned = conv == u'd' || conv == u'i';
            // A 32-bit argument keeps its 32 bits: -1 in hexadecimal is ffffffff.
            if (!arg.wide && arg.kind != Kind::kDouble) {
                v = isSigned ? static_cast<long long>(static_cast<int32_t>(v))
                             : static_cast<long long>(static_cast<uint32_t>(v));
            }
            spec += shortArg ? u"hI64" : u"I64";
            spec.push_back(conv);
            return FormatW(spec.c_str(), v);
        }
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
            if (!IsNumber(arg)) return {};
            spec.push_back(conv);
            return FormatW(spec.c_str(), AsDouble(arg));
        case u'c': case u'C':
            if (arg.kind != Kind::kSigned && arg.kind != Kind::kUnsigned) return {};
            spec.push_back(u'c');
            return FormatW(spec.c_str(), int(char16_t(arg.u)));
        case u's': case u'S': {
            // A null string shows as "(null)", as the platform's formatter does.
            std::u16string text;
            if (arg.kind == Kind::kText16) text = arg.p ? std::u16string(arg.text16) : u"(null)";
            else if (arg.kind == Kind::kText8) text = arg.text8 ? Utf8ToUtf16(arg.text8) : u"(null)";
            else return {};
            spec.push_back(u's');
            return FormatW(spec.c_str(), text.c_str());
        }
        case u'p':
            if (arg.kind != Kind::kPointer && arg.kind != Kind::kText16 && arg.kind != Kind::kText8) return {};
            return FormatW(u"%p", arg.p);
        default:
            return {};
    }
}

}  // namespace

std::u16string FormatArgs(const char16_t* fmt, std::span<const FormatArg> args) {
    std::u16string out;
    if (!fmt) return out;
    size_t next = 0;
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
    auto takeInt = [&]() -> int {
        const FormatArg* a = take();
        if (!a || !IsNumber(*a)) return 0;
        long long v = AsInteger(*a);
        return v < -4096 ? -4096 : v > 4096 ? 4096 : int(v);
    };
    for (const char16_t* p = fmt; *p;) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        const char16_t* start = p++;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        std::u16string spec = u"%";
        while (*p && *p < 0x80 && std::strchr("-+ #0", char(*p))) spec.push_back(*p++);
        if (*p == u'*') {
            int w = takeInt();
            if (w < 0) spec += u"-", w = -w;
            spec += Utf8ToUtf16(std::to_string(w));
            ++p;
        } else {
            while (IsDigit16(*p)) spec.push_back(*p++);
        }
        if (*p == u'.') {
            spec.push_back(*p++);
            if (*p == u'*') {
                int prec = takeInt();
                spec += Utf8ToUtf16(std::to_string(prec < 0 ? 0 : prec));
                ++p;
            } else {
                while (IsDigit16(*p)) spec.push_back(*p++);
            }
        }
        bool shortArg = false;
        for (;;) {
            if (*p == u'l' || *p == u'z') ++p;
            else if (*p == u'h') shortArg = true, ++p;
            else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') p += 3;
            else break;
        }
        if (!*p) {
            out.append(start, p);
            break;
        }
        char16_t conv = *p++;
        if (std::u16string_view(u"diuxXofFeEgGcCsSp").find(conv) == std::u16string_view::npos) {
            out.append(start, p);  // not a conversion: shown as written
            continue;
        }
        const FormatArg* arg = take();
        if (arg) out += FormatOne(std::move(spec), shortArg, conv, *arg);
    }
    return out;
}
