// The contact store on a seeded device: rows by layout and search, the
// category list it keeps, loading and writing the record, and each failure
// with its own message.
#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/user/testhooks.h"
#include "pim/contacts/record/contact_dates.h"
#include "pim/contacts/store/contact_store.h"
#include "pim/contacts/record/settings.h"
#include "tools/store-seed/seed.h"

HINSTANCE addrixResourceModule();

namespace addrix {
namespace {

// Each test gets a fresh temporary device in dev and one ContactFields record; as the checks show,
// every store built with that record loads contacts into it and commits and copies from it.
class StoreTest : public ::testing::Test {
protected:
    // Language and resource handle are set before any store reads its texts, and faults are
    // cleared before the hooks start recording, so each test begins with no armed failure and no
    // recorded message box.
    void SetUp() override {
        // The tests read the English texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033);
        AfxSetResourceHandle(addrixResourceModule());
        fault::Clear();
        user::testhooks::Install();
    }
    void TearDown() override {
        user::testhooks::Uninstall();
        fault::Clear();
        registry::CloseForTesting();
    }
    // Parses the fixture, one contact a line, writes it to the device and returns the new ids as
    // the seeder reports them; the tests index them like the fixture's lines. A failure is only a
    // non-fatal expectation, so the test goes on with fewer ids.
    std::vector<CEOID> Seed(const std::string& fixture) {
        std::vector<seed::Line> lines;
        std::string error;
        EXPECT_TRUE(seed::ParseFixture(fixture, &lines, &error)) << error;
        std::vector<CEOID> oids;
        EXPECT_TRUE(seed::Apply(lines, &error, [&](long oid) { oids.push_back(CEOID(oid)); })) << error;
        return oids;
    }
    // The texts of the message boxes the hooks recorded, in call order; empty means no failure was
    // shown.
    std::vector<std::u16string> Boxes() { return user::testhooks::CallTexts("messagebox"); }
    static std::vector<std::u16string> Firsts(const std::vector<CContactRow>& rows) {
        std::vector<std::u16string> out;
        for (const CContactRow& r : rows) out.push_back(r.first.Str());
        return out;
    }
    device::ScopedTempDevice dev;
    ContactFields record;
};

TEST_F(StoreTest, EmptyStoreGivesNoRowsAndStillWritesTheList) {
    CContactStore store(nullptr, record);
    ASSERT_TRUE(store.IsOpen());
    std::vector<CContactRow> rows(3);
    // An open store with no contacts still returns 1, and rows, which came in with three entries,
    // ends up empty: BuildRows clears before it fills.
    EXPECT_EQ(store.BuildRows(kLayoutNameCompany, rows), 1);
    EXPECT_TRUE(rows.empty());
    // The category list is written even with nothing to merge, holding just the two defaults.
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Contact_ALLCATEGORIES"), u"Persnal,Business");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StoreTest, EachLayoutShowsItsColumns) {
    const std::vector<CEOID> oids = Seed(
        "contact FirstName=Ann MiddleName=B LastName=Lee Company=\"ABC Corp\" WorkTel1=111 HomeTel1=222 "
        "MobileTel=333 Email1=ann@example.org\n");
    CContactStore store(nullptr, record);
    struct Case {
        int layout;
        std::u16string first, second;
    };
    // The six layouts from 3248 up: the name column joins first, middle and last with single
    // spaces, and the other column is the layout's field.
    const Case cases[] = {
        {3248, u"Ann B Lee", u"ABC Corp"}, {3249, u"ABC Corp", u"Ann B Lee"}, {3250, u"Ann B Lee", u"111"},
        {3251, u"Ann B Lee", u"222"},      {3252, u"Ann B Lee", u"333"},      {3253, u"Ann B Lee", u"ann@example.org"},
    };
    for (const Case& c : cases) {
        std::vector<CContactRow> rows;
        store.BuildRows(c.layout, rows);
        ASSERT_EQ(rows.size(), 1u) << c.layout;
        EXPECT_EQ(rows[0].first, c.first.c_str()) << c.layout;
        EXPECT_EQ(rows[0].second, c.second.c_str()) << c.layout;
        EXPECT_EQ(ParseOid(rows[0].oid), oids[0]);
    }
    std::vector<CContactRow> rows;
    // One past the six layouts gives no rows.
    store.BuildRows(3254, rows);
    EXPECT_TRUE(rows.empty());
}

TEST_F(StoreTest, SearchMatchesTheKeysBeginningInLowerCase) {
    Seed(
        "contact FirstName=Abner LastName=Smith Company=Mills\n"
        "contact FirstName=Carl LastName=Abbott Company=\"ABC Corp\"\n"
        "contact FirstName=Анна LastName=Иванова\n"
        "contact Company=Nameless\n");
    CContactStore store(nullptr, record);
    std::vector<CContactRow> rows;
    // Search state lives on the store; BuildRows then keeps only rows whose key begins with
    // m_searchText.
    store.m_searching = true;
    store.m_searchText = u"ab";
    store.BuildRows(kLayoutNameCompany, rows);
    // On the name layout the key is the name, so "Abner Smith" matches "ab" whatever its case,
    // while Carl Abbott's name begins with Carl and does not.
    EXPECT_EQ(Firsts(rows), std::vector<std::u16string>{u"Abner Smith"});
    store.BuildRows(kLayoutCompanyName, rows);
    EXPECT_EQ(Firsts(rows), std::vector<std::u16string>{u"ABC Corp"});
    store.m_searchText = u"ан";
    store.BuildRows(kLayoutNameCompany, rows);
    // Case is folded beyond ASCII: lowercase Cyrillic finds "Анна Иванова".
    EXPECT_EQ(Firsts(rows), std::vector<std::u16string>{u"Анна Иванова"});
    // Longer than the key: never a match.
    store.m_searchText = u"abner smith jr";
    store.BuildRows(kLayoutNameCompany, rows);
    EXPECT_TRUE(rows.empty());
    // Without names: an empty first column and the company beside it.
    store.m_searching = false;
    store.BuildRows(kLayoutNameCompany, rows);
    // With searching off every contact is a row; the fourth, seeded with a company only, has an
    // empty name column.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].first, u"");
    EXPECT_EQ(rows[3].second, u"Nameless");
}

TEST_F(StoreTest, EveryEnumerationMergesTheCategories) {
    Seed(
        "contact FirstName=A Categories=\"Business, Friends\"\n"
        "contact FirstName=B Categories=VIP\n"
        "contact FirstName=C Categories=VIP\n");
    CContactStore store(nullptr, record);
    std::vector<CContactRow> rows;
    store.m_searching = true;
    store.m_searchText = u"zzz";  // found by the search or not, every contact counts
    store.BuildRows(kLayoutNameCompany, rows);
    // The two defaults come first, then what the contacts add; VIP, on two contacts, appears once.
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Contact_ALLCATEGORIES"),
              u"Persnal,Business, Friends,VIP");
}

TEST_F(StoreTest, LoadsWritesAndCopiesTheRecord) {
    const std::vector<CEOID> oids = Seed(
        "contact FirstName=Ann LastName=Lee Company=ABC Birthday=1990-05-01 Body=\"Line 1 Ёлка ✓\" "
        "PagerTel=\"(02) 555-12\"\n"
        "contact FirstName=Inked Ink=414270776900ffff01e60a004869420000\n");
    CContactStore store(nullptr, record);
    // LoadContact returns 1 and fills the fixture's record; the Body text comes back as Notes with
    // its non-ASCII characters intact.
    ASSERT_EQ(store.LoadContact(oids[0]), 1);
    EXPECT_EQ(record.FirstName, u"Ann");
    EXPECT_EQ(record.PagerTel, u"(02) 555-12");
    EXPECT_EQ(record.Notes, u"Line 1 Ёлка ✓");
    SYSTEMTIME st{};
    FileTimeToSystemTime(&record.Birthday, &st);
    EXPECT_EQ(st.wYear, 1990);
    EXPECT_EQ(st.wMonth, 5);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_FALSE(IsValidDate(record.Anniversary));  // the store's no date
    ASSERT_EQ(store.LoadContact(oids[1]), 1);
    EXPECT_EQ(record.Notes, u"Hi");

    // Written back: a change and no date survive.
    ASSERT_EQ(store.LoadContact(oids[0]), 1);
    record.Company = u"XYZ";
    // NoDateFileTime clears the date; the clearing must survive a commit and a reload.
    record.Birthday = NoDateFileTime();
    ASSERT_EQ(store.CommitContact(oids[0]), 1);
    // Reset so the checks below can pass only on values read back from the store.
    record = ContactFields{};
    ASSERT_EQ(store.LoadContact(oids[0]), 1);
    EXPECT_EQ(record.Company, u"XYZ");
    FileTimeToSystemTime(&record.Birthday, &st);
    // The store's no date reads back as a file time in year 4501.
    EXPECT_EQ(st.wYear, 4501);

    // The copy is a new contact with its own oid, carrying the committed company XYZ, and comes
    // out as the third row.
    ASSERT_EQ(store.CopyContact(oids[0]), 1);
    std::vector<CContactRow> rows;
    store.BuildRows(kLayoutNameCompany, rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].first, u"Ann Lee");
    EXPECT_EQ(rows[2].second, u"XYZ");
    EXPECT_NE(ParseOid(rows[2].oid), oids[0]);

    ASSERT_EQ(store.LoadPhoneNumbers(oids[0]), 1);
    EXPECT_EQ(store.AddContact(), 1);
    store.BuildRows(kLayoutNameCompany, rows);
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StoreTest, NotFoundIsSilentAndFailuresShowTheirTexts) {
    const std::vector<CEOID> oids = Seed("contact FirstName=Ann\ncontact FirstName=Bob\n");
    CContactStore store(nullptr, record);
    // Removed by another program meanwhile.
    CContactStore other(nullptr, record);
    // A second store on the same device deletes Bob after the first was built.
    ASSERT_EQ(other.DeleteContact(oids[1]), 1);
    // A missing object makes each operation return 0 with no message box.
    EXPECT_EQ(store.DeleteContact(oids[1]), 0);
    EXPECT_EQ(store.CommitContact(oids[1]), 0);
    EXPECT_EQ(store.CopyContact(oids[1]), 0);
    EXPECT_EQ(store.LoadContact(oids[1]), 0);
    EXPECT_TRUE(Boxes().empty());

    // Every write now fails: each operation returns 0 and shows its own text in call order; the
    // add's text ends in a full stop, the commit's does not.
    fault::Arm("write");
    EXPECT_EQ(store.CommitContact(oids[0]), 0);
    EXPECT_EQ(store.AddContact(), 0);
    EXPECT_EQ(store.DeleteContact(oids[0]), 0);
    EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"Failure to commit the Contact", u"Failure to commit the Contact.",
                                                    u"Failure to delete the Contact"}));
}

TEST_F(StoreTest, EachStartUpFailureShowsItsTextAndLeavesAnEmptyStore) {
    Seed("contact FirstName=Ann\n");
    struct Case {
        const char* point;
        int nth;
        std::u16string text;
    };
    // Each case arms one start-up point at the hit the case numbers and expects exactly that text.
    const Case cases[] = {
        {"module-load", 0, u"Failure registering POOM dll"}, {"com-init", 0, u"Error in call to CoInitializeEx"},
        {"poom", 1, u"Error in call to CoCreateInstance"},   {"poom", 2, u"Failure to logon to application object."},
        {"poom", 3, u"Failure to obtain Contacts folder."},
    };
    for (const Case& c : cases) {
        fault::Clear();
        fault::Arm(c.point, c.nth);
        // Only this construction's message box is left to compare.
        user::testhooks::ClearCalls();
        CContactStore store(nullptr, record);
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.text}) << c.point << c.nth;
        // Cleared before the checks, so each 0 below comes from the store not being open rather
        // than from the fault.
        fault::Clear();
        EXPECT_FALSE(store.IsOpen());
        std::vector<CContactRow> rows(1);
        EXPECT_EQ(store.BuildRows(kLayoutNameCompany, rows), 0);
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(store.LoadContact(1), 0);
        EXPECT_EQ(store.AddContact(), 0);
        EXPECT_EQ(store.CopyContact(1), 0);
        EXPECT_EQ(store.SendContactInfrared(1, true), 0);
    }
}

TEST_F(StoreTest, OidTexts) {
    // Only plain decimal digits within 0 to 4294967295 parse; a sign, overflow, a trailing letter,
    // a leading space or empty text all give a false result.
    EXPECT_EQ(ParseOid(u"0"), CEOID(0));
    EXPECT_EQ(ParseOid(u"4294967295"), CEOID(4294967295u));
    for (const char16_t* bad : {u"", u"-1", u"4294967296", u"12a", u" 1", u"99999999999"})
        EXPECT_FALSE(ParseOid(bad)) << Utf16ToUtf8(bad);
}

}  // namespace
}  // namespace addrix
