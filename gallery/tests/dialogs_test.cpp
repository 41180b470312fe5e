// The gallery's dialogs run from their commands as a person would: Options
// (pages, the delay's range, what OK stores and in which order, Cancel
// storing nothing), Pen Tools, note information and the About box; and the
// Hangul of the Options and note dialogs drawn from faces that have it.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "gallery/res/ids.h"
#include "gallery/tests/gallery_fixture.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/tabctrl.h"
#include "platform/display/script.h"
#include "platform/gdi/fonts.h"
#include "platform/kernel/registry.h"
#include "platform/user/sip.h"

namespace gallery_test {
namespace {

// Runs the gallery's dialogs through their menu commands and checks what each one shows and
// stores. The helpers act on whatever window is active, which is the open modal dialog. `Run`
// queues steps that the harness runs when things go idle. These steps therefore run inside the
// dialog's own modal loop, after the command has opened it and before the command returns. A step
// that closes the dialog with OK or Cancel lets the command return. The registry write hook
// records which settings are written and in what order. The last test needs no program: it checks
// that the Hangul interface texts have glyphs in the font.
HWND Dialog() { return GetActiveWindow(); }
HWND Item(int id) { return GetDlgItem(Dialog(), id); }
bool Checked(int id) { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// This only sends the BN_CLICKED notification that the dialog's handler reacts to. It does not
// change the button's check state, so the tests set radio and check states themselves with
// BM_SETCHECK.
void Click(int id) { SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(Item(id))); }
int Selected(int id) { return int(SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }
void Select(int id, int index) { SendMessageW(Item(id), CB_SETCURSEL, WPARAM(index), 0); }
void SetText(int id, const char16_t* text) { SetWindowTextW(Item(id), text); }
void Ok() { SendMessageW(Dialog(), WM_COMMAND, IDOK, 0); }
void Cancel() { SendMessageW(Dialog(), WM_COMMAND, IDCANCEL, 0); }

class DialogsTest : public GalleryTest {
protected:
    // Runs `command` with the steps done in the dialog's own loop.
    void Run(UINT command, std::initializer_list<std::function<void()>> steps) {
        // Each step is taken from the queue at the next idle point. The first step therefore runs
        // once the dialog's loop is waiting, and each later step runs at a later idle point. Those
        // later steps may come after the dialog has closed.
        for (const auto& step : steps) t.WhenIdle(step);
        Frame()->SendMessage(WM_COMMAND, command);
        t.PumpUntilIdle();
        // If a step is left over, the dialog closed sooner than the steps expected, or it never
        // opened.
        EXPECT_EQ(t.IdleStepsLeft(), 0u);
    }
    std::optional<DWORD> View(const char16_t* name) {
        return registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), name);
    }
};

TEST_F(DialogsTest, OptionsShowTheStoredStartAndStoreTheChoiceOnOk) {
    // A stored STARTVIEW of 2 should show the third start choice checked. A stored SLIDEEFFECT of
    // 3 should select the effect combo's entry at index 3.
    registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"STARTVIEW", 2);
    registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SLIDEEFFECT", 3);
    Start();
    std::vector<std::u16string> written;
    // The hook sees every value name in write order. The values still reach the registry, as the
    // reads after Run show.
    registry::SetValueWriteHook([&](std::u16string_view name) {
        written.emplace_back(name);
        return LONG(ERROR_SUCCESS);
    });
    bool third = false, first = false;
    int effect = -1;
    Run(ID_OPTIONS, {[&] {
            third = Checked(IDC_START_FILE);
            first = Checked(IDC_START_NOTHING);
            effect = Selected(IDC_SLIDE_EFFECT);
            Click(IDC_START_NOTHING);
            SendMessageW(Item(IDC_START_NOTHING), BM_SETCHECK, BST_CHECKED, 0);
            SendMessageW(Item(IDC_START_FILE), BM_SETCHECK, BST_UNCHECKED, 0);
            // 1034 is the first hot-key combo. Index 5 should be stored as HOTKEY1 = 5. With
            // USEHOTKEY checked, this is the only hot key that gets registered.
            Select(1034, 5);
            SendMessageW(Item(IDC_USE_HOTKEY), BM_SETCHECK, BST_CHECKED, 0);
            Ok();
        }});
    // The hook is cleared before `written` goes out of scope, because the hook captured it by
    // reference.
    registry::SetValueWriteHook({});
    EXPECT_TRUE(third);
    EXPECT_FALSE(first);
    EXPECT_EQ(effect, 3);
    EXPECT_EQ(written, (std::vector<std::u16string>{u"STARTVIEW", u"AUTOFIT", u"SHOWNAME", u"OPENFILE", u"SLIDEDELAY",
                                                    u"SLIDEEFFECT", u"HOTKEY1", u"HOTKEY2", u"HOTKEY3", u"HOTKEY4",
                                                    u"USEHOTKEY"}));
    EXPECT_EQ(View(u"STARTVIEW"), 0u);
    EXPECT_EQ(View(u"HOTKEY1"), 5u);
    // The delay was not touched, so its default of 3000 is written back unchanged.
    EXPECT_EQ(View(u"SLIDEDELAY"), 3000u);
    EXPECT_EQ(Frame()->m_settings.registered, (std::array<bool, 4>{true, false, false, false}));
}

TEST_F(DialogsTest, OptionsCancelledWriteNothing) {
    Start();
    int writes = 0;
    registry::SetValueWriteHook([&](std::u16string_view) {
        ++writes;
        return LONG(ERROR_SUCCESS);
    });
    Run(ID_OPTIONS, {[] {
            SetText(IDC_SLIDE_DELAY, u"5000");
            Cancel();
        }});
    registry::SetValueWriteHook({});
    EXPECT_EQ(writes, 0);
    // Cancel leaves the typed 5000 in the edit box only. The frame keeps its default delay.
    EXPECT_EQ(Frame()->m_settings.slideDelay, 3000);
}

TEST_F(DialogsTest, TheDelayIsTakenOnlyWithinItsRange) {
    Start();
    const struct {
        const char16_t* typed;
        int value;
        bool taken;
    } cases[] = {{u"1499", 1499, false}, {u"20001", 20001, false}, {u"1500", 1500, true}, {u"20000", 20000, true}};
    for (const auto& c : cases) {
        bool stayed = false, focused = false, shown = false;
        // Counting the boxes before each case lets every rejected case check for exactly one new
        // message box.
        size_t boxes = CallsOf("messagebox").size();
        auto type = [&] {
            SetText(IDC_SLIDE_DELAY, c.typed);
            Ok();
        };
        auto look = [&] {
            stayed = IsWindow(Item(IDC_SLIDE_DELAY));
            if (!stayed) return;
            focused = GetFocus() == Item(IDC_SLIDE_DELAY);
            shown = IsWindowVisible(Item(IDC_SLIDE_DELAY)) && !IsWindowVisible(Item(IDC_SHOW_NAME));
            Cancel();
        };
        // An accepted delay closes the dialog on OK. A queued `look` step would then be left over
        // and fail the check in Run, so it is queued only for rejected delays.
        if (c.taken) Run(ID_OPTIONS, {type});
        else Run(ID_OPTIONS, {type, look});
        if (c.taken) {
            EXPECT_EQ(Frame()->m_settings.slideDelay, c.value);
        }
        EXPECT_EQ(stayed, !c.taken);
        if (!c.taken) {
            EXPECT_TRUE(focused);
            EXPECT_TRUE(shown);
            const auto now = CallsOf("messagebox");
            ASSERT_EQ(now.size(), boxes + 1);
            // The message names the lower limit, 1500.
            EXPECT_NE(now.back().text.find(u"1500"), std::u16string::npos);
        }
    }
}

TEST_F(DialogsTest, TheSlideTabShowsItsControlsOnly) {
    Start();
    bool before = false, delay = false, effect = false, start = true, name = true, hotkey = true;
    Run(ID_OPTIONS, {[&] {
            before = IsWindowVisible(Item(IDC_START_NOTHING)) && !IsWindowVisible(Item(IDC_SLIDE_DELAY));
            // TCM_SETCURSEL does not send TCN_SELCHANGE, so the dialog is notified by hand, just
            // as a tap on the tab would notify it.
            TabCtrl_SetCurSel(Item(IDC_TABS), 1);
            NMHDR n{Item(IDC_TABS), UINT_PTR(IDC_TABS), UINT(TCN_SELCHANGE)};
            SendMessageW(Dialog(), WM_NOTIFY, IDC_TABS, LPARAM(&n));
            delay = IsWindowVisible(Item(IDC_SLIDE_DELAY));
            effect = IsWindowVisible(Item(IDC_SLIDE_EFFECT));
            start = IsWindowVisible(Item(IDC_START_NOTHING));
            name = IsWindowVisible(Item(IDC_SHOW_NAME));
            hotkey = IsWindowVisible(Item(1034));
            Cancel();
        }});
    EXPECT_TRUE(before);
    EXPECT_TRUE(delay);
    EXPECT_TRUE(effect);
    EXPECT_FALSE(start);
    EXPECT_FALSE(name);
    EXPECT_FALSE(hotkey);
}

TEST_F(DialogsTest, PenToolsSetTheNextStrokesPenOnly) {
    PutFile(u"\\a.png", PngOf(50, 50));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\a.png"));
    CStroke* older = Doc()->NewStroke();
    int width = -1;
    Run(ID_PEN_TOOLS, {[&] {
            width = Selected(IDC_PEN_WIDTH);
            // Colour index 4 is red (see below). Width index 2 should give a pen 3 wide, just as
            // the starting index 1 matches the default width 2.
            Select(IDC_PEN_COLOUR, 4);
            Select(IDC_PEN_WIDTH, 2);
            Ok();
        }});
    EXPECT_EQ(width, 1);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"PEN"), u"COLOR"), 4u);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"PEN"), u"THICK"), 3u);
    CStroke* next = Doc()->NewStroke();
    EXPECT_EQ(next->m_width, 3u);
    EXPECT_EQ(next->m_colour, RGB(255, 0, 0));
    // A stroke created before OK keeps the pen it was made with.
    EXPECT_EQ(older->m_width, 2u);
    EXPECT_EQ(older->m_colour, RGB(0, 0, 0));
    LOGPEN pen{};
    GetObjectW(Frame()->m_pen.GetSafeHandle(), sizeof pen, &pen);
    EXPECT_EQ(pen.lopnWidth.x, 3);
    EXPECT_EQ(pen.lopnColor, RGB(255, 0, 0));
}

TEST_F(DialogsTest, NoteInformationGoesToTheSidecarAtTheNextOpenAndItsSoundCanBeTried) {
    PutFile(u"\\a.png", PngOf(50, 50));
    PutFile(u"\\b.png", PngOf(50, 50));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\a.png"));
    Run(ID_NOTE_INFO, {[] {
            SendMessageW(Item(IDC_PLAY_SOUND), BM_SETCHECK, BST_CHECKED, 0);
            SetText(IDC_SOUND_FILE, u"\\Windows\\ding.wav");
            SetText(IDC_NOTE, u"Море");
            // The Test button plays the sound once, during the dialog.
            Click(IDC_TEST_SOUND);
            Ok();
        }});
    const auto sounds = CallsOf("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].text, u"\\Windows\\ding.wav");
    EXPECT_EQ(Doc()->m_note, u"Море");
    EXPECT_EQ(Doc()->m_playSound, 1);
    // OK only changes the document. The sidecar is written when a.png is left, by opening b.png,
    // and it is read back when a.png is reopened.
    EXPECT_FALSE(FileExists(u"\\a.ovx"));
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\b.png"));
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\a.png"));
    EXPECT_EQ(Doc()->m_note, u"Море");
    EXPECT_EQ(Doc()->m_soundFile, u"\\Windows\\ding.wav");
    // The first sound is the Test button. The second is the one played when a.png was reopened
    // with play-sound set.
    EXPECT_EQ(CallsOf("sound").size(), 2u);  // and it played on opening
}

TEST_F(DialogsTest, OptionsBrowseTakesThePickedPictureAsTheStartFile) {
    Start();
    // The next file dialog is answered with 1 and this path, so Browse receives a picked file.
    t.Answer("filedialog", 1, u"\\My Documents\\start.jpg");
    Run(ID_OPTIONS, {[] {
            SendMessageW(Item(IDC_START_FILE), BM_SETCHECK, BST_CHECKED, 0);
            SendMessageW(Item(IDC_START_NOTHING), BM_SETCHECK, BST_UNCHECKED, 0);
            Click(IDC_BROWSE);
            Ok();
        }});
    EXPECT_EQ(Frame()->m_settings.openFile, u"\\My Documents\\start.jpg");
    // The third start choice, "open this file", is stored as startView 2.
    EXPECT_EQ(Frame()->m_settings.startView, 2);
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"OPENFILE"), u"\\My Documents\\start.jpg");
}

bool PanelUp() {
    SIPINFO info{};
    // SipGetInfo requires cbSize to be set before the call.
    info.cbSize = sizeof info;
    return SipGetInfo(&info) && (info.fdwFlags & SIPF_ON);
}

TEST_F(DialogsTest, TheInputPanelComesUpForTheTextFieldsAndGoesWhenTheyAreLeft) {
    Start();
    for (UINT command : {UINT(ID_OPTIONS), UINT(ID_NOTE_INFO)}) {
        // These are the text fields of each dialog. `other` is a check box that takes the focus
        // away from them.
        const std::vector<int> fields = command == ID_OPTIONS ? std::vector<int>{IDC_OPEN_FILE, IDC_SLIDE_DELAY}
                                                              : std::vector<int>{IDC_NOTE, IDC_SOUND_FILE};
        const int other = command == ID_OPTIONS ? IDC_SHOW_NAME : IDC_PLAY_SOUND;
        std::vector<bool> seen;
        Run(command, {[&] {
                for (int field : fields) {
                    SetFocus(Item(field));
                    seen.push_back(PanelUp());
                    SetFocus(Item(other));
                    seen.push_back(PanelUp());
                }
                Cancel();
            }});
        // For each field, the panel is expected to be up while the field has focus and down once
        // the focus has left it.
        EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false})) << command;
    }
}

TEST_F(DialogsTest, TheAboutBoxShowsItsLinesAndClosesWithOk) {
    Start();
    std::u16string caption;
    Run(ID_APP_ABOUT, {[&] {
            WCHAR text[64] = {};
            GetWindowTextW(Dialog(), text, 64);
            caption = text;
            Ok();
        }});
    EXPECT_EQ(caption, u"Сведения");
}

// The About box takes the keys itself: Enter and Escape close it, and F6
// does not change the picture behind it.
TEST_F(DialogsTest, TheAboutBoxClosesWithEnterOrEscapeAndKeepsOtherKeys) {
    PutFile(u"\\a.png", PngOf(20, 10));
    Start();
    // "F6 Escape" checks that F6 is taken by the box and never reaches the picture commands behind
    // it. Escape then closes the box.
    for (const char* keys : {"Enter", "Escape", "F6 Escape"}) {
        SCOPED_TRACE(keys);
        HWND box = nullptr;
        bool open = false;
        std::vector<std::function<void()>> steps = {[&] { box = Dialog(); }};
        // Pressed as a person would, and left to the box's own loop (the
        // harness's Key would serve them in a loop of its own).
        std::istringstream names(keys);
        // `key` is captured by value because the step runs after this loop's iteration has ended.
        for (std::string key; names >> key;) steps.push_back([key] { display::PressKey(key); });
        // Closed by the keys, the box is no longer there for the last step.
        steps.push_back([&] {
            // If the keys failed to close the box, it is closed here so that the command returns,
            // and the failure is recorded in `open`.
            open = IsWindow(box);
            if (open) SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
        });
        for (const auto& step : steps) t.WhenIdle(step);
        Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
        t.PumpUntilIdle();
        EXPECT_FALSE(open);
        // a.png exists but was never opened, so a picture here would mean a key reached the view.
        EXPECT_EQ(GalleryTest::View()->m_picture, nullptr);  // F6 would have opened a.png
    }
}

TEST(GalleryHangul, EveryCharacterOfTheOptionsAndNoteTextsHasAGlyph) {
    // clang-format off
    const char16_t* texts[] = {
        u"옵션", u"시작할 때 없음", u"시작할 때 최근 연 파일 열기", u"시작할 때 아래 파일 열기", u"파일이름 표시",
        u"파일 열때 이미지 맞춤", u"딜레이", u"효과", u"핫키 사용", u"표시", u"슬라이드", u"핫키", u"없음", u"위로",
        u"아래로", u"왼쪽으로", u"오른쪽으로", u"화면에 맞춤", u"전체 보기", u"중앙에 위치", u"슬라이드 쇼", u"확대",
        u"축소", u"회전", u"사용자 주석보기", u"주석 정보", u"파일 열때 사운드 실행", u"테스트",
        u"노트 (텍스트 정보를 저장하세요)", u"사운드 파일 (*.wav)", u"모든 파일 (*.*)"};
    // clang-format on
    LOGFONTW lf{};
    // A negative lfHeight asks for a character height of 11. `lf{}` zeroes the face name, so the
    // copied face stays terminated.
    lf.lfHeight = -11;
    std::u16string face = u"MS Sans Serif";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    auto font = gdi::detail::RealiseLogFont(lf);
    ASSERT_NE(font, nullptr);
    for (const char16_t* text : texts)
        for (const char16_t* c = text; *c; ++c) {
            // Spaces are skipped. A glyph index of 0 is the font's missing-character glyph, so
            // every other character must map to a nonzero index.
            if (*c == u' ') continue;
            EXPECT_NE(font->Glyph(*c).glyph, 0u) << "U+" << std::hex << int(*c);
        }
}

}  // namespace
}  // namespace gallery_test
