// Addrix following what other programs do to the contact store: the list
// read again in place (the search, the selected row and the top row kept),
// and an editor opened before the change still saving to its own contact.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "pim/common/item_find.h"
#include "pim/common/poom_session.h"
#include "pim/contacts/tests/addrix_fixture.h"
#include "platform/classlib/wnd.h"

namespace addrix {
namespace {

// Another program on the same store: its own application object, its own
// handles.
class OtherProgram {
public:
    OtherProgram() {
        const pim::FolderRequest folders[] = {{olFolderContacts, true, true}};
        EXPECT_TRUE(session_.Open(nullptr, pim::StoreTexts{}, folders));
    }
    void SetLastName(CEOID oid, const std::u16string& name) {
        IContact* contact = pim::FindItemAs<IContact>(session_.Items(0), oid, IID_IContact);
        ASSERT_NE(contact, nullptr);
        BSTR s = SysAllocStringLen(name.data(), UINT(name.size()));
        contact->put_LastName(s);
        SysFreeString(s);
        EXPECT_EQ(contact->Save(), S_OK);
        contact->Release();
    }
    void Delete(CEOID oid) {
        IContact* contact = pim::FindItemAs<IContact>(session_.Items(0), oid, IID_IContact);
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(contact->Delete(), S_OK);
        contact->Release();
    }
    void Add(const std::u16string& first, const std::u16string& last) {
        IDispatch* item = nullptr;
        ASSERT_EQ(session_.App()->CreateItem(olContactItem, &item), S_OK);
        IContact* contact = nullptr;
        item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact));
        item->Release();
        ASSERT_NE(contact, nullptr);
        for (auto [put, text] :
             {std::pair{&IContact::put_FirstName, first}, std::pair{&IContact::put_LastName, last}}) {
            BSTR s = SysAllocStringLen(text.data(), UINT(text.size()));
            (contact->*put)(s);
            SysFreeString(s);
        }
        EXPECT_EQ(contact->Save(), S_OK);
        contact->Release();
    }

private:
    pim::PoomSession session_;
};

class FollowTest : public testing::AddrixTest {
protected:
    // Handles messages (the program's loop's way) until `done` holds,
    // waiting on the queue for what the store's watch posts; false after
    // ten seconds of real time, so a regression cannot hang the run.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            MSG m;
            if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                WaitMessage();
                continue;
            }
            if (AfxPreTranslateMessage(&m)) continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        t.PumpUntilIdle();
        return true;
    }
    std::vector<std::u16string> Firsts() {
        std::vector<std::u16string> out;
        for (int row = 0; row < List().GetItemCount(); ++row) out.push_back(List().GetItemText(row, 0).Str());
        return out;
    }
    bool Shows(const std::u16string& first) {
        const auto f = Firsts();
        return std::find(f.begin(), f.end(), first) != f.end();
    }
    CEOID OidOf(const std::u16string& first) {
        for (int row = 0; row < List().GetItemCount(); ++row)
            if (List().GetItemText(row, 0).Str() == first) return *frame->RowOid(row);
        return 0;
    }
    std::u16string RowFirst(int row) { return List().GetItemText(row, 0).Str(); }
};

TEST_F(FollowTest, AnotherProgramsAddsDeletesAndRenamesShowWithTheSelectionAndTopRowKept) {
    SeedRows(40);
    Start();
    List().SetItemState(25, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_Scroll(List().m_hWnd, 0, 20 * kRowHeight);
    ASSERT_EQ(ListView_GetTopIndex(List().m_hWnd), 20);

    OtherProgram other;
    other.Delete(OidOf(u"Row 03"));
    other.SetLastName(OidOf(u"Row 30"), u"Renamed");
    other.Add(u"Ann", u"New");
    ASSERT_TRUE(PumpUntil([&] { return Shows(u"Ann New") && Shows(u"Row Renamed") && !Shows(u"Row 03"); }));
    EXPECT_EQ(List().GetItemCount(), 40);
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(RowFirst(Selected()[0])), "Row 25");
    EXPECT_EQ(Utf16ToUtf8(RowFirst(ListView_GetTopIndex(List().m_hWnd))), "Row 20");
}

TEST_F(FollowTest, ASearchShownStaysASearch) {
    SeedRows(20);
    Start();
    frame->SearchContacts(u"row 1");
    ASSERT_EQ(List().GetItemCount(), 10);
    OtherProgram other;
    other.Add(u"Row", u"1a");
    other.Add(u"Zed", u"Other");
    ASSERT_TRUE(PumpUntil([&] { return Shows(u"Row 1a"); }));
    EXPECT_EQ(List().GetItemCount(), 11);
    EXPECT_FALSE(Shows(u"Zed Other"));
    EXPECT_TRUE(frame->m_pStore->m_searching);
}

// The editor saves to the contact whose card was opened, even when another
// program's delete moved that contact's row meanwhile.
TEST_F(FollowTest, AnEditorOpenedBeforeTheChangeSavesToItsOwnContact) {
    SeedRows(8);
    Start();
    CDetailView& editor = OpenEditor(5);
    OtherProgram other;
    other.Delete(OidOf(u"Row 01"));
    ASSERT_TRUE(PumpUntil([&] { return !Shows(u"Row 01"); }));
    EXPECT_EQ(List().m_rowLastOpened, 4);
    editor.Grid().SetItemText(kRowJobTitle, 1, u"Boss");
    t.Answer("messagebox", IDYES);
    Close();
    const std::string dump = seed::Dump();
    const size_t boss = dump.find("JobTitle=\"Boss\"");
    ASSERT_NE(boss, std::string::npos) << dump;
    EXPECT_EQ(dump.find("JobTitle=\"Boss\"", boss + 1), std::string::npos) << dump;
    const size_t lineStart = dump.rfind('\n', boss) + 1;
    const std::string line = dump.substr(lineStart, dump.find('\n', boss) - lineStart);
    EXPECT_NE(line.find("LastName=\"05\""), std::string::npos) << dump;
}

}  // namespace
}  // namespace addrix
