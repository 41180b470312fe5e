// Protection, the workbook password and the command dispatch's refusal of
// greyed commands, worked as a person works them: menu commands, keys and
// the dialogs answered while they are up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/edit/editcommands.h"
#include "engine/model/password.h"
#include "engine/edit/undo.h"
#include "fileio/streams/password.h"
#include "lumo_fixture.h"
#include "platform/user/testhooks.h"
#include "platform/base/text.h"
#include "platform/display/script.h"
#include "platform/kernel/testing_child.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/program/commandui.h"
#include "sheetapp/files/files.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/dialogs/passworddialogs.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "engine/model/session.h"

namespace {

namespace fs = std::filesystem;

class ProtectTest : public LumoTest {
protected:
    void SetUp() override {
        LumoTest::SetUp();
        // The Save dialog's answers are paths under \My Documents, so that folder must exist under
        // the device root before any SaveAs writes there.
        fs::create_directories(device.dir() / "My Documents");
        // Cheap keys: the tests save and open many times.
        SetPasswordKeyCost(1, 8);
    }
    void TearDown() override {
        // Undoes the key cost set in SetUp with (0, 0) before the base teardown runs, the reverse
        // of SetUp's order.
        SetPasswordKeyCost(0, 0);
        LumoTest::TearDown();
    }
    // The menu command (or accelerator) as the main window receives it;
    // `inDialog` acts on the dialog it opens while that is up.
    void Command(UINT id, const std::function<void(HWND)>& inDialog = nullptr) {
        // The callback is queued before the message is sent because the dialog a command opens is
        // answered while SendMessageW is still inside the command; the harness runs the callback
        // when that dialog's loop goes idle.
        if (inDialog) harness.WhenIdle([&] { inDialog(GetActiveWindow()); });
        SendMessageW(app->hwndMain, WM_COMMAND, id, 0);
        harness.PumpUntilIdle();
        // A step left over means the dialog the callback expected never came up, which would
        // otherwise pass unnoticed; the id names the command in the failure.
        EXPECT_EQ(harness.IdleStepsLeft(), 0u) << id;
    }
    static void SetText(HWND dialog, int id, const char16_t* text) { SetDlgItemTextW(dialog, id, text); }
    static std::u16string Text(HWND dialog, int id) {
        // GetDlgItemTextW cuts longer text to fit the 64-character buffer and ends it with a null,
        // so at most 63 characters come back.
        WCHAR text[64] = {};
        GetDlgItemTextW(dialog, id, text, 64);
        return text;
    }
    static void Ok(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }
    static void Cancel(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }
    // The Password dialog answered with the two texts, then OK.
    void SetPassword(const char16_t* password, const char16_t* verify) {
        // The pointers are captured by value because the lambda runs later, inside Command, after
        // this frame's arguments are read.
        Command(ID_FILE_PASSWORD, [=](HWND d) {
            SetText(d, IDC_PASSWORD, password);
            SetText(d, IDC_PASSWORD_VERIFY, verify);
            Ok(d);
        });
    }
    // Saves through the Save dialog under \My Documents.
    void SaveAs(const std::u16string& name) {
        // The file dialog's answer is registered before the command that opens it, so the dialog
        // returns this path as soon as it is asked.
        harness.Answer("filedialog", 1, u"\\My Documents\\" + name);
        Command(ID_FILE_SAVEAS);
    }
    // The open question answered with each text in turn (null: Cancel).
    bool OpenAnswering(const std::u16string& name, std::initializer_list<const char16_t*> answers) {
        // Each answer becomes its own idle step, used in order as the open keeps asking again
        // after a wrong try; {u"lumo8", u"LUMO7", u"", nullptr} gives three wrong tries and then
        // Cancel.
        for (const char16_t* answer : answers) {
            harness.WhenIdle([answer] {
                HWND d = GetActiveWindow();
                // A null answer cancels and returns before any text is set.
                if (!answer) return Cancel(d);
                SetText(d, IDC_PASSWORD, answer);
                Ok(d);
            });
        }
        // The open is called directly rather than through a menu command, and its result is
        // returned so a test can tell an abandoned load from a finished one.
        const bool opened = OpenWorkbook(*app, app->files, u"\\My Documents\\" + name);
        harness.PumpUntilIdle();
        EXPECT_EQ(harness.IdleStepsLeft(), 0u);
        return opened;
    }
    std::vector<std::u16string> MessageTexts() { return user::testhooks::CallTexts("messagebox"); }
    // The selection unlocked through its style, as the Protection page of
    // Format Cells leaves it.
    static void MakeUnlocked() {
        // The style has Locked cleared and the mask sets only the Locked flag; with an empty font
        // mask, RecordFormat changes only that attribute of the selection, as one undoable step.
        CellStyle unlocked;
        SetStyleLocked(unlocked, false);
        StyleMask mask;
        mask.flags[kMaskLocked] = 1;
        RecordFormat(UndoHistoryOf(CurrentSession()), unlocked, mask, FontRec{}, FontMask{});
    }
    // A key through the program's own accelerators.
    void KeyThroughLoop(const std::string& name) {
        // Static, so the table is loaded on the first call and shared by every later test in the
        // process.
        static HACCEL table = LoadAcceleratorsW(lumoResourceModule(), MAKEINTRESOURCEW(IDA_MAIN));
        LumoTest::KeyThroughLoop(name, table);
    }
    // Entries counts every recorded step, including undone ones; Position is where the next step
    // goes, so after one undo it is one below Entries.
    static int Entries() { return UndoHistoryOf(CurrentSession()).entries.size; }
    static int Position() { return UndoHistoryOf(CurrentSession()).position; }
};

// Select and CellText take (column, row), so B1 is unlocked here and A1 stays locked. Workbook
// protection alone, with the sheet flag still 0, is enough to refuse typing into A1.
TEST_F(ProtectTest, AProtectedWorkbookRefusesTypingIntoLockedCellsAndTakesItInUnlockedOnes) {
    Select(1, 0, 1, 0);
    MakeUnlocked();

    Command(ID_TOOLS_PROTECTWORKBOOK);
    ASSERT_EQ(app->doc->protectedFlag, 1u);
    ASSERT_EQ(Sheet().protectedFlag, 0u);
    Select(0, 0, 0, 0);
    // On the locked cell no edit opens and exactly one message box is recorded, with its text, its
    // title and the exclamation icon.
    harness.Type(u"7");
    EXPECT_FALSE(app->formulaBar.editing);
    ASSERT_EQ(harness.Calls().size(), 1u);
    EXPECT_EQ(harness.Calls()[0].text, u"Locked cell");
    EXPECT_EQ(harness.Calls()[0].detail, u"Protection");
    EXPECT_TRUE(harness.Calls()[0].flags & MB_ICONEXCLAMATION);

    // The unlocked B1 takes the typed 7, and no second message is recorded.
    Select(1, 0, 1, 0);
    harness.Type(u"7");
    harness.Key("Enter");
    EXPECT_EQ(CellText(1, 0), u"7");
    EXPECT_EQ(harness.Calls().size(), 1u);
}

// With no edit open on the locked A1, Escape and Enter record no calls, and Enter still moves the
// active cell from row 0 to row 1.
TEST_F(ProtectTest, EnterAndEscapeOnALockedCellSayNothingAndEnterStillMoves) {
    Command(ID_TOOLS_PROTECTSHEET);
    Select(0, 0, 0, 0);
    harness.Key("Escape");
    harness.Key("Enter");
    EXPECT_TRUE(harness.Calls().empty());
    EXPECT_EQ(Sheet().selection.active.row, 1);
}

TEST_F(ProtectTest, SwitchingProtectionOnClearsTheHistoryAndSwitchingItOffKeepsIt) {
    Select(1, 0, 1, 0);
    MakeUnlocked();
    // Each pass ends by switching its protection off again (the second Command(id)), so the
    // workbook pass starts unprotected.
    for (UINT id : {ID_TOOLS_PROTECTSHEET, ID_TOOLS_PROTECTWORKBOOK}) {
        Enter(0, 0, u"1");
        Enter(0, 1, u"2");
        // After one undo, Position is Entries - 1: the undone step is still there to redo, and
        // switching protection on removes it along with the rest.
        Command(ID_EDIT_UNDO);
        ASSERT_GE(Entries(), 2);
        ASSERT_EQ(Position(), Entries() - 1);
        // Cleared first so the check below shows that switching protection on marks the workbook
        // modified.
        app->doc->modified = 0;
        Command(id);
        EXPECT_EQ(Entries(), 0) << id;
        EXPECT_EQ(app->doc->modified, 1u) << id;
        // The unlocked cell still takes typing: one entry, which switching
        // protection off keeps.
        Select(1, 0, 1, 0);
        // A different digit in each pass, so the second pass does not retype the value the first
        // pass left in B1.
        harness.Type(id == ID_TOOLS_PROTECTSHEET ? u"8" : u"9");
        harness.Key("Enter");
        ASSERT_EQ(Entries(), 1) << id;
        // Switching off keeps the one entry made under protection, with Position still 1.
        Command(id);
        EXPECT_FALSE(IsProtected(*app)) << id;
        EXPECT_EQ(Entries(), 1) << id;
        EXPECT_EQ(Position(), 1) << id;
    }
}

// ComputeCommandUi reads the flags directly, so the four combinations are set by hand without
// running commands; Clear Contents is enabled only when neither flag is set.
TEST_F(ProtectTest, TheProtectItemsAreTitledByTheirState) {
    struct Case {
        bool sheet, workbook;
        const char16_t* sheetText;
        const char16_t* workbookText;
    } cases[] = {{false, false, u"Protect &Sheet", u"Protect &Workbook"},
                 {true, false, u"Unprotect &Sheet", u"Protect &Workbook"},
                 {false, true, u"Protect &Sheet", u"Unprotect &Workbook"},
                 {true, true, u"Unprotect &Sheet", u"Unprotect &Workbook"}};
    for (const Case& c : cases) {
        Sheet().protectedFlag = c.sheet;
        app->doc->protectedFlag = c.workbook;
        CommandUi ui = ComputeCommandUi(*app);
        EXPECT_EQ(ui.menuText[ID_TOOLS_PROTECTSHEET], c.sheetText);
        EXPECT_EQ(ui.menuText[ID_TOOLS_PROTECTWORKBOOK], c.workbookText);
        EXPECT_EQ(ui.menuEnabled[ID_EDIT_CLEARCONTENTS], !c.sheet && !c.workbook);
    }
}

// ---- The dispatch refuses what the command UI greys -------------------------

TEST_F(ProtectTest, EveryCommandIsAllowedExactlyWhenOneOfItsItemsIsEnabled) {
    // A menu id counts as allowed when its menu item is enabled or a button for it is enabled;
    // count is checked first so an id without a button is not enabled by one. Button ids are
    // checked the same way the other way round.
    auto check = [&](const char* state) {
        CommandUi ui = ComputeCommandUi(*app);
        for (UINT id : MenuItemList()) {
            const bool enabled = ui.menuEnabled[id] || (ui.buttonEnabled.count(id) && ui.buttonEnabled[id]);
            EXPECT_EQ(CommandEnabled(*app, id), enabled) << state << " " << id;
        }
        for (const auto& [id, on] : ui.buttonEnabled)
            EXPECT_EQ(CommandEnabled(*app, id), on || (ui.menuEnabled.count(id) && ui.menuEnabled[id]))
                << state << " button " << id;
        // Ids the command UI does not manage are never refused.
        for (UINT id : {UINT(ID_EDIT_SELECTALL), UINT(IDC_FMLBAR_ACCEPT), UINT(ID_HELP_ABOUT)})
            EXPECT_TRUE(CommandEnabled(*app, id)) << state << " " << id;
    };
    // Three states: plain, sheet protected, and an open edit. The sheet flag is cleared before
    // typing, because on a protected sheet typing into the locked A1 would be refused and no edit
    // would open.
    check("plain");
    Sheet().protectedFlag = 1;
    check("protected");
    Sheet().protectedFlag = 0;
    harness.Type(u"5");
    ASSERT_TRUE(app->formulaBar.editing);
    check("editing");
}

TEST_F(ProtectTest, AcceleratorsOfGreyedCommandsChangeNothingInAProtectedWorkbook) {
    // Copy is taken before protecting so Ctrl+V has something to paste; then A1:A2 is selected for
    // the refused keys.
    Enter(0, 0, u"1");
    Enter(0, 1, u"2");
    Select(0, 0, 0, 0);
    KeyThroughLoop("Ctrl+C");
    Command(ID_TOOLS_PROTECTWORKBOOK);
    Select(0, 0, 0, 1);
    for (const char* key : {"Ctrl+X", "Ctrl+V", "Ctrl+D", "Ctrl+R", "Delete"}) {
        KeyThroughLoop(key);
        EXPECT_EQ(CellText(0, 0), u"1") << key;
        EXPECT_EQ(CellText(0, 1), u"2") << key;
        // Protecting cleared the history, so any key that reached its command would leave at least
        // one entry.
        EXPECT_EQ(Entries(), 0) << key;
    }
    // Each refused key beeps, and nothing else is said.
    ASSERT_EQ(harness.Calls().size(), 5u);
    // Exactly five calls, all beeps: one for each refused key and no message box.
    for (const auto& call : harness.Calls()) EXPECT_EQ(call.kind, "beep");
    // Unprotected, the same keys reach their commands.
    Command(ID_TOOLS_PROTECTWORKBOOK);
    KeyThroughLoop("Delete");
    EXPECT_EQ(CellText(0, 0), u"");
    EXPECT_EQ(Entries(), 1);
}

TEST_F(ProtectTest, AnOpenEditTakesItsOwnAcceleratorsAndRefusesTheGreyedOnes) {
    Enter(0, 1, u"2");
    Select(0, 0, 0, 0);
    KeyThroughLoop("Ctrl+C");
    // Typing opens the formula bar edit with the text 12345.
    harness.Type(u"12345");
    ASSERT_TRUE(app->formulaBar.editing);
    // Fill Down is greyed while editing: A2 keeps its value, the edit stays.
    KeyThroughLoop("Ctrl+D");
    EXPECT_TRUE(app->formulaBar.editing);
    EXPECT_EQ(CellText(0, 1), u"2");
    // Delete clears the editor's selection.
    FormulaBarSelect(app->formulaBar, 1, 3);
    KeyThroughLoop("Delete");
    EXPECT_TRUE(app->formulaBar.editing);
    EXPECT_EQ(FormulaBarText(app->formulaBar), u"145");
}

// ---- Alignment buttons ------------------------------------------------------

TEST_F(ProtectTest, AnAlignmentButtonTogglesBetweenItsAlignmentAndGeneral) {
    Enter(0, 0, u"a");
    Enter(1, 0, u"b");
    Select(0, 0, 1, 0);
    const int before = Entries();
    // Reads the horizontal alignment of row 0 in the given column through that cell's style index
    // into the workbook's style table.
    auto alignment = [&](int column) {
        return StyleHAlign(StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, 0)));
    };
    // The first press sets 1 on both A1 and B1 and records an undo entry named Alignment; the
    // second press returns both to 0, so two entries are added.
    Command(ID_TOOL_ALIGNLEFT);
    EXPECT_EQ(alignment(0), 1);
    EXPECT_EQ(alignment(1), 1);
    EXPECT_EQ(std::u16string(UndoDescription(UndoHistoryOf(CurrentSession()))), u"Alignment");
    Command(ID_TOOL_ALIGNLEFT);
    EXPECT_EQ(alignment(0), 0);
    EXPECT_EQ(alignment(1), 0);
    EXPECT_EQ(Entries(), before + 2);
    Command(ID_TOOL_CENTER);
    EXPECT_EQ(alignment(1), 2);
    // The first undo takes back Center and the second takes back the second Align Left press, so
    // A1 is at 1 again.
    Command(ID_EDIT_UNDO);
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(alignment(0), 1);
    // Protected: the buttons are greyed and refused.
    Command(ID_TOOLS_PROTECTSHEET);
    // The sheet is protected now, so Align Right is refused and A1 keeps 1.
    Command(ID_TOOL_ALIGNRIGHT);
    EXPECT_EQ(alignment(0), 1);
}

// ---- The Password dialog ----------------------------------------------------

TEST_F(ProtectTest, ThePasswordDialogStartsWithThePasswordAndAnEmptyVerification) {
    // The checksum is recomputed so that the stored password and its check agree before the dialog
    // reads them.
    lstrcpynW(app->doc->password, u"old", 20);
    app->doc->passwordCheck = PasswordChecksum(app->doc->password);
    Command(ID_FILE_PASSWORD, [&](HWND d) {
        EXPECT_EQ(Text(d, IDC_PASSWORD), u"old");
        EXPECT_EQ(Text(d, IDC_PASSWORD_VERIFY), u"");
        for (int id : {IDC_PASSWORD, IDC_PASSWORD_VERIFY}) {
            EXPECT_TRUE(GetWindowLongW(GetDlgItem(d, id), GWL_STYLE) & ES_PASSWORD) << id;
            // At most 19 characters go in.
            SetFocus(GetDlgItem(d, id));
            SendMessageW(GetDlgItem(d, id), WM_SETTEXT, 0, LPARAM(u""));
            for (int i = 0; i < 25; ++i) SendMessageW(GetDlgItem(d, id), WM_CHAR, u'x', 0);
            EXPECT_EQ(Text(d, id).size(), 19u) << id;
        }
        // Cancel leaves the password as it was and does not mark the workbook modified.
        Cancel(d);
    });
    EXPECT_EQ(std::u16string(app->doc->password), u"old");
    EXPECT_EQ(app->doc->modified, 0u);
}

TEST_F(ProtectTest, MismatchedPasswordsAreSaidOverTheDialogWhichStaysOpen) {
    // Queued before the command, as in Command. OK with mismatched texts shows a message box,
    // which the test hook answers, so the same dialog is still active afterwards and keeps its
    // text.
    harness.WhenIdle([&] {
        HWND d = GetActiveWindow();
        SetText(d, IDC_PASSWORD, u"one");
        SetText(d, IDC_PASSWORD_VERIFY, u"two");
        Ok(d);
        // Still the Password dialog: the message was answered by the hook.
        EXPECT_EQ(GetActiveWindow(), d);
        EXPECT_EQ(Text(d, IDC_PASSWORD), u"one");
        Cancel(d);
    });
    Command(ID_FILE_PASSWORD);
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0], AppErrorText(kErrPasswordMismatch));
    EXPECT_EQ(MessageTexts()[0], u"The passwords don't match. Please retype the password in the Verify password box.");
    // Once the mismatch message has been shown, no error is left pending, and no password or
    // checksum was stored.
    EXPECT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(app->doc->passwordCheck, 0u);
    EXPECT_EQ(app->doc->password[0], 0);
}

TEST_F(ProtectTest, EqualPasswordsSetItAndTwoEmptyFieldsRemoveIt) {
    SetPassword(u"secret", u"secret");
    EXPECT_EQ(std::u16string(app->doc->password), u"secret");
    EXPECT_EQ(app->doc->passwordCheck, PasswordChecksum(u"secret"));
    EXPECT_EQ(app->doc->modified, 1u);
    // Two empty fields count as equal and remove the password, setting its check back to 0 without
    // any message.
    SetPassword(u"", u"");
    EXPECT_EQ(app->doc->password[0], 0);
    EXPECT_EQ(app->doc->passwordCheck, 0u);
    EXPECT_TRUE(MessageTexts().empty());
}

// ---- A password workbook opens only with its password -----------------------

TEST_F(ProtectTest, AWorkbookSavedWithAPasswordOpensOnlyWithIt) {
    Enter(0, 0, u"guarded");
    SetPassword(u"lumo7", u"lumo7");
    SaveAs(u"secret.lu");
    ASSERT_TRUE(fs::exists(device.dir() / "My Documents" / "secret.lu"));
    // Nothing of the text is in the file's bytes.
    {
        std::ifstream in(device.dir() / "My Documents" / "secret.lu", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The length 14 is given explicitly because the string holds embedded nulls; without it
        // the constructor would stop at the first \0. It is the UTF-16LE bytes of the cell text.
        const std::string wide("g\0u\0a\0r\0d\0e\0d\0", 14);
        EXPECT_EQ(bytes.find(wide), std::string::npos);
    }
    // A fresh workbook replaces the saved one, so the later CellText checks show which workbook is
    // open.
    NewWorkbook(*app, 3);
    ResetViewAfterLoad(*app);

    // Three wrong tries, each said, then Cancel: the load is abandoned and
    // the open workbook stays.
    Enter(0, 0, u"mine");
    // Messages recorded before this open are counted so only the three from the wrong tries are
    // checked.
    const size_t said = MessageTexts().size();
    // Case matters (LUMO7 is wrong), and an empty answer counts as a wrong try too.
    EXPECT_FALSE(OpenAnswering(u"secret.lu", {u"lumo8", u"LUMO7", u"", nullptr}));
    const auto all = MessageTexts();
    const std::vector<std::u16string> texts(all.begin() + std::ptrdiff_t(said), all.end());
    ASSERT_EQ(texts.size(), 3u);
    for (const auto& text : texts) EXPECT_EQ(text, u"The password is incorrect.");
    EXPECT_EQ(CellText(0, 0), u"mine");

    // The right one opens it and becomes the workbook's password.
    EXPECT_TRUE(OpenAnswering(u"secret.lu", {u"lumo7"}));
    EXPECT_EQ(CellText(0, 0), u"guarded");
    EXPECT_EQ(std::u16string(app->doc->password), u"lumo7");
    EXPECT_EQ(app->doc->passwordCheck, PasswordChecksum(u"lumo7"));
}

TEST_F(ProtectTest, AnotherProcessOpensThePasswordWorkbookOnlyWithThePassword) {
    Enter(0, 0, u"guarded");
    SetPassword(u"lumo7", u"lumo7");
    SaveAs(u"secret.lu");
    const std::string root = device.dir().string();
    // The extra options go before --open, and stderr is merged into out so the error text can be
    // searched for; the child has 60 seconds to finish.
    auto read = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv{device::SuiteBinDir() + "/sheet-eval", "--device", root, "--formulas"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.insert(argv.end(), {"--open", "\\My Documents\\secret.lu"});
        return device::RunChild(argv, "/dev/null", std::chrono::seconds(60), device::ChildStderr::Output);
    };
    const device::ChildResult none = read({});
    EXPECT_NE(none.status, 0);
    EXPECT_NE(none.out.find("error 45: The password is incorrect."), std::string::npos) << none.out;
    const device::ChildResult wrong = read({"--password", "lumo8"});
    EXPECT_NE(wrong.status, 0);
    EXPECT_NE(wrong.out.find("error 45: The password is incorrect."), std::string::npos) << wrong.out;
    const device::ChildResult right = read({"--password", "lumo7"});
    EXPECT_EQ(right.status, 0) << right.out;
    // On success the child prints one tab-separated line for the one cell: its reference, its kind
    // and its text.
    EXPECT_EQ(right.out, "A1\ttext\tguarded\n");
}

}  // namespace
