// The Buttons dialog in this process on a throw-away device: what set-up
// writes and shows, what OK writes, Restore Default, and the list and combo
// following each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/shortcut.h"
#include "platform/kernel/testing.h"
#include "utilities/buttons/buttons_dlg.h"
#include "utilities/buttons/buttons_ids.h"

HINSTANCE buttonsResourceModule();

namespace {

using buttons::kActionCount;
using buttons::KeyPath;

constexpr char16_t kOvira[] = u"\\Windows\\Programs\\Applications\\Ovira.lnk";
constexpr char16_t kLumo[] = u"\\Windows\\Programs\\Applications\\Lumo.lnk";
constexpr char16_t kToday[] = u"\\Windows\\Ventra\\All\\Today.lnk";

std::u16string Assigned(int number) {
    return registry::ReadString(HKEY_LOCAL_MACHINE, KeyPath(number), u"").value_or(u"<none>");
}

void Assign(int number, std::u16string_view path) {
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, KeyPath(number), u"", path), ERROR_SUCCESS);
}

// Puts a shortcut file into the throw-away device's host folder, making its parent folders, so
// CollectPrograms finds it.
void PutShortcut(std::u16string_view path, std::u16string_view target) {
    const auto host = device::HostPath(path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << shortcut::QuotedContents(target);
}

class ButtonsDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog loads its strings and icons through AfxGetResourceHandle, so this must come
        // before Open.
        AfxSetResourceHandle(buttonsResourceModule());
        // The tests read the Russian texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049);
    }
    void TearDown() override {
        // The write hook is cleared and the window destroyed before the dialog object is freed, so
        // no test's state carries into the next.
        registry::SetValueWriteHook({});
        if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
        dlg.reset();
        registry::CloseForTesting();
    }
    void Open() {
        // The dialog is created modeless so the test keeps control. The pump lets its set-up
        // messages run before any check.
        dlg = std::make_unique<CButtonsDlg>();
        ASSERT_TRUE(dlg->Create(IDD_BUTTONS));
        dlg->ShowWindow(SW_SHOW);
        t.PumpUntilIdle();
    }
    void SelectRow(int row) {
        // The state change sends LVN_ITEMCHANGED, which reaches OnActionChanged and sets
        // m_currentRow.
        dlg->m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        t.PumpUntilIdle();
    }
    // A person's choice in the combo: the selection, then the notification it sends.
    void Choose(int index) {
        // SetCurSel sends no CBN_SELCHANGE by itself, so OnProgramChosen only runs because of the
        // message sent next.
        dlg->m_combo.SetCurSel(index);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROGRAMS, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(dlg->m_combo.m_hWnd));
        t.PumpUntilIdle();
    }
    void Press(int id) {
        // The notification code in the high word is zero, that of BN_CLICKED, so IDOK reaches OnOK
        // and IDC_RESTORE reaches OnRestoreDefault.
        dlg->SendMessage(WM_COMMAND, WPARAM(id));
        t.PumpUntilIdle();
    }
    CString Shown(int row) const { return dlg->m_list.GetItemText(row, 1); }
    // Counts the message boxes the harness recorded with exactly this text. The count grows across
    // one test, so callers compare before and after.
    int Messages(const std::u16string& text) {
        int n = 0;
        for (const auto& c : t.Calls()) n += c.kind == "messagebox" && c.text == text;
        return n;
    }

    // Members are destroyed in reverse order, so the device goes last, after the dialog and the
    // harness.
    device::ScopedTempDevice dev;
    display::TestHarness t;
    std::unique_ptr<CButtonsDlg> dlg;
};

// Key 3's label is changed first and set-up writes it back. Each stored size must include the
// terminator, as WriteText writes it.
TEST_F(ButtonsDlgTest, FactoryTableIsWrittenAtEveryStartWithTheTerminatorInEachSize) {
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, KeyPath(3), buttons::kLabelValue, u"changed"), ERROR_SUCCESS);
    Open();
    for (int i = 0; i < kActionCount; ++i) {
        SCOPED_TRACE(i + 1);
        const buttons::FactoryAction& f = buttons::kFactoryActions[size_t(i)];
        for (auto [name, text] :
             {std::pair{buttons::kLabelValue, f.label}, std::pair{buttons::kResetValue, f.program}}) {
            auto v = registry::ReadValue(HKEY_LOCAL_MACHINE, KeyPath(i + 1), name);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->type, DWORD(REG_SZ));
            EXPECT_EQ(v->bytes.size(), (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
            EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, KeyPath(i + 1), name), std::u16string(text));
        }
        // With the language set in SetUp, the interface label shown for a factory label equals the
        // stored one.
        EXPECT_EQ(dlg->m_list.GetItemText(i, 0), CString(f.label));
    }
    EXPECT_EQ(dlg->m_imageList.GetImageCount(), kActionCount);
}

TEST_F(ButtonsDlgTest, ProgramInTwoFoldersIsOfferedTwiceAndMapsToThePathFoundLast) {
    // Ovira is now found twice: here, searched first, and in Applications, searched last.
    PutShortcut(u"\\Windows\\Programs\\Ovira.lnk", u"\\Windows\\Ovira.exe");  // searched first
    Open();
    int found = 0, first = -1;
    for (int i = 0; i < dlg->m_combo.GetCount(); ++i) {
        CString name;
        dlg->m_combo.GetLBText(i, name);
        if (name == u"Ovira") {
            ++found;
            if (first < 0) first = i;
        }
    }
    EXPECT_EQ(found, 2);
    EXPECT_EQ(dlg->m_programCount, dlg->m_combo.GetCount());
    SelectRow(0);
    Choose(first);
    Press(IDOK);
    // The first combo entry is chosen, yet the name maps to its last path, so OK writes the
    // Applications shortcut.
    EXPECT_EQ(Assigned(1), kOvira);  // the Applications folder is searched last
}

TEST_F(ButtonsDlgTest, GoneProgramShowsNothingAndOkWritesAnEmptyPath) {
    // Row 3 is button 4. Its shortcut does not exist, so DisplayName is empty, PathOf gives an
    // empty path and OK writes "" rather than leaving the old path.
    Assign(4, u"\\Windows\\Programs\\Applications\\Gone.lnk");
    Assign(2, kOvira);
    Open();
    EXPECT_EQ(Shown(3), u"");
    EXPECT_EQ(Shown(1), u"Ovira");
    Press(IDOK);
    EXPECT_EQ(Assigned(4), u"");
    EXPECT_EQ(Assigned(2), kOvira);
}

TEST_F(ButtonsDlgTest, RestoreDefaultThenCancelChangesNothing) {
    for (int n = 1; n <= kActionCount; ++n) Assign(n, kLumo);
    Open();
    // Restore only refills the list from the ResetCmd values; nothing is written before OK.
    Press(IDC_RESTORE);
    EXPECT_EQ(Shown(0), u"Today");
    EXPECT_EQ(Shown(3), u"");  // the bundle has no Calendar shortcut
    Press(IDCANCEL);
    for (int n = 1; n <= kActionCount; ++n) EXPECT_EQ(Assigned(n), kLumo) << n;
}

// PathOf tries the found programs first and the paths read second. So a factory name also found in
// a searched folder takes that folder's path, while one found nowhere keeps the ResetCmd path it
// was read from.
TEST_F(ButtonsDlgTest, RestoreDefaultThenOkWritesTheFactoryPathsTheDeviceHas) {
    for (int n = 1; n <= kActionCount; ++n) Assign(n, kLumo);
    Open();
    Press(IDC_RESTORE);
    Press(IDOK);
    // Chorelist and Vaultra are also programs found in the searched folders,
    // whose paths win; the device has no shortcut for the other five.
    // clang-format off
    const std::u16string expected[kActionCount] = {kToday, u"\\Windows\\Ventra\\All\\Contacts.lnk",
        u"\\Windows\\Ventra\\All\\Tasks.lnk", u"", u"", u"", u"", u"\\Windows\\Programs\\Utility\\Chorelist.lnk",
        u"\\Windows\\Programs\\Orvo\\Vaultra.lnk", u""};
    // clang-format on
    for (int i = 0; i < kActionCount; ++i) EXPECT_EQ(Assigned(i + 1), expected[i]) << i + 1;
}

// Paths outside the searched folders, such as those under Ventra, survive OK only through the
// paths remembered when the actions were read.
TEST_F(ButtonsDlgTest, OkAfterChangingOneRowKeepsTheOtherNine) {
    // Shortcuts inside and outside the searched folders.
    // clang-format off
    const std::u16string paths[kActionCount] = {kToday, kLumo, u"\\Windows\\Ventra\\All\\Tasks.lnk", kOvira,
        u"\\Windows\\Programs\\Orvo\\Agendo.lnk", u"\\Windows\\Programs\\Orvo\\Dayfold.lnk",
        u"\\Windows\\Programs\\Utility\\Contrast.lnk", u"\\Windows\\Programs\\Utility\\hivekeep.lnk",
        u"\\Windows\\Programs\\Orvo\\Addrix.lnk", u"\\Windows\\Ventra\\All\\Contacts.lnk"};
    // clang-format on
    for (int i = 0; i < kActionCount; ++i) Assign(i + 1, paths[i]);
    Open();
    SelectRow(1);
    Choose(dlg->m_combo.FindStringExact(-1, u"Ovira"));
    EXPECT_EQ(Shown(1), u"Ovira");
    Press(IDOK);
    for (int i = 0; i < kActionCount; ++i) EXPECT_EQ(Assigned(i + 1), i == 1 ? kOvira : paths[i]) << i + 1;
    // The message shows once because all ten writes succeeded.
    EXPECT_EQ(Messages(u"Назначения кнопок изм"), 1);
}

// The pen alone saves: the caption's OK writes the assignments as OK does.
TEST_F(ButtonsDlgTest, TheCaptionsOkSavesTheAssignments) {
    Assign(2, kLumo);
    Open();
    SelectRow(1);
    Choose(dlg->m_combo.FindStringExact(-1, u"Ovira"));
    RECT r{};
    dlg->GetWindowRect(&r);
    // The tap goes through the harness's input rather than a sent WM_COMMAND.
    t.Tap(r.right - 40, r.top + 14);  // the caption's OK, left of its close button
    EXPECT_EQ(Assigned(2), kOvira);
    EXPECT_EQ(Messages(u"Назначения кнопок изм"), 1);
}

// With the input panel down the whole dialog fits above the taskbar: no
// scroll bar, nothing cut off below Restore Default.
TEST_F(ButtonsDlgTest, TheDialogFitsTheScreenWithoutScrolling) {
    Open();
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{}, client{}, restore{};
    dlg->GetWindowRect(&frame);
    dlg->GetClientRect(&client);
    dlg->GetDlgItem(IDC_RESTORE)->GetWindowRect(&restore);
    EXPECT_FALSE(dlg->GetStyle() & WS_VSCROLL) << "frame " << frame.top << " to " << frame.bottom << ", work area to "
                                               << work.bottom << ", client " << client.bottom;
    EXPECT_LE(frame.bottom, work.bottom);
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(restore.bottom, frame.bottom - 2);
}

TEST_F(ButtonsDlgTest, TheMessageComesOnlyWhenEveryWriteSucceeded) {
    struct Case {
        int failing;  // which assignment write fails, 0 for none
        int messages;
    };
    // Each case opens a fresh dialog. Case {3, 0} fails the third of the ten writes: the other
    // seven are still made and no message shows.
    for (Case c : {Case{0, 1}, Case{3, 0}, Case{kActionCount, 0}}) {
        SCOPED_TRACE(c.failing);
        Open();
        int writes = 0;
        // Only writes to the empty value name, the assignments, are counted. The factory writes
        // made by Open come before the hook and are not counted.
        registry::SetValueWriteHook([&](std::u16string_view name) -> LONG {
            return name.empty() && ++writes == c.failing ? ERROR_CANTWRITE : ERROR_SUCCESS;
        });
        // The harness keeps message boxes from earlier cases, so only the increase is compared.
        int before = Messages(u"Назначения кнопок изм");
        Press(IDOK);
        registry::SetValueWriteHook({});
        EXPECT_EQ(writes, kActionCount);
        EXPECT_EQ(Messages(u"Назначения кнопок изм") - before, c.messages);
        dlg->DestroyWindow();
    }
}

TEST_F(ButtonsDlgTest, RowSelectsItsProgramInTheComboAndAChoiceChangesTheRow) {
    Assign(3, kOvira);
    Open();
    // Row 2 is button 3, so its program Ovira is selected in the combo.
    SelectRow(2);
    EXPECT_EQ(dlg->m_currentRow, 2);
    CString picked;
    ASSERT_GE(dlg->m_combo.GetCurSel(), 0);
    dlg->m_combo.GetLBText(dlg->m_combo.GetCurSel(), picked);
    EXPECT_EQ(picked, u"Ovira");

    // Row 4's program shows as empty, so SelectProgramOf clears the combo selection rather than
    // using FindStringExact's result.
    SelectRow(4);  // nothing assigned there: nothing chosen
    EXPECT_EQ(dlg->m_combo.GetCurSel(), -1);
    Choose(dlg->m_combo.FindStringExact(-1, u"Lumo"));
    EXPECT_EQ(Shown(4), u"Lumo");
    EXPECT_EQ(Shown(2), u"Ovira");
}

}  // namespace
