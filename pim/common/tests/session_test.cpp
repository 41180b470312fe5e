// Opening the object model with a program's texts: each failure shows its own
// text and only that one, and undoes what was done before it.
#include <gtest/gtest.h>

#include "pim/common/item_find.h"
#include "pim/common/notes_reader.h"
#include "pim/common/pim_dates.h"
#include "pim/common/poom_session.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/module.h"
#include "platform/kernel/testing.h"
#include "platform/user/testhooks.h"
#include "tools/store-seed/seed.h"

namespace {

// The five failure texts in StoreTexts order, each one different so that the single box shown
// names the step that failed: registering, thread init, creating the application, logon, folder.
const pim::StoreTexts kTexts{u"register", u"coinit", u"cocreate", u"logon", u"folder"};
// A single tasks folder request with both flags set. The tests below show that a request with both
// flags cleared is opened without its items and is dropped when it fails.
const pim::FolderRequest kTasks[] = {{olFolderTasks, true, true}};

// Each test starts and ends with no armed faults and with the user hooks installed, so message box
// calls can be read back through Boxes. dev gives each test its own temporary device.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        fault::Clear();
        user::testhooks::Install();
    }
    void TearDown() override {
        user::testhooks::Uninstall();
        fault::Clear();
    }
    // Texts of every message box call recorded since the hooks were installed or their calls were
    // last cleared.
    std::vector<std::u16string> Boxes() { return user::testhooks::CallTexts("messagebox"); }
    device::ScopedTempDevice dev;
};

// A contacts folder with its items and an infrared folder opened bare. Index 1 has a folder but no
// items, no box appears, and Close leaves COM uninitialised on the thread.
TEST_F(SessionTest, OpensTheFoldersAsked) {
    pim::PoomSession session;
    const pim::FolderRequest folders[] = {{olFolderContacts, true, true}, {olFolderInfrared, false, false}};
    ASSERT_TRUE(session.Open(nullptr, kTexts, folders));
    EXPECT_TRUE(session.IsOpen());
    EXPECT_NE(session.Items(0), nullptr);
    EXPECT_NE(session.Folder(1), nullptr);
    EXPECT_EQ(session.Items(1), nullptr);
    EXPECT_TRUE(Boxes().empty());
    session.Close();
    EXPECT_FALSE(session.IsOpen());
    EXPECT_FALSE(com::ThreadInitialised());
}

// The only box must be the failing step's text, App must be null and COM must be uninitialised
// again, so every failure also undoes the steps before it.
TEST_F(SessionTest, EachFailureShowsItsTextOnly) {
    struct Case {
        const char* point;
        int nth;
        std::u16string text;
    };
    // The object model counts every call: 1 creates the application, 2 logs
    // on, 3 takes the folder, 4 its items.
    const Case cases[] = {
        {"module-load", 0, u"register"}, {"com-init", 0, u"coinit"}, {"poom", 1, u"cocreate"},
        {"poom", 2, u"logon"},           {"poom", 3, u"folder"},     {"poom", 4, u"folder"},
    };
    // Faults and recorded calls are reset for each case, so one case's box cannot show up in the
    // next. A fault at call 3 (the folder) and one at call 4 (its items) both show the folder
    // text.
    for (const Case& c : cases) {
        fault::Clear();
        fault::Arm(c.point, c.nth);
        user::testhooks::ClearCalls();
        pim::PoomSession session;
        EXPECT_FALSE(session.Open(nullptr, kTexts, kTasks)) << c.point << c.nth;
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.text}) << c.point << c.nth;
        EXPECT_EQ(session.App(), nullptr) << c.point << c.nth;
        EXPECT_FALSE(com::ThreadInitialised()) << c.point << c.nth;
    }
}

// A null text makes its step fail without a box. On the same session, a fault at the fifth call
// then hits the infrared folder: calls 1 to 4 are the application, the logon, the contacts folder
// and its items. That folder is dropped and Open still succeeds.
TEST_F(SessionTest, SilentStepsAndOptionalFolders) {
    pim::StoreTexts quiet = kTexts;
    quiet.logonFailed = nullptr;
    fault::Arm("poom", 2);
    pim::PoomSession session;
    EXPECT_FALSE(session.Open(nullptr, quiet, kTasks));
    EXPECT_TRUE(Boxes().empty());

    // An optional folder that fails is left out; the opening goes on.
    fault::Clear();
    fault::Arm("poom", 5);
    const pim::FolderRequest folders[] = {{olFolderContacts, true, true}, {olFolderInfrared, false, false}};
    EXPECT_TRUE(session.Open(nullptr, kTexts, folders));
    EXPECT_EQ(session.Folder(1), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

// With {true, nullptr} the library's load count is unchanged afterwards, while the default options
// keep one more load. With a load fault and {false, u"FALSE"} the call returns E_FAIL and shows
// the given text as its only box.
TEST_F(SessionTest, RegisterKeepsOrFreesTheLibrary) {
    HMODULE library = LoadLibraryW(u"pimstore.dll");
    const int before = module::LoadCount(library);
    EXPECT_EQ(pim::RegisterPoomStore({true, nullptr}), S_OK);
    EXPECT_EQ(module::LoadCount(library), before);
    EXPECT_EQ(pim::RegisterPoomStore(), S_OK);
    EXPECT_EQ(module::LoadCount(library), before + 1);
    // Two frees: one for the LoadLibraryW above, one for the load the default call kept.
    FreeLibrary(library);
    FreeLibrary(library);

    fault::Arm("module-load");
    EXPECT_EQ(pim::RegisterPoomStore({false, u"FALSE"}), E_FAIL);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"FALSE"});
}

// Seeds two tasks. The first has a body with a character the device code page lacks; the second
// has an Ink field given as hex bytes, which reads back as "Hi". The oids arrive in seeding order.
TEST_F(SessionTest, FindsByOidAndReadsNotes) {
    std::vector<seed::Line> lines;
    std::string error;
    ASSERT_TRUE(
        seed::ParseFixture("task Subject=Plain Body=\"Ёлка ✓ tea\"\n"
                           "task Subject=Inked Ink=414270776900ffff01e60a004869420000\n",
                           &lines, &error))
        << error;
    std::vector<long> oids;
    ASSERT_TRUE(seed::Apply(lines, &error, [&](long oid) { oids.push_back(oid); })) << error;
    ASSERT_EQ(oids.size(), 2u);

    pim::PoomSession session;
    ASSERT_TRUE(session.Open(nullptr, kTexts, kTasks));
    ITask* plain = pim::FindItemAs<ITask>(session.Items(0), CEOID(oids[0]), IID_ITask);
    ASSERT_NE(plain, nullptr);
    // Whole, though the device code page lacks the check mark.
    EXPECT_EQ(pim::ReadNotes(plain), u"Ёлка ✓ tea");
    plain->Release();
    ITask* inked = pim::FindItemAs<ITask>(session.Items(0), CEOID(oids[1]), IID_ITask);
    ASSERT_NE(inked, nullptr);
    EXPECT_EQ(pim::ReadNotes(inked), u"Hi");
    inked->Release();
    // An oid 100 past the last seeded one finds nothing, and a null collection gives null as well.
    EXPECT_EQ(pim::FindItem(session.Items(0), CEOID(oids[1] + 100)), nullptr);
    EXPECT_EQ(pim::FindItem(nullptr, CEOID(oids[0])), nullptr);
}

// The date found must equal SystemTimeToVariantTime's value for the same moment, and converting it
// back must give the same FILETIME ticks.
TEST(PimDates, ConvertBothWaysThroughTheCalendar) {
    SYSTEMTIME st = timeconv::MakeSystemTime(1990, 5, 1, 13, 30);
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    DATE date = 0;
    ASSERT_TRUE(pim::FileTimeToDate(ft, &date));
    double expected = 0;
    SystemTimeToVariantTime(&st, &expected);
    EXPECT_DOUBLE_EQ(date, expected);
    FILETIME back{};
    ASSERT_TRUE(pim::DateToFileTime(date, &back));
    EXPECT_EQ(timeconv::ToU64(back), timeconv::ToU64(ft));

    // The no-date value survives the round trip.
    ASSERT_TRUE(pim::DateToFileTime(poom::NoDate(), &back));
    ASSERT_TRUE(pim::FileTimeToDate(back, &date));
    EXPECT_DOUBLE_EQ(date, poom::NoDate());

    // Out of range: false and a zero result.
    EXPECT_FALSE(pim::DateToFileTime(1e9, &back));
    EXPECT_EQ(timeconv::ToU64(back), 0u);
    EXPECT_FALSE(pim::DateToFileTime(-200000, &back));                                    // before 1601
    EXPECT_FALSE(pim::FileTimeToDate(timeconv::FromU64(timeconv::kMaxFileTime), &date));  // past year 9999
    // A failed FileTimeToDate zeroes its output too, even though date held the no-date value
    // before the call.
    EXPECT_EQ(date, 0.0);
}

}  // namespace
