/*
 * Tests the inbox layer in two parts. SafeFileName turns a name offered by a peer into a plain
 * file name that fits within kMaxStoredName UTF-16 units and kMaxStoredNameBytes UTF-8 bytes.
 * InboxObject streams an incoming object into a partial folder, then on Commit stores it under a
 * free name in the target folder. Begin takes the folder, the offered name, an object cap, an
 * inbox cap, an error out value and whether to list the inbox again. Each Append is checked
 * against both caps, and destroying an uncommitted object removes its partial file. The fixtures
 * run on a temporary device whose folders map to host directories.
 */
#include "platform/obex/inbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/paths.h"
#include "platform/obex/tests/obex_testing.h"

namespace obex {
namespace {

using testing::Names;
using testing::ReadHostFile;

TEST(ObexInbox, PeerNamesBecomePlainFileNames) {
    struct Case {
        std::u16string offered;
        std::u16string stored;
    };
    // Path parts are dropped so that only the last component stays. A drive colon, reserved
    // characters and control characters become underscores. Names left with nothing become
    // "received". Leading and trailing spaces and dots are trimmed. A lone surrogate is replaced,
    // while a valid pair and non-Latin letters pass through.
    const Case cases[] = {
        {u"photo.jpg", u"photo.jpg"},
        {u"..\\..\\Windows\\x.exe", u"x.exe"},
        {u"/tmp/dir/file.bin", u"file.bin"},
        {u"C:x.exe", u"C_x.exe"},
        {u"a<b>c|d?e*f\"g", u"a_b_c_d_e_f_g"},
        {u"tab\there\u007F", u"tab_here_"},
        {u"..", u"received"},
        {u"folder\\", u"received"},
        {u"", u"received"},
        {u"  . spaced .  ", u"spaced"},
        {u".profile", u"profile"},
        {u"lone\xD800surrogate", u"lone_surrogate"},
        {u"pair\xD83D\xDE00.txt", u"pair\xD83D\xDE00.txt"},
        {u"Отчёт.doc", u"Отчёт.doc"},
    };
    // On failure, the offered name is printed as UTF-8.
    for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.offered), c.stored) << Utf16ToUtf8(c.offered);
}

TEST(ObexInbox, LongNamesAreCutKeepingAShortExtension) {
    // Ten thousand units plus ".txt": the stem is cut so the total is exactly kMaxStoredName, and
    // ".txt" stays.
    const std::u16string stored = SafeFileName(std::u16string(10'000, u'a') + u".txt");
    EXPECT_EQ(stored.size(), kMaxStoredName);
    EXPECT_EQ(stored.substr(stored.size() - 4), u".txt");
    // An extension of 50 characters still gives a name of exactly kMaxStoredName.
    EXPECT_EQ(SafeFileName(std::u16string(200, u'b') + u"." + std::u16string(50, u'c')).size(), kMaxStoredName);
    // A pair of surrogates at the cut is not split.
    std::u16string pairs;
    // Eighty pairs make 160 units. An even result length shows that no pair was halved at the cut.
    for (int i = 0; i < 80; ++i) pairs += u"\xD83D\xDE00";
    const std::u16string cut = SafeFileName(pairs);
    EXPECT_LE(cut.size(), kMaxStoredName);
    EXPECT_EQ(cut.size() % 2, 0u);
}

// The host keeps a name in 255 bytes: a name of many CJK characters, three
// bytes each, is cut by bytes, between characters, keeping its extension,
// with room for a numbered variant.
TEST(ObexInbox, NamesAreCutToTheHostsBytesOnACharacterBoundary) {
    const std::u16string stem(90, u'漢');
    const std::u16string stored = SafeFileName(stem + u".jpg");
    EXPECT_LE(Utf16ToUtf8(stored).size(), kMaxStoredNameBytes);
    // Example: 90 characters at 3 bytes each make 270 bytes, plus 4 for ".jpg". The stored name
    // keeps 81 characters, which is 243 + 4 = 247 bytes.
    EXPECT_EQ(stored, std::u16string(81, u'漢') + u".jpg");
    // Four bytes a pair: the cut falls between pairs, never inside one.
    std::u16string mixed(70, u'漢'), expected(70, u'漢');
    for (int i = 0; i < 10; ++i) mixed += u"\xD83D\xDE00";
    for (int i = 0; i < 8; ++i) expected += u"\xD83D\xDE00";
    // Example: 70 characters make 210 bytes, and each pair adds 4. Keeping 8 pairs gives 210 + 32
    // + 4 = 246 bytes with ".txt".
    EXPECT_EQ(SafeFileName(mixed + u".txt"), expected + u".txt");
}

class ObexInboxObject : public ::testing::Test {
protected:
    // The device folder "\My Documents" maps to this host directory.
    std::filesystem::path Inbox() const { return device_.dir() / "My Documents"; }
    device::ScopedTempDevice device_;
};

TEST_F(ObexInboxObject, AnObjectIsStoredUnderAFreeNameAndNothingIsOverwritten) {
    // The existing lowercase a.txt counts as taken for the offered "A.TXT", so free names are
    // chosen without regard to case.
    testing::WriteHostFile(Inbox() / "a.txt", {'o', 'l', 'd'});
    const std::vector<uint8_t> body = testing::Pattern(3000);
    std::vector<std::u16string> paths;
    for (int i = 0; i < 2; ++i) {
        DWORD error = 0;
        // The caps are 1 MiB per object and 1 GiB for the inbox, with the inbox listed afresh.
        auto object = InboxObject::Begin(u"\\My Documents", u"A.TXT", 1 << 20, 1 << 30, &error, true);
        ASSERT_TRUE(object) << error;
        EXPECT_EQ(object->Append(body), 0u);
        std::u16string path;
        EXPECT_EQ(object->Commit(&path), 0u);
        paths.push_back(path);
    }
    // The counter goes before the extension and keeps the offered case. The old file stays
    // untouched.
    EXPECT_EQ(paths[0], u"\\My Documents\\A (1).TXT");
    EXPECT_EQ(paths[1], u"\\My Documents\\A (2).TXT");
    EXPECT_EQ(ReadHostFile(Inbox() / "a.txt"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadHostFile(Inbox() / "A (2).TXT"), body);
}

TEST_F(ObexInboxObject, ALongCjkNameIsStoredTwice) {
    const std::u16string name = std::u16string(100, u'漢') + u".jpg";
    std::vector<std::u16string> paths;
    for (int i = 0; i < 2; ++i) {
        DWORD error = 0;
        // A 100-character CJK name has to be cut to fit in bytes.
        auto object = InboxObject::Begin(u"\\My Documents", name, 1 << 20, 1 << 30, &error, true);
        ASSERT_TRUE(object) << error;
        EXPECT_EQ(object->Append(testing::Pattern(10)), 0u);
        std::u16string path;
        EXPECT_EQ(object->Commit(&path), 0u);
        paths.push_back(path);
    }
    const std::u16string kept = SafeFileName(name);
    EXPECT_EQ(paths[0], u"\\My Documents\\" + kept);
    // The second copy gets " (1)" after the cut stem (kept minus the 4 units of ".jpg"), so the
    // cut leaves room for the counter.
    EXPECT_EQ(paths[1], u"\\My Documents\\" + kept.substr(0, kept.size() - 4) + u" (1).jpg");
    EXPECT_EQ(Names(Inbox()).size(), 2u);
}

TEST_F(ObexInboxObject, AnObjectNotCommittedLeavesNothing) {
    {
        DWORD error = 0;
        auto object = InboxObject::Begin(u"\\My Documents", u"half.bin", 1 << 20, 1 << 30, &error, true);
        ASSERT_TRUE(object);
        // 5000 bytes are written but never committed.
        EXPECT_EQ(object->Append(testing::Pattern(5000)), 0u);
        // The partial file is kept out of the user's folder.
        EXPECT_TRUE(Names(Inbox()).empty());
        // Exactly one partial file exists while the object is alive.
        EXPECT_EQ(Names(device::HostPath(kPartialFolder)).size(), 1u);
    }
    // Leaving the scope destroyed the object, and with it the partial file. Nothing reached the
    // inbox.
    EXPECT_TRUE(Names(Inbox()).empty());
    EXPECT_TRUE(Names(device::HostPath(kPartialFolder)).empty());
}

// A card mapped from another volume: the object moves over as a copy, under
// a free name, and no partial file stays behind.
TEST_F(ObexInboxObject, AnInboxOnAnotherVolumeGetsACopy) {
    // mkdtemp fills in the XXXXXX in place, which is why the string is mutable.
    std::string made = "/dev/shm/obex-card-XXXXXX";
    if (!std::filesystem::is_directory("/dev/shm") || !::mkdtemp(made.data())) GTEST_SKIP() << "no /dev/shm";
    std::string error;
    // From here on, "\Storage Card" on the device resolves to the new temporary directory.
    ASSERT_TRUE(device::MapCard(made, &error)) << error;
    testing::WriteHostFile(std::filesystem::path(made) / "a.txt", {'o', 'l', 'd'});
    DWORD failure = 0;
    auto object = InboxObject::Begin(u"\\Storage Card", u"a.txt", 1 << 20, 1 << 30, &failure, true);
    ASSERT_TRUE(object) << failure;
    EXPECT_EQ(object->Append(testing::Pattern(3000)), 0u);
    std::u16string stored;
    EXPECT_EQ(object->Commit(&stored), 0u);
    // a.txt is already on the card, so the copy takes the counter.
    EXPECT_EQ(stored, u"\\Storage Card\\a (1).txt");
    EXPECT_EQ(ReadHostFile(std::filesystem::path(made) / "a (1).txt"), testing::Pattern(3000));
    EXPECT_EQ(ReadHostFile(std::filesystem::path(made) / "a.txt"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(Names(device::HostPath(kPartialFolder)).empty());
    // The card is unmapped before its directory is removed.
    ASSERT_TRUE(device::MapCard({}, &error));
    std::filesystem::remove_all(made);
}

// A session's first object lists the inbox; the following ones count what
// the session stored on top of that, under a taken name too, and the inbox's
// cap holds against that count. A file put there from elsewhere is seen at
// the next session's first object.
TEST_F(ObexInboxObject, TheInboxIsCountedOnceASessionAndFollowsWhatItStores) {
    testing::WriteHostFile(Inbox() / "a.txt", testing::Pattern(10));
    // Each step gives the name, the bytes appended, whether Begin lists the inbox, the inbox size
    // Begin reports, and the stored path. Example: the listing finds 10 bytes; storing 5 makes 15
    // without listing again, and storing 7 more makes 22.
    struct Step {
        const char16_t* name;
        size_t bytes;
        bool recount;
        uint64_t counted;
        const char16_t* stored;
    } const steps[] = {
        {u"a.txt", 5, true, 10, u"\\My Documents\\a (1).txt"},
        {u"a.txt", 7, false, 15, u"\\My Documents\\a (2).txt"},
        {u"b.txt", 3, false, 22, u"\\My Documents\\b.txt"},
    };
    for (const Step& s : steps) {
        DWORD error = 0;
        auto object = InboxObject::Begin(u"\\My Documents", s.name, 1 << 20, 1 << 30, &error, s.recount);
        ASSERT_TRUE(object) << error;
        EXPECT_EQ(object->inboxBytes(), s.counted) << Utf16ToUtf8(s.stored);
        EXPECT_EQ(object->Append(testing::Pattern(s.bytes)), 0u);
        std::u16string path;
        EXPECT_EQ(object->Commit(&path), 0u);
        EXPECT_EQ(path, s.stored);
    }
    // c.txt is written outside the session. A Begin that does not recount still reports 25 (22
    // plus the 3 bytes of b.txt) and ignores it.
    testing::WriteHostFile(Inbox() / "c.txt", testing::Pattern(20));
    DWORD error = 0;
    auto same = InboxObject::Begin(u"\\My Documents", u"d.txt", 1 << 20, 1 << 30, &error, false);
    ASSERT_TRUE(same) << error;
    EXPECT_EQ(same->inboxBytes(), 25u);
    // Recounting picks up c.txt's 20 bytes, giving 45, with the inbox cap set to 50.
    auto next = InboxObject::Begin(u"\\My Documents", u"d.txt", 1 << 20, 50, &error, true);
    ASSERT_TRUE(next) << error;
    EXPECT_EQ(next->inboxBytes(), 45u);
    // 45 + 6 = 51 passes the cap and is refused whole. The refused bytes are not counted, so 5
    // more still fit exactly.
    EXPECT_EQ(next->Append(testing::Pattern(6)), ERROR_DISK_FULL);
    EXPECT_EQ(next->Append(testing::Pattern(5)), 0u);
}

TEST_F(ObexInboxObject, TheSizeCapRefusesTheBytesThatPassIt) {
    DWORD error = 0;
    auto object = InboxObject::Begin(u"\\Inbox", u"capped", 10, 1 << 30, &error, true);  // a folder made on demand
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Append(testing::Pattern(6)), 0u);
    // 6 + 5 = 11 passes the 10-byte cap and is refused whole, while 6 + 4 = 10 fits exactly.
    EXPECT_EQ(object->Append(testing::Pattern(5)), ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(object->Append(testing::Pattern(4)), 0u);
    // size() counts only the accepted bytes.
    EXPECT_EQ(object->size(), 10u);
}

}  // namespace
}  // namespace obex
