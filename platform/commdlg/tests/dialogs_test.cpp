// The real Open, Save As, Page Setup and Print dialogs, driven as a person
// would: the test hooks are taken away so the dialogs (and their message
// boxes) show, and steps run inside their modal loops.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "platform/commdlg/printer.h"
#include "platform/commdlg/res/commdlg_ids.h"
#include "platform/controls/listview.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/commdlg.h"
#include "platform/user/dialog.h"
#include "platform/user/sip.h"

namespace {

// Creates an empty file at path, or truncates an existing one. A failed ASSERT here returns only
// from this helper, not from the test.
void Touch(const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// Reads at most 299 characters plus the terminator, so a longer window text comes back cut off.
std::u16string Text(HWND hwnd) {
    WCHAR buf[300] = {};
    GetWindowTextW(hwnd, buf, 300);
    return buf;
}

class CommonDialogTest : public ::testing::Test {
protected:
    // The real dialogs: without the hooks nothing answers for the person.
    void SetUp() override {
        // Runs before any dialog opens in the test body. Every test step below expects a real
        // modal loop with nothing answering for it.
        user::testhooks::Uninstall();
        // The tests read the English texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033);
    }

    // The dialog on top (the active window) and its parts.
    static HWND Dialog() { return GetActiveWindow(); }
    // Looks the list up on whatever window is active at the moment. It finds the list only while a
    // file dialog, not a message box, is on top.
    static HWND Files() { return GetDlgItem(Dialog(), IDC_FILES); }
    // Collects the text of column 0 for each row in display order. Names longer than 259
    // characters would be cut.
    static std::vector<std::u16string> Listed() {
        std::vector<std::u16string> out;
        HWND list = Files();
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            WCHAR buf[260] = {};
            LVITEMW item{};
            item.iSubItem = 0;
            item.pszText = buf;
            item.cchTextMax = 260;
            SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
            out.push_back(buf);
        }
        return out;
    }
    // Taps the middle of row `i` of the file list.
    void TapRow(int i) {
        // LVM_GETITEMRECT reads the kind of rectangle from left on input, so this asks for the
        // label's rectangle. The call fails, and the ASSERT with it, when row i does not exist.
        RECT r{};
        r.left = LVIR_LABEL;
        ASSERT_TRUE(SendMessageW(Files(), LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)));
        // The centre of the label: a label spanning x 20 to 120 gives x 70. It is then turned into
        // screen coordinates for the injected pen.
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(Files(), &p);
        user::InjectPenDown(p.x, p.y);
        user::InjectPenUp(p.x, p.y);
    }
    // Input for the dialog's own loop (a step runs inside it): queued, not pumped here.
    static void Press(const std::string& key) { display::PressKey(key); }
    static void TypeIn(const std::u16string& text) { display::TypeText(text); }
    // Posted rather than sent, so the command runs in the dialog's loop after the step returns
    // instead of nested inside the step.
    static void Command(int id) { PostMessageW(Dialog(), WM_COMMAND, WPARAM(id), 0); }
    // Focuses the name box and selects all of its text (0 to -1). The typed text then replaces
    // whatever was there, so "book.xls" becomes "q1".
    void TypeName(const std::u16string& text) {
        SetFocus(GetDlgItem(Dialog(), IDC_NAME));
        SendMessageW(GetDlgItem(Dialog(), IDC_NAME), EM_SETSEL, 0, -1);
        TypeIn(text);
    }

    // Declared before t_, so the temporary device is built before the harness and outlives it.
    // WhenIdle queues steps on t_ that run, in order, inside the next dialog's loop.
    device::ScopedTempDevice device_;
    display::TestHarness t_;
};

// ofn.lpstrFile points into this same object's buffer. A copy or move would keep pointing at the
// original's buffer, so each request is used where it was built. Filter index 1 picks the first
// pair, and OFN_EXPLORER is always set.
struct FileRequest {
    WCHAR file[260] = {};
    OPENFILENAMEW ofn{};
    explicit FileRequest(const char16_t* filter, DWORD flags = 0, const char16_t* defExt = nullptr) {
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = filter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 260;
        ofn.lpstrDefExt = defExt;
        ofn.Flags = OFN_EXPLORER | flags;
    }
};

// Two description/pattern pairs. The explicit trailing "\0" plus the literal's own terminator make
// the double NUL that ends the list.
constexpr char16_t kLumoFilter[] = u"Lumo Workbook (*.lu)\0*.lu\0Excel (*.xls)\0*.xls\0";

TEST_F(CommonDialogTest, SaveAsIntoANewFolderAndConfirmingTheOverwrite) {
    FileRequest first(kLumoFilter, OFN_OVERWRITEPROMPT, u"lu");
    t_.WhenIdle([&] { Command(IDC_NEWFOLDER); });  // a new folder, its name being edited
    t_.WhenIdle([&] {
        // A non-null edit control means the new folder's name is being edited in place, so the
        // typed text renames it.
        EXPECT_TRUE(SendMessageW(Files(), LVM_GETEDITCONTROL, 0, 0));
        TypeIn(u"Reports");
        Press("Enter");
    });
    t_.WhenIdle([&] {
        std::vector<std::u16string> listed = Listed();
        ASSERT_EQ(listed, (std::vector<std::u16string>{u"Reports"}));
        TapRow(0);  // a tap opens the folder
    });
    t_.WhenIdle([&] {
        EXPECT_EQ(Text(GetDlgItem(Dialog(), IDC_FOLDER)), u"\\My Documents\\Reports \u25BE");
        TypeName(u"q1");
        Press("Enter");
    });
    // The steps queued above run inside this call's modal loop. It returns only after the last
    // Enter chooses the name.
    ASSERT_TRUE(GetSaveFileNameW(&first.ofn));
    EXPECT_EQ(std::u16string(first.file), u"\\My Documents\\Reports\\q1.lu");
    // The offset of "q1.lu" in "\My Documents\Reports\q1.lu": 1 + 12 + 1 + 7 + 1 = 22. The default
    // extension "lu" was added to the typed "q1".
    EXPECT_EQ(first.ofn.nFileOffset, 22);
    EXPECT_EQ(first.ofn.nFilterIndex, 1u);
    // The file now exists, so typing the same name in the next dialog brings up the overwrite
    // prompt.
    Touch(first.file);

    // The same name again: the prompt, answered No, keeps the dialog; Yes chooses.
    FileRequest again(kLumoFilter, OFN_OVERWRITEPROMPT, u"lu");
    again.ofn.lpstrInitialDir = u"\\My Documents\\Reports";
    HWND dialog = nullptr;
    t_.WhenIdle([&] {
        dialog = Dialog();
        TypeName(u"q1");
        Press("Enter");
    });
    t_.WhenIdle([&] {
        EXPECT_NE(Dialog(), dialog);  // the prompt is up
        Press("Escape");              // No
    });
    // Back in the same dialog after No, Enter on the name again raises the prompt a second time.
    // Enter there takes the default answer.
    t_.WhenIdle([&] {
        EXPECT_EQ(Dialog(), dialog);
        Press("Enter");
    });
    t_.WhenIdle([&] { Press("Enter"); });  // Yes
    ASSERT_TRUE(GetSaveFileNameW(&again.ofn));
    EXPECT_EQ(std::u16string(again.file), u"\\My Documents\\Reports\\q1.lu");
    // Every queued step was used, so none is left over to run inside a later dialog.
    EXPECT_EQ(t_.IdleStepsLeft(), 0u);
}

TEST_F(CommonDialogTest, OpenListsOnlyTheFiltersFiles) {
    CreateDirectoryW(u"\\My Documents\\Sub", nullptr);
    for (auto name : {u"a.lu", u"b.xls", u"c.txt", u"D.LU"}) Touch(std::u16string(u"\\My Documents\\") + name);
    FileRequest open(kLumoFilter, OFN_FILEMUSTEXIST);
    t_.WhenIdle([&] {
        // Folders first, then only *.lu files, with "D.LU" matching regardless of case. b.xls and
        // c.txt are hidden.
        EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Sub", u"a.lu", u"D.LU"}));
        TypeName(u"*.txt");  // a typed pattern lists by itself
        Press("Enter");
    });
    t_.WhenIdle([&] {
        EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Sub", u"c.txt"}));
        // Row 0 is the folder "Sub", so row 1 is c.txt.
        TapRow(1);  // a tap on a file takes its name
    });
    t_.WhenIdle([&] {
        EXPECT_EQ(Text(GetDlgItem(Dialog(), IDC_NAME)), u"c.txt");
        Press("Escape");
    });
    // Escape cancels. A cancel returns FALSE with extended error 0, which tells it apart from a
    // failure.
    EXPECT_FALSE(GetOpenFileNameW(&open.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    FileRequest excel(kLumoFilter, OFN_FILEMUSTEXIST);
    // Selects the second pair, *.xls, so the list starts with that filter and the index comes back
    // unchanged.
    excel.ofn.nFilterIndex = 2;
    t_.WhenIdle([&] {
        EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Sub", u"b.xls"}));
        TapRow(1);
        Press("Enter");
    });
    ASSERT_TRUE(GetOpenFileNameW(&excel.ofn));
    EXPECT_EQ(std::u16string(excel.file), u"\\My Documents\\b.xls");
    EXPECT_EQ(excel.ofn.nFilterIndex, 2u);
}

// A name longer than its drop button keeps its start and the arrow; its end
// gives way to an ellipsis. A short one shows whole.
TEST_F(CommonDialogTest, ALongFolderOrFilterNameKeepsItsStartAndArrow) {
    const std::u16string folder = u"\\My Documents\\Quarterly reports of the northern region";
    CreateDirectoryW(folder.c_str(), nullptr);
    FileRequest open(u"All pictures of every kind (*.bmp;*.jpg;*.gif;*.png)\0*.bmp;*.jpg\0", OFN_FILEMUSTEXIST);
    std::u16string initial = folder + u"\\x";
    // Starts the dialog with a path whose folder part is the long folder. The zero-filled buffer
    // supplies the terminator that std::copy does not write.
    std::copy(initial.begin(), initial.end(), open.file);
    t_.WhenIdle([&] {
        for (int id : {IDC_FOLDER, IDC_TYPE}) {
            HWND button = GetDlgItem(Dialog(), id);
            const std::u16string shown = Text(button);
            ASSERT_GE(shown.size(), 8u);
            // The last three characters must be the ellipsis, a space and the arrow, and the first
            // five the start of the name.
            EXPECT_EQ(shown.substr(shown.size() - 3), u"\u2026 \u25BE") << id;
            EXPECT_EQ(shown.substr(0, 5), id == IDC_TYPE ? u"All p" : u"\\My D") << id;
            // Measures the shown text in the dialog's own font and requires it to fit in the
            // button's client width.
            HDC dc = GetDC(button);
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Dialog(), WM_GETFONT, 0, 0)));
            SIZE size{};
            GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &size);
            ReleaseDC(button, dc);
            RECT r{};
            GetClientRect(button, &r);
            EXPECT_LE(size.cx, r.right) << id;
        }
        Press("Escape");
    });
    EXPECT_FALSE(GetOpenFileNameW(&open.ofn));
}

TEST_F(CommonDialogTest, APathOutsideTheDeviceCannotBeReached) {
    FileRequest open(kLumoFilter);
    HWND dialog = nullptr;
    // typed is captured by value because the step runs after refuse has returned and its argument
    // is gone. Each call queues two steps: type and press Enter, then expect and dismiss the
    // message box.
    auto refuse = [&](const std::u16string& typed) {
        t_.WhenIdle([&, typed] {
            dialog = Dialog();
            TypeName(typed);
            Press("Enter");
        });
        t_.WhenIdle([&] {
            EXPECT_NE(Dialog(), dialog);  // the message box
            Press("Enter");
        });
    };
    refuse(u"..\\..\\..\\etc\\passwd");
    refuse(u"\\..\\outside.lu");
    refuse(u"/../../x.lu");
    t_.WhenIdle([&] {
        EXPECT_EQ(Dialog(), dialog);  // still open, in its folder
        EXPECT_EQ(Text(GetDlgItem(Dialog(), IDC_FOLDER)), u"\\My Documents \u25BE");
        // Going up from My Documents reaches the root.
        Command(IDC_UP);
    });
    t_.WhenIdle([&] {
        // At the root the way up is closed.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Dialog(), IDC_UP)));
        Press("Escape");
    });
    EXPECT_FALSE(GetOpenFileNameW(&open.ofn));
    // A cancelled dialog leaves the empty buffer untouched.
    EXPECT_EQ(open.file[0], 0);
    EXPECT_EQ(t_.IdleStepsLeft(), 0u);
}

TEST_F(CommonDialogTest, PageSetupKeepsTheMarginsUnitAndGivesThePrinter) {
    PAGESETUPDLGW psd{};
    psd.lStructSize = sizeof psd;
    psd.Flags = PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
    // In thousandths of an inch these are 0.50, 0.75, 1.00 and 1.25 inches: left, top, right,
    // bottom.
    psd.rtMargin = RECT{500, 750, 1000, 1250};
    t_.WhenIdle([&] {
        EXPECT_EQ(Text(GetDlgItem(Dialog(), IDC_LEFT)), u"0.50");
        EXPECT_EQ(Text(GetDlgItem(Dialog(), IDC_TOP)), u"0.75");
        EXPECT_EQ(Text(GetDlgItem(Dialog(), IDC_MARGIN_GROUP)), u"Margins (inches)");
        // "1.625" inches comes back as 1625 thousandths. The margins left unedited keep their
        // values.
        SetDlgItemTextW(Dialog(), IDC_LEFT, u"1.625");
        CheckRadioButton(Dialog(), IDC_PORTRAIT, IDC_LANDSCAPE, IDC_LANDSCAPE);
        Press("Enter");
    });
    ASSERT_TRUE(PageSetupDlgW(&psd));
    EXPECT_EQ(psd.rtMargin.left, 1625);
    EXPECT_EQ(psd.rtMargin.bottom, 1250);
    EXPECT_TRUE(psd.Flags & PSD_INTHOUSANDTHSOFINCHES);
    EXPECT_EQ(psd.ptPaperSize.x, 11693);  // A4 turned
    EXPECT_EQ(psd.ptPaperSize.y, 8268);
    auto setup = commdlg::ReadDevMode(psd.hDevMode);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->orientation, DMORIENT_LANDSCAPE);
    // The dialog allocates both hDevMode and hDevNames. The caller frees them with LocalFree at
    // the end of the test.
    EXPECT_EQ(commdlg::ReadDevNamesOutput(psd.hDevNames), std::u16string(commdlg::kPrinterPort));

    // Hundredths of millimetres; margins that leave no paper keep the dialog.
    psd.Flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
    // In hundredths of a millimetre: 2540 is 25.4 mm and 1905 is 19.05 mm.
    psd.rtMargin = RECT{2540, 1905, 2000, 2000};
    HWND dialog = nullptr;
    t_.WhenIdle([&] {
        dialog = Dialog();
        EXPECT_EQ(Text(GetDlgItem(Dialog(), IDC_LEFT)), u"25.4");
        EXPECT_EQ(Text(GetDlgItem(Dialog(), IDC_TOP)), u"19.05");
        // The turned A4 from before is 297 mm wide.
        SetDlgItemTextW(Dialog(), IDC_RIGHT, u"280");
        Press("Enter");
    });
    t_.WhenIdle([&] {
        EXPECT_NE(Dialog(), dialog);
        Press("Enter");
    });
    t_.WhenIdle([&] {
        // After the message box, focus returns to the field that was refused.
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_RIGHT));
        SetDlgItemTextW(dialog, IDC_RIGHT, u"abc");
        // "abc" is not a number, so another message box comes up, and the next step dismisses it.
        Press("Enter");
    });
    t_.WhenIdle([&] { Press("Enter"); });
    t_.WhenIdle([&] {
        // A comma is taken as the decimal point: 12.5 mm gives 1250 hundredths.
        SetDlgItemTextW(dialog, IDC_RIGHT, u"12,5");
        Press("Enter");
    });
    ASSERT_TRUE(PageSetupDlgW(&psd));
    EXPECT_EQ(psd.rtMargin.right, 1250);
    EXPECT_TRUE(psd.Flags & PSD_INHUNDREDTHSOFMILLIMETERS);
    EXPECT_EQ(psd.ptPaperSize.x, 29700);
    LocalFree(psd.hDevMode);
    LocalFree(psd.hDevNames);
    EXPECT_EQ(t_.IdleStepsLeft(), 0u);
}

// On a Russian device the dialogs speak Russian; their pictures are kept
// beside the build's binaries (platform/commdlg/screens) for a person to look at.
TEST_F(CommonDialogTest, TheDialogsSpeakTheInterfacesLanguage) {
    // 1049 selects Russian for the dialogs opened below. SetUp had written 1033.
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049), ERROR_SUCCESS);
    const std::filesystem::path shots =
        std::filesystem::path(device::SuiteBinDir()) / ".." / "platform/commdlg/screens";
    std::filesystem::create_directories(shots);
    std::u16string captions[3];
    PAGESETUPDLGW psd{};
    psd.lStructSize = sizeof psd;
    t_.WhenIdle([&] {
        captions[0] = Text(Dialog());
        t_.Screenshot((shots / "pagesetup-1049.png").string());
        Press("Escape");
    });
    // The return values are not checked. Only the captions, read inside each loop, are compared
    // once all three dialogs have closed.
    PageSetupDlgW(&psd);
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.nMinPage = 1;
    pd.nMaxPage = 9;
    t_.WhenIdle([&] {
        captions[1] = Text(Dialog());
        t_.Screenshot((shots / "print-1049.png").string());
        Press("Escape");
    });
    PrintDlgW(&pd);
    WCHAR path[MAX_PATH] = u"book.xls";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    t_.WhenIdle([&] {
        captions[2] = Text(Dialog());
        t_.Screenshot((shots / "saveas-1049.png").string());
        Press("Escape");
    });
    GetSaveFileNameW(&ofn);
    EXPECT_EQ(captions[0], u"Параметры страницы");
    EXPECT_EQ(captions[1], u"Печать");
    EXPECT_EQ(captions[2], u"Сохранить как");
}

TEST_F(CommonDialogTest, PrintChoosesPagesAndCopiesAndGivesAPrinterContext) {
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDC;
    pd.nMinPage = 1;
    pd.nMaxPage = 9;
    pd.nCopies = 1;
    HWND dialog = nullptr;
    t_.WhenIdle([&] {
        dialog = Dialog();
        // Choosing Pages makes the dialog read the From and To fields and set PD_PAGENUMS.
        CheckRadioButton(dialog, IDC_ALL, IDC_PAGES, IDC_PAGES);
        SetDlgItemTextW(dialog, IDC_FROM, u"3");
        SetDlgItemTextW(dialog, IDC_TO, u"12");  // past the last page
        SetDlgItemTextW(dialog, IDC_COPIES, u"2");
        Press("Enter");
    });
    t_.WhenIdle([&] {
        // Page 12 is past nMaxPage 9, so a message box keeps the dialog open.
        EXPECT_NE(Dialog(), dialog);
        Press("Enter");
    });
    t_.WhenIdle([&] {
        SetDlgItemTextW(dialog, IDC_TO, u"4");
        Press("Enter");
    });
    ASSERT_TRUE(PrintDlgW(&pd));
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    EXPECT_EQ(pd.nFromPage, 3);
    EXPECT_EQ(pd.nToPage, 4);
    EXPECT_EQ(pd.nCopies, 2);
    // PD_RETURNDC asked for a printer context, which the test deletes itself.
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, TECHNOLOGY), DT_RASPRINTER);
    DeleteDC(pd.hDC);
    LocalFree(pd.hDevMode);
    LocalFree(pd.hDevNames);
}

TEST_F(CommonDialogTest, TheDialogsMakeRoomForTheInputPanelAndTakeItBack) {
    // The taskbar's input-panel button, as a person taps it.
    auto tapPanelButton = [] {
        user::InjectPenDown(180, 307);
        user::InjectPenUp(180, 307);
    };
    auto bottomOf = [](HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return int(r.bottom);
    };
    SIPINFO sip{};
    sip.cbSize = sizeof sip;
    ASSERT_TRUE(SipGetInfo(&sip));
    // With the panel hidden, the dialog's bottom should match workBottom. With the panel shown, it
    // should rise to panelTop.
    const int panelTop = sip.rcSipRect.top, workBottom = sip.rcSipRect.bottom;
    struct Case {
        const char* name;
        int lowest;  // the control that must stay above the panel
        // A plain function pointer, which is why the lambdas below capture nothing and build their
        // requests themselves.
        BOOL (*run)();
    };
    const Case cases[] = {
        {"Save As", IDC_NAME,
         [] {
             FileRequest r(kLumoFilter);
             return GetSaveFileNameW(&r.ofn);
         }},
        {"Print", IDC_COPIES,
         [] {
             PRINTDLGW pd{};
             pd.lStructSize = sizeof pd;
             pd.nMinPage = pd.nFromPage = 1;
             pd.nMaxPage = pd.nToPage = 9;
             pd.nCopies = 1;
             return PrintDlgW(&pd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The steps capture c by reference. Each run consumes its three steps before the next pass
        // through the loop queues more.
        t_.WhenIdle([&] {
            EXPECT_EQ(bottomOf(Dialog()), workBottom);
            tapPanelButton();
        });
        t_.WhenIdle([&] {
            SipGetInfo(&sip);
            EXPECT_TRUE(sip.fdwFlags & SIPF_ON);
            EXPECT_EQ(bottomOf(Dialog()), panelTop);
            EXPECT_LE(bottomOf(GetDlgItem(Dialog(), c.lowest)), panelTop);
            tapPanelButton();
        });
        t_.WhenIdle([&] {
            SipGetInfo(&sip);
            EXPECT_FALSE(sip.fdwFlags & SIPF_ON);
            EXPECT_EQ(bottomOf(Dialog()), workBottom);
            Press("Escape");
        });
        // Escape cancels, so each dialog returns FALSE.
        EXPECT_FALSE(c.run());
        EXPECT_EQ(t_.IdleStepsLeft(), 0u);
    }
}

}  // namespace
