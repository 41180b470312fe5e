/*
 * Exercises CString: construction, character access that stays within bounds, substrings whose
 * arguments are clamped, searching, case mapping that goes beyond ASCII, trimming, in-place edits,
 * concatenation, printf-style Format, the raw buffer round trip, and loading strings from a
 * resource module. Most tests are tables of cases, and U8 prints the result as UTF-8 when a case
 * fails. The resource test changes the process-wide resource handle and puts the old one back at
 * the end.
 */
#include "platform/classlib/cstring.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"

// Gives the module whose string table the resource test reads.
HINSTANCE commdlgResourceModule();

namespace {

// gtest prints narrow strings, so failure messages turn the UTF-16 text into UTF-8 first.
std::string U8(const CString& s) { return Utf16ToUtf8(s.View()); }

TEST(CStringTest, BuildsAndMeasures) {
    // A null char16_t pointer builds an empty string, just as the default constructor does;
    // (u"abcdef", 2) keeps the first two characters, and (u'*', 3) repeats the character.
    CString empty, nul(static_cast<const char16_t*>(nullptr)), abc(u"abc"), cut(u"abcdef", 2), stars(u'*', 3);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(nul.IsEmpty());
    EXPECT_EQ(abc.GetLength(), 3);
    EXPECT_EQ(cut, u"ab");
    EXPECT_EQ(stars, u"***");
    abc.Empty();
    EXPECT_TRUE(abc.IsEmpty());
    // Even after Empty, the conversion to a pointer gives a terminated buffer of length zero.
    EXPECT_EQ(wcslen(static_cast<const char16_t*>(abc)), 0u);
}

TEST(CStringTest, CharacterAccessStaysInside) {
    CString s(u"abc");
    EXPECT_EQ(s[0], u'a');
    EXPECT_EQ(s.GetAt(2), u'c');
    // Reads outside the string, at either end, return NUL instead of touching memory past the
    // characters.
    EXPECT_EQ(s.GetAt(3), u'\0');
    EXPECT_EQ(s.GetAt(-1), u'\0');
    s.SetAt(1, u'X');
    s.SetAt(5, u'Y');  // ignored
    EXPECT_EQ(s, u"aXc");
}

// Out-of-range arguments are clamped: a count below zero gives an empty string, a start below zero
// is taken as 0, so Mid(-4, 2) gives "He", and Mid(10, 50) on the 12 characters gives only the two
// that remain, "ld".
TEST(CStringTest, SubstringsClamp) {
    CString s(u"Hello, world");
    struct Case {
        CString got;
        const char16_t* want;
    } cases[] = {
        {s.Left(5), u"Hello"},  {s.Left(100), u"Hello, world"},
        {s.Left(-1), u""},      {s.Mid(7), u"world"},
        {s.Mid(7, 3), u"wor"},  {s.Mid(100), u""},
        {s.Mid(-4, 2), u"He"},  {s.Mid(10, 50), u"ld"},
        {s.Right(5), u"world"}, {s.Right(100), u"Hello, world"},
        {s.Right(0), u""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << U8(c.got);
}

TEST(CStringTest, Finds) {
    CString s(u"a.b.c");
    EXPECT_EQ(s.Find(u'.'), 1);
    // The start index is included in the search, so starting at 2 skips the dot at 1 and finds the
    // one at 3; a start past the end gives -1.
    EXPECT_EQ(s.Find(u'.', 2), 3);
    EXPECT_EQ(s.Find(u'.', 4), -1);
    EXPECT_EQ(s.Find(u'.', 99), -1);
    EXPECT_EQ(s.Find(u"b.c"), 2);
    EXPECT_EQ(s.Find(u"x"), -1);
    EXPECT_EQ(s.ReverseFind(u'.'), 3);
    EXPECT_EQ(s.ReverseFind(u'x'), -1);
    // FindOneOf returns the first position holding any character of the set, so 'b' at 2 wins over
    // 'c' at 4.
    EXPECT_EQ(s.FindOneOf(u"cb"), 2);
    EXPECT_EQ(s.FindOneOf(u"xyz"), -1);
}

TEST(CStringTest, CaseMappingCoversCyrillic) {
    CString s(u"ДЕЛОВЫЕ Business");
    s.MakeLower();
    EXPECT_EQ(s, u"деловые business");
    s.MakeUpper();
    EXPECT_EQ(s, u"ДЕЛОВЫЕ BUSINESS");
    EXPECT_EQ(CString(u"деловые").CompareNoCase(u"ДЕЛОВЫЕ"), 0);
    EXPECT_LT(CString(u"abc").CompareNoCase(u"ABD"), 0);
    // Compare returns exactly -1, 0 or 1 here, while CompareNoCase is checked only by its sign.
    EXPECT_EQ(CString(u"abc").Compare(u"abd"), -1);
    EXPECT_EQ(CString(u"b").Compare(u"a"), 1);
    EXPECT_EQ(CString(u"a").Compare(u"a"), 0);
}

TEST(CStringTest, TrimsEdits) {
    CString s(u"  \t text \r\n");
    // With no argument, trimming removes spaces, tabs, CR and LF from the chosen end or ends.
    EXPECT_EQ(CString(s).Trim(), u"text");
    EXPECT_EQ(CString(s).TrimLeft(), u"text \r\n");
    EXPECT_EQ(CString(s).TrimRight(), u"  \t text");
    EXPECT_EQ(CString(u"xxaxx").Trim(u'x'), u"a");
    EXPECT_EQ(CString(u"-+a+-").TrimLeft(u"+-"), u"a+-");

    CString r(u"one two one");
    // Replace returns the number of matches it replaced, and an empty search string replaces
    // nothing and returns 0.
    EXPECT_EQ(r.Replace(u"one", u"1"), 2);
    EXPECT_EQ(r, u"1 two 1");
    EXPECT_EQ(r.Replace(u"", u"x"), 0);
    EXPECT_EQ(r.Replace(u' ', u'_'), 2);
    EXPECT_EQ(r, u"1_two_1");
    EXPECT_EQ(r.Remove(u'1'), 2);
    EXPECT_EQ(r, u"_two_");
    // Insert and Delete return the new length. "_two_" has 5 characters, so inserting '<' gives 6,
    // and an index past the end appends ">>" for 8. Delete(1) removes the '_' at index 1, giving
    // 7; Delete(4, 99) cuts from index 4 to the end, giving "<two" with 4; a start past the end
    // changes nothing.
    EXPECT_EQ(r.Insert(0, u'<'), 6);
    EXPECT_EQ(r.Insert(99, u">>"), 8);
    EXPECT_EQ(r, u"<_two_>>");
    EXPECT_EQ(r.Delete(1), 7);
    EXPECT_EQ(r.Delete(4, 99), 4);
    EXPECT_EQ(r.Delete(99, 1), 4);
    EXPECT_EQ(r, u"<two");
}

TEST(CStringTest, ConcatenatesAndCompares) {
    CString a(u"ab");
    CString b = a + u"cd" + u'e';
    b += CString(u"f");
    b += u'g';
    EXPECT_EQ(b, u"abcdefg");
    EXPECT_EQ(u"x" + a, u"xab");
    EXPECT_TRUE(a == CString(u"ab"));
    EXPECT_TRUE(a != u"abc");
    EXPECT_TRUE(a < CString(u"ac"));
    EXPECT_TRUE(a > u"aa");
    EXPECT_TRUE(u"ab" == a);
}

TEST(CStringTest, FormatTable) {
    CString other(u"Мир");
    struct Case {
        CString got;
        const char16_t* want;
    };
    // f is variadic, so each case passes any number of arguments of mixed kinds to Format and gets
    // back its own string.
    auto f = [](const char16_t* fmt, const auto&... args) {
        CString s;
        s.Format(fmt, args...);
        return s;
    };
    // Covers widths and flags, the I64 size prefix, %s taking both a literal and a CString, %c
    // taking both char16_t and char, and * taking the width from an argument. A conversion with no
    // argument, or with one of the wrong kind, prints nothing; a double given to %d prints 2; an
    // unknown conversion and a trailing % are copied as they stand.
    Case cases[] = {
        {f(u"%d items", 42), u"42 items"},
        {f(u"[%5d][%-5d][%05d]", 7, 7, 7), u"[    7][7    ][00007]"},
        {f(u"%u %x %X", 4000000000u, 255, 255), u"4000000000 ff FF"},
        {f(u"%x", -1), u"ffffffff"},
        {f(u"%d", -5LL), u"-5"},
        {f(u"%I64d", 1LL << 40), u"1099511627776"},
        {f(u"%s, %s!", u"Привет", other), u"Привет, Мир!"},
        {f(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcdef"), u"[    ab][ab    ][ab]"},
        {f(u"%c%c", u'Ж', 'a'), u"Жa"},
        {f(u"%.2f %g %8.3f", 3.14159, 0.5, 2.0), u"3.14 0.5    2.000"},
        {f(u"%*d", 4, 9), u"   9"},
        {f(u"100%%"), u"100%"},
        {f(u"%d %s", 1), u"1 "},       // missing argument: nothing
        {f(u"%s|%d", 5, u"x"), u"|"},  // wrong kinds: nothing
        {f(u"%d", 2.9), u"2"},         // a double given to %d
        {f(u"%q"), u"%q"},
        {f(u"trailing %"), u"trailing %"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << U8(c.got) << " vs " << Utf16ToUtf8(c.want);
}

TEST(CStringTest, BufferRoundTrip) {
    CString s(u"abc");
    // ReleaseBuffer with no length measures up to the first NUL, which here is after "hello"; with
    // a length, it cuts the string there.
    char16_t* buf = s.GetBuffer(10);
    wcscpy(buf, u"hello");
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"hello");
    buf = s.GetBuffer(0);
    EXPECT_EQ(buf[0], u'h');
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, u"he");
    s.ReleaseBuffer(100);  // clamped to what is there
    EXPECT_EQ(s, u"he");
    // GetBufferSetLength(3) fixes the length at three, so the character written at index 2 is kept
    // by ReleaseBuffer(3).
    buf = s.GetBufferSetLength(3);
    buf[2] = u'y';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s[2], u'y');
}

TEST(CStringTest, LoadsFromAResourceModule) {
    CString s(u"old");
    // A load that succeeds replaces the old text; an unknown ID returns false and leaves the
    // string empty rather than as it was.
    EXPECT_TRUE(s.LoadString(commdlgResourceModule(), 300));
    EXPECT_EQ(s, u"Open");
    EXPECT_FALSE(s.LoadString(commdlgResourceModule(), 64999));
    EXPECT_TRUE(s.IsEmpty());

    // The one-argument LoadString reads from the module set by AfxSetResourceHandle, and fails
    // when that handle is null; the saved handle is put back so later tests load from their own
    // module.
    HINSTANCE saved = AfxGetResourceHandle();
    AfxSetResourceHandle(commdlgResourceModule());
    EXPECT_TRUE(s.LoadString(300));
    EXPECT_EQ(s, u"Open");
    AfxSetResourceHandle(nullptr);
    EXPECT_FALSE(s.LoadString(300));
    AfxSetResourceHandle(saved);
}

}  // namespace
