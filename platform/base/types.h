// The handheld platform's basic types, as the programs spell them.
// Text is UTF-16: WCHAR is char16_t (wchar_t is 32-bit here and never used for program text).
#pragma once
#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using TCHAR = char16_t;
using BOOL = int;
using BOOLEAN = uint8_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using HRESULT = int32_t;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPTSTR = WCHAR*;
using LPCTSTR = const WCHAR*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LCID = DWORD;
using LANGID = WORD;

using HANDLE = void*;
using HLOCAL = HANDLE;
using HGLOBAL = HANDLE;

// The struct halves overlay QuadPart with LowPart first, so they match its low and high 32 bits
// only on a little-endian target; the signed HighPart carries QuadPart's sign.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260
// All bits set, so it is a different value from a null HANDLE, and a failure check must compare
// against whichever one the call returns.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Literal helper: TEXT("abc") is a UTF-16 literal.
#define TEXT(s) u##s
#define _T(s) u##s

// MAKEWORD(0x34, 0x12) gives 0x1234: lo fills the low byte and hi the high byte.
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return WORD(lo | (WORD(hi) << 8)); }
// hi fills the upper 16 bits; since LONG is signed, any hi of 0x8000 or more gives a negative
// result.
constexpr LONG MAKELONG(WORD lo, WORD hi) { return LONG(DWORD(lo) | (DWORD(hi) << 16)); }
constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(uintptr_t v) { return BYTE(v & 0xFF); }
constexpr BYTE HIBYTE(uintptr_t v) { return BYTE((v >> 8) & 0xFF); }
// RGB(0x11, 0x22, 0x33) gives 0x00332211, with red in the low byte and blue in bits 16 to 23, and
// GetRValue, GetGValue and GetBValue read them back.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r | (WORD(g) << 8) | (DWORD(b) << 16)); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
// sub goes in bits 10 to 15 and primary in the low 10 bits, so MAKELANGID(0x07, 0x02) gives
// 0x0807; PRIMARYLANGID recovers primary only when it is below 0x400.
constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return LANGID((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(LANGID l) { return WORD(l & 0x3FF); }
// The sort value takes bits 16 and up, and LANGIDFROMLCID recovers the LANGID from the low 16.
constexpr LCID MAKELCID(LANGID l, WORD sort) { return LCID(DWORD(l) | (DWORD(sort) << 16)); }
constexpr LANGID LANGIDFROMLCID(LCID l) { return LANGID(l & 0xFFFF); }

// Only a real array gives its element count; on a pointer it divides the pointer's size by the
// element's.
#define ARRAYSIZE(a) (sizeof(a) / sizeof((a)[0]))
