// printf-style formatting over UTF-16 with typed arguments. The arguments are
// captured with their types when the call is made, so a conversion never reads
// past the arguments given nor takes one as a type it is not: a conversion
// without an argument, or with one of the wrong kind (%s given a number),
// writes nothing. Numbers convert between themselves (%d given a double
// truncates it).
//
// Conversions: %d %i %u %x %X %o %c %s %f %e %E %g %G %p %%, with the flags
// - + space # 0, a width and a precision (either may be * to take an int
// argument). Size prefixes (h l ll I64 z) are accepted; each argument is shown
// at its own width, except that h shortens it.
#pragma once
#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

struct FormatArg {
    enum class Kind { kSigned, kUnsigned, kDouble, kText16, kText8, kPointer };
    Kind kind;
    bool wide = false;  // an integer of more than 32 bits
    union {
        long long i;
        unsigned long long u;
        double d;
        const void* p;
    };
    std::u16string_view text16;
    const char* text8 = nullptr;  // UTF-8, terminated

    template <std::integral T>
    FormatArg(T v) : wide(sizeof(T) > 4) {
        if constexpr (std::is_signed_v<T>) {
            kind = Kind::kSigned;
            i = v;
        } else {
            kind = Kind::kUnsigned;
            u = v;
        }
    }
    template <class E>
    requires std::is_enum_v<E> FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}
    FormatArg(float v) : kind(Kind::kDouble), d(v) {}
    FormatArg(double v) : kind(Kind::kDouble), d(v) {}
    FormatArg(const char16_t* s) : kind(Kind::kText16), p(s) {
        if (s) text16 = s;
    }
    FormatArg(char16_t* s) : FormatArg(static_cast<const char16_t*>(s)) {}
    FormatArg(std::u16string_view s) : kind(Kind::kText16), p(s.data()), text16(s) {}
    FormatArg(const std::u16string& s) : FormatArg(std::u16string_view(s)) {}
    FormatArg(const CString& s);
    FormatArg(const char* s) : kind(Kind::kText8), p(s), text8(s) {}
    FormatArg(const void* ptr) : kind(Kind::kPointer), p(ptr) {}
    FormatArg(std::nullptr_t) : kind(Kind::kPointer), p(nullptr) {}
};

std::u16string FormatArgs(const char16_t* fmt, std::span<const FormatArg> args);

template <class... Args>
std::u16string FormatText(const char16_t* fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatArgs(fmt, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatArgs(fmt, list);
    }
}
