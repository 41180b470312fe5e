#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/base/heap.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"

TEST(Text, CaseInsensitiveAcrossScripts) {
    EXPECT_EQ(_wcsicmp(u"ДЕЛОВЫЕ", u"деловые"), 0);
    EXPECT_EQ(lstrcmpiW(u"Straße", u"STRASSE") != 0, true);  // no one-to-many folding
    EXPECT_TRUE(EqualNoCase(u"ÀÉÎ Ωμέγα", u"àéî ωΜΈΓΑ"));
    EXPECT_LT(lstrcmpiW(u"apple", u"Banana"), 0);
    EXPECT_EQ(ToUpper(u"ёжик"), u"ЁЖИК");
    EXPECT_EQ(ToLower16(u'Ё'), u'ё');
    EXPECT_EQ(ToUpper16(u'한'), u'한');
}

TEST(Text, LengthCopyCompare) {
    char16_t buf[8];
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    lstrcpynW(buf, u"abcdefghij", 4);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_LT(wcscmp(u"ab", u"abc"), 0);
    EXPECT_EQ(wcsncmp(u"abX", u"abY", 2), 0);
    EXPECT_EQ(wcsstr(u"hello world", u"wor") - u"hello world", 0 + 6);
    const char16_t* path = u"a.b.c";
    EXPECT_EQ(wcsrchr(path, u'.') - path, 3);
}

TEST(Text, Utf8RoundTripAndReplacement) {
    std::u16string s = u"Lumo — таблица 한글 \U0001F600";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // truncated sequence
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, Format) {
    EXPECT_EQ(FormatW(u"Error no. %i", 42), u"Error no. 42");
    EXPECT_EQ(FormatW(u"[%5s|%-4s|%.2s]", u"ab", u"c", u"xyz"), u"[   ab|c   |xy]");
    EXPECT_EQ(FormatW(u"%04X %lu %c %hs %%", 0xBEEFu, 7ul, u'Ж', "utf8"), u"BEEF 7 Ж utf8 %");
    EXPECT_EQ(FormatW(u"%.3f %g", 1.5, 0.25), u"1.500 0.25");
    // Widths and precisions from the arguments: negative width aligns left,
    // negative precision counts as none.
    EXPECT_EQ(FormatW(u"[%*d|%*d|%.*s]", 4, 7, -4, 7, -1, u"abc"), u"[   7|7   |abc]");
    // A character beyond ASCII after % is no conversion, whatever its low byte.
    EXPECT_EQ(FormatW(u"%\u0164 %\u0173", 5), u"%\u0164 %\u0173");
    char16_t small[4];
    EXPECT_EQ(swprintf(small, 4, u"%d", 123456), 3);
    EXPECT_EQ(std::u16string(small), u"123");
}

TEST(CodePage, DecodesAndEncodes) {
    char16_t out[8];
    ASSERT_EQ(MultiByteToWideChar(1251, 0, "\xC0", 1, out, 8), 1);
    EXPECT_EQ(out[0], u'А');
    // A Hangul syllable in code page 949 (0xB0A1 is U+AC00).
    ASSERT_EQ(MultiByteToWideChar(949, 0, "\xB0\xA1", 2, out, 8), 1);
    EXPECT_EQ(out[0], u'가');
    EXPECT_EQ(EncodeCodePage(1251, u"Привет"), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(DecodeCodePage(CP_UTF8, "\xD0\x96"), u"Ж");
    // The size-only form and the terminator of -1.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
    // A character the page lacks becomes the default character.
    BOOL used = FALSE;
    char narrow[8];
    int n = WideCharToMultiByte(1252, 0, u"Ж", 1, narrow, 8, nullptr, &used);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(narrow[0], '?');
    EXPECT_TRUE(used);
}

// 1258 combines a base letter with the tone mark after it: the last letter
// of a text must not wait for a mark that never comes.
TEST(CodePage, ACombiningPageKeepsItsLastLetter) {
    struct Case {
        const char* bytes;
        std::u16string text;
    } const cases[] = {
        {"Format", u"Format"},
        {"a", u"a"},
        {"Vi\xEA\xD2t", u"Vi\u1EC3t"},  // e circumflex, hook above: precomposed
        {"ca\xEC", u"c\u00E1"},         // ends in a combined letter
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeCodePage(1258, c.bytes), c.text) << c.bytes;
}

TEST(CodePage, KnownAndUnknownPages) {
    for (UINT cp :
         {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 65001u})
        EXPECT_TRUE(IsValidCodePage(cp)) << cp;
    EXPECT_FALSE(IsValidCodePage(12345));
    char16_t out[4];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "abc", 3, out, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Endian, UnalignedLittleEndian) {
    uint8_t buf[17] = {};
    le::WriteU16(buf + 1, 0x1234);
    EXPECT_EQ(buf[1], 0x34);
    EXPECT_EQ(buf[2], 0x12);
    le::WriteI32(buf + 3, -2);
    EXPECT_EQ(le::ReadI32(buf + 3), -2);
    le::WriteF64(buf + 7, 3.25);
    EXPECT_EQ(le::ReadF64(buf + 7), 3.25);
    le::WriteU64(buf + 1, 0x0102030405060708ull);
    EXPECT_EQ(buf[1], 0x08);
    EXPECT_EQ(le::ReadU64(buf + 1), 0x0102030405060708ull);
}

TEST(Numeric, ClampToIntNeverOverflows) {
    EXPECT_EQ(ClampToI32(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ClampToI32(-1e300), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ClampToI32(std::nan("")), 0);
    EXPECT_EQ(ClampToI32(-2.9), -2);
    EXPECT_EQ(ClampToI32(2147483647.5), 2147483647);
    EXPECT_EQ(ClampToInt<int16_t>(40000.0), 32767);
    EXPECT_EQ(ClampToInt<uint8_t>(-3.0), 0);
    EXPECT_EQ(ClampToInt<int64_t>(9.3e18), std::numeric_limits<int64_t>::max());
}

// The address and thread sanitizers bring allocators of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SUITE_OWN_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SUITE_OWN_MALLOC 0
#endif
#endif
#ifndef SUITE_OWN_MALLOC
#define SUITE_OWN_MALLOC 1
#endif

// Whether the kernel was asked for huge pages on the mapping that holds p
// (the "hg" flag of /proc/self/smaps).
bool HugePagesAsked(const void* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.find(" hg") != std::string::npos;
        }
    }
    return false;
}

TEST(Heap, ReserveGrowsTheHeapOnHugePagesAndKeepsItUsable) {
    if (!SUITE_OWN_MALLOC) GTEST_SKIP() << "another allocator in place of the C library's";
    heap::Reserve(std::size_t(1) << 20);  // too little to ask for: nothing happens
    heap::Reserve(std::size_t(64) << 20);
    // The first block from the reserve starts on its huge pages, not on the
    // small pages between the heap's end and the first of them.
    char* first = static_cast<char*>(std::malloc(std::size_t(1) << 20));
    ASSERT_NE(first, nullptr);
    first[0] = 1;
    EXPECT_TRUE(HugePagesAsked(first));
    std::free(first);
    // Many small blocks (a large store's records) and a large one (the
    // array that holds them): past what the heap had free, they come from
    // the reserve.
    std::vector<char*> blocks;
    for (int i = 0; i < 65536; ++i) blocks.push_back(static_cast<char*>(std::malloc(256)));
    blocks.push_back(static_cast<char*>(std::malloc(std::size_t(8) << 20)));
    for (char* block : blocks) {
        ASSERT_NE(block, nullptr);
        block[0] = 1;
    }
    EXPECT_TRUE(HugePagesAsked(blocks[blocks.size() - 2]));
    EXPECT_TRUE(HugePagesAsked(blocks.back()));
    for (char* block : blocks) std::free(block);
    heap::Reserve(std::size_t(32) << 20);  // less than before: nothing happens
}
