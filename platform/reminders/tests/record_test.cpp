// The device's record of each reminder: its bytes, the rule that decides who
// shows a due reminder, and the claims of several owners on one registry.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/reminders/reminder_record.h"

namespace {

using reminders::Act;
using reminders::Record;
using reminders::State;

// A fixed reminder time and two distinct nonzero owners. Owner 0 is what a released record
// carries, so the owners must differ from it.
constexpr uint64_t kTime = 0x01DA3C0000000000ull;
constexpr uint64_t kMe = 0x0000100000000001ull, kOther = 0x0000200000000001ull;

// Encode writes each field little-endian: the 8-byte time, the state as 4 bytes (Snoozed is 2),
// the 8-byte until time, then the 8-byte owner, 28 bytes in all. Decode of those same bytes must
// give back an equal record.
TEST(ReminderRecordTest, BytesAreLaidOutFieldByField) {
    const Record r{0x0102030405060708ull, State::Snoozed, 0x1112131415161718ull, 0x2122232425262728ull};
    const std::vector<BYTE> expected = {8,    7,    6,    5,    4,    3,    2,    1,    2,    0,
                                        0,    0,    0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,
                                        0x28, 0x27, 0x26, 0x25, 0x24, 0x23, 0x22, 0x21};
    EXPECT_EQ(reminders::Encode(r), expected);
    EXPECT_EQ(reminders::Decode(expected), r);
}

// Decode takes nothing but exactly the encoded length, so empty, one byte short and one byte long
// all give nullopt. Byte 8 is the state's low byte, and 0 and 4 both fall outside the states, so a
// damaged state also reads as no record.
TEST(ReminderRecordTest, DamagedValuesCountAsNoRecord) {
    std::vector<BYTE> good = reminders::Encode(Record{kTime, State::Shown, 0, kMe});
    std::vector<BYTE> shorter(good.begin(), good.end() - 1), longer = good, stateZero = good, stateFour = good;
    longer.push_back(0);
    stateZero[8] = 0;
    stateFour[8] = 4;
    for (const auto& bytes : {std::vector<BYTE>{}, shorter, longer, stateZero, stateFour})
        EXPECT_EQ(reminders::Decode(bytes), std::nullopt) << bytes.size();
}

// Each case gives Decide the stored record, the reminder's time, now, the caller and whether the
// stored owner lives. A record of an earlier time counts as none, so a dismissal at kTime - 1 does
// not silence kTime. A snooze whose until equals now is back, while one ending at now + 1 is not
// yet back.
TEST(ReminderRecordTest, TheRuleFiresOnceAndTakesOverFromAGoneOwner) {
    constexpr uint64_t now = kTime + 100;
    const Record shownHere{kTime, State::Shown, 0, kMe};
    struct Case {
        const char* what;
        std::optional<Record> held;
        bool ownerAlive;
        Act act;
    } cases[] = {
        {"no record", std::nullopt, false, Act::Fire},
        {"a record of an earlier time", Record{kTime - 1, State::Dismissed, 0, 0}, false, Act::Fire},
        {"shown here", shownHere, true, Act::None},
        {"shown by another live process", Record{kTime, State::Shown, 0, kOther}, true, Act::None},
        {"shown by a process that is gone", Record{kTime, State::Shown, 0, kOther}, false, Act::TakeOver},
        {"shown, released by its process", Record{kTime, State::Shown, 0, 0}, false, Act::TakeOver},
        {"snoozed, not yet back", Record{kTime, State::Snoozed, now + 1, 0}, false, Act::None},
        {"snoozed, back now", Record{kTime, State::Snoozed, now, 0}, false, Act::Fire},
        {"dismissed", Record{kTime, State::Dismissed, 0, 0}, false, Act::None},
    };
    for (const Case& c : cases) {
        // Next is filled only when an act is returned. For Fire and TakeOver alike it must become
        // the record as shown here: time kTime, until 0, owner kMe.
        Record next{};
        EXPECT_EQ(reminders::Decide(c.held, kTime, now, kMe, c.ownerAlive, &next), c.act) << c.what;
        if (c.act != Act::None) {
            EXPECT_EQ(next, shownHere) << c.what;
        }
    }
}

// The windows of this class exist only so that OwnerOf can give each one an owner value.
// Destroying such a window makes its owner count as gone.
LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class ReminderClaimTest : public ::testing::Test {
protected:
    // User state is reset before the class is registered, so that the two windows made here are
    // the only owners each test starts with.
    void SetUp() override {
        user::ResetForTests();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = u"Owner";
        RegisterClassW(&wc);
        first_ =
            reminders::OwnerOf(CreateWindowExW(0, u"Owner", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
        second_ =
            reminders::OwnerOf(CreateWindowExW(0, u"Owner", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
    }
    void TearDown() override {
        user::ResetForTests();
        registry::CloseForTesting();
    }
    device::ScopedTempDevice dev_;
    uint64_t first_ = 0, second_ = 0;
};

// The first claim of oid 7 fires, and the second owner gets None along with the held record naming
// the first owner. Claiming again by the live owner also gives None.
TEST_F(ReminderClaimTest, OfTwoOwnersThatFindItDueOneFiresIt) {
    EXPECT_EQ(reminders::Claim(7, kTime, kTime, first_), Act::Fire);
    Record held;
    EXPECT_EQ(reminders::Claim(7, kTime, kTime, second_, &held), Act::None);
    EXPECT_EQ(held, (Record{kTime, State::Shown, 0, first_}));
    EXPECT_EQ(reminders::Claim(7, kTime, kTime + 1, first_), Act::None);
    // Its owner goes: the other shows it, without firing it again.
    DestroyWindow(reminders::WindowOf(first_));
    EXPECT_EQ(reminders::Claim(7, kTime, kTime + 2, second_), Act::TakeOver);
}

// Snooze, Dismiss and Forget change a record only when given its own time. The snooze ends at
// kTime + 50, so a claim at +49 gives None and one at +50 fires again. Once Forget removes the
// record, the same time fires anew.
TEST_F(ReminderClaimTest, SnoozeDismissAndForgetActOnTheirTimeOnly) {
    ASSERT_EQ(reminders::Claim(7, kTime, kTime, first_), Act::Fire);
    EXPECT_FALSE(reminders::Snooze(7, kTime + 1, kTime + 50));  // about another time
    EXPECT_TRUE(reminders::Snooze(7, kTime, kTime + 50));
    EXPECT_EQ(reminders::Claim(7, kTime, kTime + 49, second_), Act::None);
    EXPECT_EQ(reminders::Claim(7, kTime, kTime + 50, second_), Act::Fire);
    EXPECT_TRUE(reminders::Dismiss(7, kTime));
    EXPECT_EQ(reminders::Claim(7, kTime, kTime + 99, first_), Act::None);
    reminders::Forget(7, kTime + 1);
    EXPECT_EQ(reminders::Read(7)->state, State::Dismissed);
    reminders::Forget(7, kTime);
    EXPECT_EQ(reminders::Read(7), std::nullopt);
    // The same time set again fires again.
    EXPECT_EQ(reminders::Claim(7, kTime, kTime + 100, first_), Act::Fire);
}

// Release zeroes the owner only on the records that owner shows, so 8 keeps second_. The record it
// released is then taken over, not fired.
TEST_F(ReminderClaimTest, AGoingOwnerReleasesWhatItShows) {
    ASSERT_EQ(reminders::Claim(7, kTime, kTime, first_), Act::Fire);
    ASSERT_EQ(reminders::Claim(8, kTime, kTime, second_), Act::Fire);
    reminders::Release(first_);
    EXPECT_EQ(reminders::Read(7)->owner, 0u);
    EXPECT_EQ(reminders::Read(8)->owner, second_);
    EXPECT_EQ(reminders::Claim(7, kTime, kTime, second_), Act::TakeOver);
}

// A second connection takes the database's write lock with BEGIN IMMEDIATE. With a 50 ms busy
// timeout, Claim cannot write its record, and it must return None rather than show a reminder
// nobody recorded. The timeout goes back to 10 s before the lock-free claim.
TEST_F(ReminderClaimTest, AClaimTheRegistryDidNotKeepFiresNothing) {
    registry::Key key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, reminders::kRecordKey), ERROR_SUCCESS);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(registry::DatabasePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    registry::SetBusyTimeout(std::chrono::milliseconds(50));
    EXPECT_EQ(reminders::Claim(7, kTime, kTime, first_), Act::None);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    registry::SetBusyTimeout(std::chrono::seconds(10));
    EXPECT_EQ(reminders::Read(7), std::nullopt);
    EXPECT_EQ(reminders::Claim(7, kTime, kTime, first_), Act::Fire);
}

// Many due at once, more than one transaction's worth, some already claimed,
// snoozed or dismissed: each gets what a claim of its own would give it, and
// a second look claims none again.
TEST_F(ReminderClaimTest, ClaimingManyAtOnceActsAsClaimingEachAlone) {
    // The kind of each oid is set by oid % 5. A 1 is shown by second_, a 2 is shown then snoozed
    // to kTime + 50 (so still snoozed at kTime + 10), a 3 is dismissed, and 0 or 4 has no record.
    // For example, oid 10 fires and oid 7 stays snoozed.
    constexpr CEOID kCount = 1200;
    for (CEOID oid = 1; oid <= kCount; ++oid) {
        if (oid % 5 == 1 || oid % 5 == 2) {
            ASSERT_EQ(reminders::Claim(oid, kTime, kTime, second_), Act::Fire);
        }
        if (oid % 5 == 2) {
            ASSERT_TRUE(reminders::Snooze(oid, kTime, kTime + 50));
        }
        if (oid % 5 == 3) {
            ASSERT_TRUE(reminders::Dismiss(oid, kTime));
        }
    }
    // Destroying the window leaves every record that second_ still shows with an owner that is
    // gone, so the oids with remainder 1 come back as TakeOver.
    DestroyWindow(reminders::WindowOf(second_));  // what it showed is taken over
    std::vector<reminders::Due> due;
    for (CEOID oid = 1; oid <= kCount; ++oid) due.push_back({oid, kTime});
    const std::vector<reminders::Claimed> claimed = reminders::ClaimAll(due, kTime + 10, first_);
    // ClaimAll answers each Due in the order given, which is why claimed[oid - 1] belongs to oid.
    ASSERT_EQ(claimed.size(), size_t(kCount));
    const Record shownHere{kTime, State::Shown, 0, first_};
    for (CEOID oid = 1; oid <= kCount; ++oid) {
        const reminders::Claimed& c = claimed[oid - 1];
        switch (oid % 5) {
            case 1: EXPECT_EQ(c.act, Act::TakeOver) << oid; break;
            // clang-format off
            case 2: EXPECT_EQ(c.act, Act::None) << oid; EXPECT_EQ(c.held->state, State::Snoozed) << oid; break;
            case 3: EXPECT_EQ(c.act, Act::None) << oid; EXPECT_EQ(c.held->state, State::Dismissed) << oid; break;
            // clang-format on
            default: EXPECT_EQ(c.act, Act::Fire) << oid; break;
        }
        if (c.act != Act::None) {
            EXPECT_EQ(c.held, shownHere) << oid;
            EXPECT_EQ(reminders::Read(oid), shownHere) << oid;
        }
    }
    // At kTime + 20 every record is shown by a live first_, still snoozed or dismissed, so nothing
    // is claimed twice. An empty list gives an empty answer.
    for (const reminders::Claimed& c : reminders::ClaimAll(due, kTime + 20, first_)) EXPECT_EQ(c.act, Act::None);
    EXPECT_TRUE(reminders::ClaimAll({}, kTime, first_).empty());
}

// Recorded keeps only value names that are plain decimals from 1 through 4294967295. The names
// "0", "-3", " 5", "abc", the empty name and 4294967296, one past that top, are all skipped.
TEST_F(ReminderClaimTest, OnlyDecimalOidsOfTheKeyAreRecords) {
    registry::Key key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, reminders::kRecordKey), ERROR_SUCCESS);
    const std::vector<BYTE> bytes = reminders::Encode(Record{kTime, State::Dismissed, 0, 0});
    for (const char16_t* name : {u"12", u"abc", u"-3", u"0", u"4294967296", u" 5", u"4294967295", u""})
        registry::Write(key.get(), name, REG_BINARY, bytes.data(), bytes.size());
    EXPECT_EQ(reminders::Recorded(), (std::vector<CEOID>{12, 4294967295u}));
}

}  // namespace
