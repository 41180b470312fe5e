// Programming mode: runs and their output, a tap that stops an endless run,
// the memory keys, Save and the subfunction dialogs with their files.
#include <filesystem>
#include <fstream>

#include "calculator/dialogs/load_subfunction_dlg.h"
#include "calculator/dialogs/make_subfunction_dlg.h"
#include "calculator/tests/numora_fixture.h"
#include "calculator/data/subfunction_store.h"
#include "calculator/view/modes/programming_mode.h"
#include "platform/kernel/paths.h"
#include "calculator/engine/subfunction.h"
#include "platform/user/sip.h"
#include "platform/user/testhooks.h"

namespace numora_test {
namespace {

namespace fs = std::filesystem;

// This is the host-side path of the data folder on the temporary device.
fs::path Folder() { return device::HostPath(u"\\Program Files\\Numora"); }

std::string FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each ASCII byte is followed by a zero byte, which gives UTF-16LE with no byte-order mark. Only
// ASCII input converts correctly.
std::string Utf16Le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

// Creates the folder first, because a fresh device does not have it.
void PutFile(const std::string& name, const std::string& ascii) {
    fs::create_directories(Folder());
    std::ofstream(Folder() / name, std::ios::binary) << Utf16Le(ascii);
}

class ProgrammingTest : public NumoraTest {
protected:
    void Enter() {
        Start();
        Command(ID_MODE_PROGRAMMING);
        view->m_entry.SetFocus();
        t.PumpUntilIdle();
    }
    // The caret goes to the end, so keys tapped afterwards append to the program.
    void Program(const std::u16string& text) {
        view->m_entry.SetWindowText(text.c_str());
        CaretToEnd(view->m_entry);
    }
    // Programming mode lists the saved subfunctions in the category combo box.
    std::vector<std::string> Listed() const {
        std::vector<std::string> out;
        for (int i = 0; i < view->m_categoryCombo.GetCount(); ++i) {
            CString s;
            view->m_categoryCombo.GetLBText(i, s);
            out.push_back(Utf16ToUtf8(std::u16string(s.GetString(), size_t(s.GetLength()))));
        }
        return out;
    }
    // Runs a modal dialog, with `steps` done while it is open.
    template <class Dialog>
    void RunDialog(UINT command, std::vector<std::function<void()>> steps) {
        // The steps are queued for idle time before the command opens the modal dialog. Its
        // message loop then runs them while the dialog is open.
        for (auto& s : steps) t.WhenIdle(s);
        Command(command);
    }
};

// A run appends each printed value with six decimals.
TEST_F(ProgrammingTest, RunAppendsTheOutputAndErrorsKeepTheProgram) {
    Enter();
    Program(u"print 3\r\nprint 4");
    TapLabel(u"Enter");
    EXPECT_EQ(Entry(), "print 3\r\nprint 4\r\n3.000000\r\n4.000000\r\n");
    Program(u"print 1/0");
    TapLabel(u"Enter");
    // A failed run leaves the program unchanged and puts the error on the status line.
    EXPECT_EQ(Entry(), "print 1/0");
    EXPECT_EQ(TextOf(view->m_status), "Can't Divide with zero");
}

// A run keeps its newest output as a terminal does: the entry ends with the
// last lines printed, whole, and stays within its bound.
TEST_F(ProgrammingTest, LongOutputKeepsItsNewestLines) {
    Enter();
    const std::u16string program = u"for i = 1 to 9000\r\nprint i\r\nnext";
    Program(program);
    TapLabel(u"Enter");
    const std::string entry = Entry();
    // Two characters are added for the CRLF after the program. The program is ASCII, so its UTF-16
    // length equals its UTF-8 length.
    ASSERT_EQ(entry.substr(0, program.size() + 2), U8(program) + "\r\n");
    const std::string output = entry.substr(program.size() + 2);
    EXPECT_LE(output.size(), 30000u);
    EXPECT_GE(output.size(), 20000u);
    EXPECT_EQ(output.substr(output.size() - 13), "9000.000000\r\n");
    // If the output begins with a whole line such as "8123.000000\r\n", both searches return 4. A
    // cut first line would start elsewhere.
    EXPECT_EQ(output.find_first_not_of("0123456789"), output.find(".000000\r\n"));  // a whole first line
}

TEST_F(ProgrammingTest, HardwareEnterIsANewLine) {
    Enter();
    t.Type(u"print 1");
    // The keyboard's Enter inserts a line break, while the keypad's Enter runs the program.
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(Entry(), "print 1\r\n");
}

TEST_F(ProgrammingTest, ATapStopsAnEndlessRunAndExitStillSaves) {
    Enter();
    Program(u"10 goto 10");
    const POINT enter = KeyPoint(3);
    const POINT stop = KeyPoint(15);
    // The second tap waits in the queue while the first one's run polls.
    user::InjectPenDown(enter.x, enter.y);
    user::InjectPenUp(enter.x, enter.y);
    user::InjectPenDown(stop.x, stop.y);
    user::InjectPenUp(stop.x, stop.y);
    t.PumpUntilIdle();
    EXPECT_EQ(Entry(), "10 goto 10");
    EXPECT_EQ(TextOf(view->m_status), "Program stopped");
    // After the stopped run the commands still work, and exit writes the settings.
    Command(ID_FIGURES_5);
    Command(ID_APP_EXIT);
    EXPECT_EQ(U8(Setting(u"RegPoint").value_or(u"")), "5");
    EXPECT_EQ(U8(Setting(u"RegFramNum").value_or(u"")), "1103");
}

TEST_F(ProgrammingTest, MemoryKeysKeepTheSelection) {
    Enter();
    Program(u"x = 12.5");
    // Characters 4 to 8 of "x = 12.5" are "12.5", the text that sto1 stores.
    view->m_entry.SetSel(4, 8);
    TapLabel(u"sto1");
    EXPECT_EQ(TextOf(view->m_status), "'12.5'is stored at sto1 Button");
    CaretToEnd(view->m_entry);
    TapLabel(u"load1");
    EXPECT_EQ(Entry(), "x = 12.512.5");
    // Nothing was stored in sto2, so load2 leaves the entry as it is.
    TapLabel(u"load2");
    EXPECT_EQ(Entry(), "x = 12.512.5");
}

TEST_F(ProgrammingTest, MakeSaveListAndChoose) {
    Enter();
    Program(u"print pi*r*r");
    RunDialog<CMakeSubFunctionDlg>(ID_SUB_MAKE, {[&] {
                                       SIPINFO info{};
                                       info.cbSize = sizeof info;
                                       SipGetInfo(&info);
                                       // The input panel is open while the make dialog is shown.
                                       EXPECT_TRUE(info.fdwFlags & SIPF_ON);
                                       HWND dlg = GetActiveWindow();
                                       SetDlgItemTextW(dlg, IDC_SUB_NAME, u"area(r)");
                                       SetDlgItemTextW(dlg, IDC_SUB_COMMENT, u"circle");
                                       t.Key("Enter");
                                   }});
    EXPECT_EQ(FileBytes(Folder() / "area(r).txt"), Utf16Le("/*circle*/\r\nprint pi*r*r"));
    EXPECT_EQ(Listed(), std::vector<std::string>{"area(r)"});
    Program(u"print 2*pi*r");
    Command(ID_SUB_SAVE);
    // Save rewrites the current subfunction's file: it keeps the comment and replaces the body.
    EXPECT_EQ(FileBytes(Folder() / "area(r).txt"), Utf16Le("/*circle*/\r\nprint 2*pi*r"));

    Program(u"");
    t.Type(u"x = ");
    t.PumpUntilIdle();
    view->m_categoryCombo.SetCurSel(0);
    // The message is sent as the combo box would send it after a selection.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CATEGORY, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(view->m_categoryCombo.m_hWnd));
    t.PumpUntilIdle();
    EXPECT_EQ(Entry(), "x = area(r)");
    int start = 0, end = 0;
    view->m_entry.GetSel(start, end);
    // Choosing a subfunction inserts its name at the caret and selects the parameter: in "x =
    // area(r)" characters 9 to 10 are "r".
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 10);

    Program(u"x = area(2)\r\nprint x\r\n");
    TapLabel(u"Enter");
    // area(2) is pi*2*2 = 12.566371.
    EXPECT_NE(Entry().find("12.566371"), std::string::npos) << Entry();
}

TEST_F(ProgrammingTest, SaveWithoutANameAndRefusedNames) {
    Enter();
    Command(ID_SUB_SAVE);
    EXPECT_EQ(TextOf(view->m_status), "Input the SubFunction Name");
    // Names with path separators, a drive colon, "<", a control character, "*" or ".." are all
    // refused with the same status text.
    for (const char16_t* name : {u"..\\x", u"a\\b", u"c:x", u"a<b", u"x\x01", u"*", u".."}) {
        ModeAs<ProgrammingMode>()->SaveSubFunction(name, u"c");
        EXPECT_EQ(TextOf(view->m_status), "Can't Open File") << U8(name);
    }
    // Nothing was written into the folder or above it, so any entry found must be a directory.
    for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_TRUE(entry.is_directory()) << entry.path();  // only the data folder
    EXPECT_FALSE(fs::exists(device::HostPath(u"\\Program Files\\x.txt")));
    // An empty comment does not stop a save.
    ModeAs<ProgrammingMode>()->SaveSubFunction(u"dist(x,y)", u"");
    EXPECT_TRUE(fs::exists(Folder() / "dist(x,y).txt"));
}

TEST_F(ProgrammingTest, LoadShowsCommentsInsertsBodiesAndDeletes) {
    // These files cover three cases: a comment, a dot inside the name, and no comment.
    PutFile("circle(r).txt", "/*round*/\r\nprint r");
    PutFile("v1.5(x).txt", "/*version*/\r\nprint x");
    PutFile("plain.txt", "print 7");
    Enter();
    Program(u"");
    CLoadSubFunctionDlg* shown = nullptr;
    // The lambda finds the index of the named entry in the dialog's list, selects it and sends the
    // list's change notification. Nothing happens when the name is not found.
    auto select = [&](const char* name) {
        CWnd* dlg = CWnd::FromHandle(GetActiveWindow());
        shown = static_cast<CLoadSubFunctionDlg*>(dlg);
        const auto& entries = shown->Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (U8(entries[i].name) == name) {
                ::SendDlgItemMessageW(dlg->m_hWnd, IDC_SUB_LIST, LB_SETCURSEL, i, 0);
                dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SUB_LIST, LBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(::GetDlgItem(dlg->m_hWnd, IDC_SUB_LIST)));
            }
        t.PumpUntilIdle();
    };
    RunDialog<CLoadSubFunctionDlg>(ID_SUB_LOAD, {[&] {
                                       select("circle(r)");
                                       CString comment;
                                       shown->GetDlgItemText(IDC_SUB_NAME, comment);
                                       EXPECT_EQ(U8(std::u16string(comment.GetString())), "round");
                                       // The entry for v1.5(x).txt is listed under the name v1, so
                                       // it is selected by that name.
                                       select("v1");
                                       shown->SendMessage(WM_COMMAND, IDC_SUB_DELETE);  // deletes v1.5(x).txt
                                       t.PumpUntilIdle();
                                       select("plain");
                                       shown->SendMessage(WM_COMMAND, IDOK);
                                   }});
    EXPECT_FALSE(fs::exists(Folder() / "v1.5(x).txt"));
    // A file without a comment is inserted whole.
    EXPECT_EQ(Entry(), "print 7");  // no "*/": the whole text
    Program(u"");
    RunDialog<CLoadSubFunctionDlg>(ID_SUB_LOAD, {[&] {
                                       select("circle(r)");
                                       // The OK is sent only if an active window exists.
                                       GetActiveWindow() && ::SendMessageW(GetActiveWindow(), WM_COMMAND, IDOK, 0);
                                   }});
    EXPECT_EQ(Entry(), "print r");
}

TEST_F(ProgrammingTest, LoadOnAnEmptyListCannotOpen) {
    Enter();
    // Pressing OK with nothing to choose puts the open-failure text on the status line.
    RunDialog<CLoadSubFunctionDlg>(ID_SUB_LOAD, {[&] { ::SendMessageW(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
    EXPECT_EQ(TextOf(view->m_status), "Can't Open File");
}

// The engine reports a subfunction that cannot be loaded through the
// program, which shows it in a message box.
TEST_F(ProgrammingTest, SubfunctionFailuresReachAMessageBox) {
    // The reporter is cleared before Start, so a non-null reporter afterwards must have been
    // installed by the start.
    CSubFunctionCall::SetFailureReporter(nullptr);
    Start();
    const CSubFunctionCall::ReportFn report = CSubFunctionCall::FailureReporter();
    ASSERT_NE(report, nullptr);
    // The test hooks record the text of each message box instead of showing it.
    user::testhooks::Install();
    report(u"Memory allocation failure!");
    EXPECT_EQ(user::testhooks::CallTexts("messagebox"), std::vector<std::u16string>{u"Memory allocation failure!"});
    user::testhooks::Uninstall();
}

TEST_F(ProgrammingTest, SubfunctionCommandsOnlyInProgramming) {
    Start();
    class Probe : public CCmdUI {
    public:
        // The probe starts enabled, so a false value shows that the update handler turned the
        // command off.
        void Enable(BOOL on) override { enabled = on; }
        bool enabled = true;
    } probe;
    probe.m_nID = ID_SUB_MAKE;
    // The update message is sent straight to the frame, the way its menu would be updated.
    Frame()->OnCmdMsg(ID_SUB_MAKE, CN_UPDATE_COMMAND_UI, &probe, nullptr);
    EXPECT_FALSE(probe.enabled);
    Command(ID_MODE_PROGRAMMING);
    Frame()->OnCmdMsg(ID_SUB_MAKE, CN_UPDATE_COMMAND_UI, &probe, nullptr);
    EXPECT_TRUE(probe.enabled);
}

}  // namespace
}  // namespace numora_test
