// Code-page conversion with the platform's entry points, over the C library's iconv.
#pragma once
#include <string>
#include <string_view>

#include "platform/base/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

// The code page CP_ACP stands for (1252 unless the device's locale says otherwise).
UINT GetACP();
void SetACPForProcess(UINT cp);

BOOL IsValidCodePage(UINT cp);

// cbMulti / cchWide of -1 mean "terminated; convert the terminator too".
// With an output size of 0 they return the size needed. On failure they return
// 0 and set ERROR_INVALID_PARAMETER (unknown page), ERROR_INSUFFICIENT_BUFFER or
// ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS and a bad sequence).
int MultiByteToWideChar(UINT cp, DWORD flags, LPCSTR multi, int cbMulti, LPWSTR wide, int cchWide);
int WideCharToMultiByte(UINT cp, DWORD flags, LPCWSTR wide, int cchWide, LPSTR multi, int cbMulti, LPCSTR defaultChar,
                        BOOL* usedDefault);

// Convenience forms; an unknown page gives an empty result and sets the last error.
std::u16string DecodeCodePage(UINT cp, std::string_view bytes);
std::string EncodeCodePage(UINT cp, std::u16string_view text);
