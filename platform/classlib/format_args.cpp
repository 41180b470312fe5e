/*
 * Turns a UTF-16 format string and a list of typed arguments into text. WalkFormat splits the
 * format, each conversion takes the next argument in order, and FormatOne checks that argument's
 * kind before handing it to the platform's formatter under a rebuilt directive. Numbers convert
 * between kinds through AsInteger and AsDouble; a missing or mismatched argument yields no text.
 */
#include "platform/classlib/format_args.h"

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
        // A NaN fails its self-comparison and gives 0.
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
// formatter.
std::u16string FormatOne(const FormatConversion& c, const FormatArg& arg) {
    std::u16string directive = Utf8ToUtf16(c.directive);
    switch (c.conv) {
        // clang-format off
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
            if (!IsNumber(arg)) return {};
            long long v = AsInteger(arg);
            // isSigned chooses the 32-bit reinterpretation below: -1 as a 32-bit int under %u
            // becomes 4294967295, and 4294967295 as a 32-bit unsigned under %d becomes -1.
            bool isSigned = c.conv == 'd' || c.conv == 'i';
            // A 32-bit argument keeps its 32 bits: -1 in hexadecimal is ffffffff.
            if (!arg.wide && arg.kind != Kind::kDouble) {
                v = isSigned ? static_cast<long long>(static_cast<int32_t>(v))
                             : static_cast<long long>(static_cast<uint32_t>(v));
            }
            // Whatever size prefix the format carried is replaced by a 64-bit one, since v is
            // always passed as a long long.
            directive += c.shortArg ? u"hI64" : u"I64";
            directive.push_back(char16_t(c.conv));
            return FormatW(directive.c_str(), v);
        }
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            // clang-format on
            if (!IsNumber(arg)) return {};
            directive.push_back(char16_t(c.conv));
            return FormatW(directive.c_str(), AsDouble(arg));
        case 'c':
        case 'C':
            if (arg.kind != Kind::kSigned && arg.kind != Kind::kUnsigned) return {};
            directive.push_back(u'c');
            // Only the low 16 bits of the integer are shown as the character.
            return FormatW(directive.c_str(), int(char16_t(arg.u)));
        case 's':
        case 'S': {
            // A null string shows as "(null)", as the platform's formatter does.
            std::u16string text;
            // Both text kinds reach the formatter as UTF-16; UTF-8 text is converted first.
            if (arg.kind == Kind::kText16) text = arg.p ? std::u16string(arg.text16) : u"(null)";
            else if (arg.kind == Kind::kText8) text = arg.text8 ? Utf8ToUtf16(arg.text8) : u"(null)";
            else return {};
            directive.push_back(u's');
            return FormatW(directive.c_str(), text.c_str());
        }
        case 'p':
            if (arg.kind != Kind::kPointer && arg.kind != Kind::kText16 && arg.kind != Kind::kText8) return {};
            // The directive's flags and width are dropped, so a pointer always prints in plain %p
            // form.
            return FormatW(u"%p", arg.p);
        default: return {};
    }
}

}  // namespace

std::u16string FormatArgs(const char16_t* fmt, std::span<const FormatArg> args) {
    std::u16string out;
    if (!fmt) return out;
    size_t next = 0;
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
    // Widths and precisions from the arguments stay within a screen's worth.
    auto takeInt = [&]() -> int {
        const FormatArg* a = take();
        if (!a || !IsNumber(*a)) return 0;
        long long v = AsInteger(*a);
        // A width argument of 10000 becomes 4096 and -9999 becomes -4096; a missing or non-numeric
        // one counts as 0.
        return v < -4096 ? -4096 : v > 4096 ? 4096 : int(v);
    };
    WalkFormat(fmt, out, takeInt, [&](const FormatConversion& c) {
        // A conversion that finds the arguments used up writes nothing; arguments left over are
        // ignored.
        if (const FormatArg* arg = take()) out += FormatOne(c, *arg);
    });
    return out;
}
