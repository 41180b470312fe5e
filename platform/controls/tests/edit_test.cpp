/*
 * Tests the edit control at two levels: EditBuffer on its own (replacement within a limit, undo
 * runs, word boundaries), then the windowed EDIT class driven by the harness's typed text, named
 * keys, taps, drags and pen holds. The fixture's parent procedure records EN_ notifications into a
 * Notes object it finds through GWL_USERDATA. Make creates a focused child edit, pumps until idle
 * and then clears the notes, so each test sees only what its own actions caused. Clipboard tests
 * go from edit to edit in one process and through a peer child process that shares the temporary
 * device directory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/edit_buffer.h"
#include "platform/controls/standard.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/user/clipboard.h"
#include "platform/user/control_defs.h"

namespace {

using controls::EditBuffer;

// ---- The buffer ---------------------------------------------------------------------

TEST(EditBuffer, ReplacesWithinTheLimitAndSaysWhenItCut) {
    struct Case {
        const char16_t* text;
        size_t anchor, caret, limit;
        const char16_t* insert;
        const char16_t* result;
        size_t caretAfter;
        bool changed, truncated;
    };
    // Traced: "abcd" with room for one more character takes only the x of "xyz" and reports
    // truncation. Selecting 1..3 of a full "abcde" frees two places, so of "XYZ" only "XY" goes
    // in. A surrogate pair needs two places when only one is left, so nothing is inserted and
    // nothing changes.
    const Case cases[] = {
        {u"", 0, 0, 5, u"abc", u"abc", 3, true, false},
        {u"abcd", 4, 4, 5, u"xyz", u"abcdx", 5, true, true},
        {u"abcde", 5, 5, 5, u"x", u"abcde", 5, false, true},   // full: refused
        {u"abcde", 1, 3, 5, u"XYZ", u"aXYde", 3, true, true},  // the selection's room, not more
        {u"abcde", 3, 1, 5, u"XY", u"aXYde", 3, true, false},
        {u"abc", 3, 0, 10, u"", u"", 0, true, false},  // a backwards selection deleted
        {u"abc", 1, 1, 10, u"", u"abc", 1, false, false},
        {u"ab", 2, 2, 3, u"\xD83D\xDE00", u"ab", 2, false, true},  // no half surrogate pair
    };
    for (const Case& c : cases) {
        EditBuffer b;
        b.SetText(c.text);
        b.SetLimit(c.limit);
        b.Select(c.anchor, c.caret);
        // Passing false makes the change one that cannot be undone, as the undo test shows.
        EditBuffer::Change ch = b.Replace(c.insert, true);
        EXPECT_EQ(b.Text(), c.result) << Utf16ToUtf8(c.text) << " + " << Utf16ToUtf8(c.insert);
        EXPECT_EQ(b.Caret(), c.caretAfter) << Utf16ToUtf8(c.text);
        EXPECT_EQ(ch.changed, c.changed) << Utf16ToUtf8(c.text);
        EXPECT_EQ(ch.truncated, c.truncated) << Utf16ToUtf8(c.text);
    }
}

TEST(EditBuffer, UndoTakesBackARunOfTypingAndUndoingTwiceRedoes) {
    EditBuffer b;
    b.SetText(u"x");
    b.Select(1, 1);
    // The third argument true marks each one-character replacement as typing, so the three join
    // one run that a single Undo takes back.
    for (char16_t c : std::u16string(u"abc")) b.Replace(std::u16string(1, c), true, true);
    EXPECT_EQ(b.Text(), u"xabc");
    EXPECT_TRUE(b.Modified());
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(b.Text(), u"x");
    EXPECT_EQ(b.Caret(), 1u);
    // Undoing right after an undo puts the undone run back.
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(b.Text(), u"xabc");
    // Moving the caret ends the run: the next typing is undone alone.
    b.Select(0, 0);
    b.Replace(u"1", true, true);
    b.Replace(u"2", true, true);
    b.Undo();
    EXPECT_EQ(b.Text(), u"xabc");
    // A change that cannot be undone empties the undo.
    b.Replace(u"!", false);
    EXPECT_FALSE(b.CanUndo());
    // SetText also clears the undo and the modified flag.
    b.SetText(u"fresh");
    EXPECT_FALSE(b.CanUndo());
    EXPECT_FALSE(b.Modified());
}

TEST(EditBuffer, LimitZeroMeansAsMuchAsAnEditHolds) {
    EditBuffer b;
    // A fresh buffer starts at kDefaultLimit; 0 is turned into kMaxLimit instead of being kept.
    EXPECT_EQ(b.Limit(), EditBuffer::kDefaultLimit);
    b.SetLimit(0);
    EXPECT_EQ(b.Limit(), EditBuffer::kMaxLimit);
    b.SetText(u"longer than two");
    b.SetLimit(2);
    EXPECT_EQ(b.Text(), u"longer than two");  // kept whole; only typing is refused
}

TEST(EditBuffer, WordsForCtrlArrowsAndDoubleTaps) {
    EditBuffer b;
    // Positions: "one" 0..2, blanks 3 and 4, "two" 5..7, "\r\n" 8 and 9, "three" from 10.
    b.SetText(u"one  two\r\nthree");
    // WordRight skips the word and the blanks after it. The line break counts as a blank, so from
    // 5 it goes to 10.
    EXPECT_EQ(b.WordRight(0), 5u);
    EXPECT_EQ(b.WordRight(5), 10u);
    EXPECT_EQ(b.WordLeft(10), 5u);
    // WordLeft from inside the blanks goes back to the start of the word before them.
    EXPECT_EQ(b.WordLeft(4), 0u);
    EXPECT_EQ(b.WordStart(6), 5u);
    // WordEnd stops at 8, before "\r", not after the break.
    EXPECT_EQ(b.WordEnd(6), 8u);
}

// ---- The control ------------------------------------------------------------------------

struct Notes {
    std::vector<std::string> codes;
};

// Before SetUp stores the Notes pointer, GWL_USERDATA is still unset, so the null check drops
// notifications sent while the parent is being created.
LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_COMMAND) {
        auto* notes = reinterpret_cast<Notes*>(GetWindowLongW(h, GWL_USERDATA));
        if (notes) {
            switch (HIWORD(w)) {
                case EN_CHANGE: notes->codes.push_back("change"); break;
                case EN_UPDATE: notes->codes.push_back("update"); break;
                case EN_MAXTEXT: notes->codes.push_back("maxtext"); break;
                case EN_SETFOCUS: notes->codes.push_back("setfocus"); break;
                case EN_KILLFOCUS: notes->codes.push_back("killfocus"); break;
                default: break;
            }
        }
        // Every WM_COMMAND is answered here without DefWindowProc, whether or not its code is
        // recorded.
        return 0;
    }
    return DefWindowProcW(h, msg, w, l);
}

class EditTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    Notes notes_;
    HWND parent_ = nullptr;

    void SetUp() override {
        parent_ = controls::testing::TopLevelWindow(u"EditParent", ParentProc);
        // The pointer is stored only after the parent exists; notes_ is a member, so it lives
        // until after TearDown destroys the parent.
        SetWindowLongW(parent_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&notes_));
    }
    void TearDown() override { DestroyWindow(parent_); }

    HWND Make(DWORD style, const char16_t* text = u"", int width = 200, int height = 20) {
        HWND e = CreateWindowExW(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, width, height,
                                 parent_, reinterpret_cast<HMENU>(intptr_t(7)), nullptr, nullptr);
        SetFocus(e);
        t_.PumpUntilIdle();
        // The EN_SETFOCUS from SetFocus and anything else creation sent are cleared here, so tests
        // start with an empty record.
        notes_.codes.clear();
        return e;
    }

    static std::u16string Text(HWND e) {
        // Texts longer than 511 characters would come back cut; the tests keep to short texts.
        WCHAR buf[512];
        GetWindowTextW(e, buf, 512);
        return buf;
    }
    static std::pair<DWORD, DWORD> Sel(HWND e) {
        DWORD s = 0, x = 0;
        // EM_GETSEL writes the start and end through the two pointers; the pair is compared low
        // end first, whichever way the selection was made.
        SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&x));
        return {s, x};
    }
};

TEST_F(EditTest, ALimitOf19RefusesATwentiethCharacter) {
    HWND e = Make(ES_AUTOHSCROLL);
    SendMessageW(e, EM_LIMITTEXT, 19, 0);
    t_.Type(u"abcdefghijklmnopqrs");
    EXPECT_EQ(Text(e).size(), 19u);
    notes_.codes.clear();
    // The beep is seen only as one more entry in the harness's call record.
    size_t beeps = t_.Calls().size();
    t_.Type(u"t");
    EXPECT_EQ(Text(e), u"abcdefghijklmnopqrs");
    // A refused character sends EN_MAXTEXT alone, with no EN_UPDATE or EN_CHANGE.
    EXPECT_EQ(notes_.codes, (std::vector<std::string>{"maxtext"}));
    EXPECT_EQ(t_.Calls().size(), beeps + 1);  // and a beep
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 19);
}

TEST_F(EditTest, TypingSendsUpdateThenChange) {
    HWND e = Make(ES_AUTOHSCROLL);
    t_.Type(u"Hi");
    // The input panel's characters come without keys.
    user::InjectChar(u'ж');
    t_.PumpUntilIdle();
    EXPECT_EQ(Text(e), u"Hiж");
    // One update-then-change pair for each character, the injected one included.
    EXPECT_EQ(notes_.codes, (std::vector<std::string>{"update", "change", "update", "change", "update", "change"}));
    EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, UndoAfterReplaceRestoresTheText) {
    HWND e = Make(ES_AUTOHSCROLL, u"=SUM(A1)");
    SendMessageW(e, EM_SETSEL, 5, 7);
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"B2:B9"));
    EXPECT_EQ(Text(e), u"=SUM(B2:B9)");
    // The caret lands after the new text: 5 plus five characters gives 10.
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{10, 10}));
    EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(e), u"=SUM(A1)");
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{5, 7}));  // the replaced text selected again
    // Not undoable: nothing to take back.
    SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"x"));
    EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
    // Ctrl+Z undoes typing.
    SendMessageW(e, EM_SETSEL, 0, -1);
    t_.Type(u"new");
    t_.Key("Ctrl+Z");
    // Select-all and "new" are undone together, bringing back "=SUM(x)".
    EXPECT_EQ(Text(e), u"=SUM(x)");
}

TEST_F(EditTest, KeysMoveAndSelect) {
    HWND e = Make(ES_AUTOHSCROLL, u"one two three");
    SendMessageW(e, EM_SETSEL, 0, 0);
    t_.Key("End");
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{13, 13}));
    t_.Key("Ctrl+Left");
    // Ctrl+Left from the end stops at 8, the start of "three".
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{8, 8}));
    t_.Key("Shift+Left");
    t_.Key("Shift+Left");
    // The anchor stays at 8 while the caret moves to 6; Delete then removes "o ".
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{6, 8}));
    t_.Key("Delete");
    EXPECT_EQ(Text(e), u"one twthree");
    t_.Key("Home");
    t_.Key("Shift+Ctrl+Right");
    // Shift+Ctrl+Right takes "one" and the blank after it, 0..4, which the typed "1 " replaces.
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 4}));
    t_.Type(u"1 ");
    EXPECT_EQ(Text(e), u"1 twthree");
    t_.Key("Back");
    // Back removes the blank just before the caret at 2.
    EXPECT_EQ(Text(e), u"1twthree");
}

TEST_F(EditTest, TapPutsTheCaretAndADragSelects) {
    // The test font is 6 pixels a character; the text starts 2 pixels in.
    HWND e = Make(ES_AUTOHSCROLL, u"abcdefgh");
    RECT r;
    GetWindowRect(e, &r);
    // x0 is the window's left edge plus one border pixel plus the 2-pixel inset, so character n
    // begins at x0 + 6n.
    int x0 = r.left + 1 + 2, y = (r.top + r.bottom) / 2;
    // 19 pixels in lies just inside "d", the fourth character, nearer the boundary at 3 than the
    // one at 4.
    t_.Tap(x0 + 3 * 6 + 1, y);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 3}));
    // The drag runs from boundary 1 to boundary 5, selecting "bcde".
    t_.Drag(x0 + 1 * 6, y, x0 + 5 * 6, y);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{1, 5}));
}

TEST_F(EditTest, KindsFilterWhatIsTyped) {
    HWND number = Make(ES_NUMBER | ES_AUTOHSCROLL);
    t_.Type(u"4a2");
    EXPECT_EQ(Text(number), u"42");
    HWND upper = Make(ES_UPPERCASE | ES_AUTOHSCROLL);
    t_.Type(u"abc");
    EXPECT_EQ(Text(upper), u"ABC");
    // Each Make takes the focus, so the typing goes to the newest edit only.
    HWND readOnly = Make(ES_READONLY | ES_AUTOHSCROLL, u"fixed");
    t_.Type(u"x");
    t_.Key("Back");
    EXPECT_EQ(Text(readOnly), u"fixed");
    HWND secret = Make(ES_PASSWORD | ES_AUTOHSCROLL);
    t_.Type(u"pw");
    EXPECT_EQ(Text(secret), u"pw");
    EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), u'*');
    SendMessageW(secret, EM_SETSEL, 0, -1);
    // WM_COPY from a password edit returns 0 and puts no text on the clipboard.
    EXPECT_EQ(SendMessageW(secret, WM_COPY, 0, 0), 0);
    ASSERT_TRUE(OpenClipboard(parent_));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));  // a password never leaves
    CloseClipboard();
}

TEST_F(EditTest, UnscrolledSingleLineRefusesTextPastItsEdge) {
    // 62 pixels wide: 60 inside the border, 56 for text: nine characters.
    HWND e = Make(0, u"", 62);
    t_.Type(u"abcdefghijkl");
    EXPECT_EQ(Text(e), u"abcdefghi");
    HWND scrolled = Make(ES_AUTOHSCROLL, u"", 62);
    t_.Type(u"abcdefghijkl");
    EXPECT_EQ(Text(scrolled), u"abcdefghijkl");
}

TEST_F(EditTest, MultiLineWrapsAndCountsLines) {
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, u"", 62, 60);
    t_.Type(u"aaaa bbbb cccc");
    // Nine characters fit a line: "aaaa " "bbbb " "cccc".
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 2);
    t_.Key("Enter");
    t_.Type(u"d");
    EXPECT_EQ(Text(e), u"aaaa bbbb cccc\r\nd");
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 2, 0), 16);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 12, 0), 1);
    EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 12, 0), 4);
    // EM_GETLINE reads the buffer's first WORD as its room, here 7 characters; the copy is not
    // terminated, so only 4 are compared.
    WCHAR line[8] = {7};
    EXPECT_EQ(SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 4);
    EXPECT_EQ(std::u16string(line, 4), u"cccc");
    t_.Key("Up");
    t_.Key("Up");
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, WPARAM(-1), 0), 0);
}

TEST_F(EditTest, SubclassingSeesEveryMessageFirst) {
    // Static because Hook::Proc is a plain function pointer and cannot capture: it reads the
    // previous procedure and counts through these.
    static WNDPROC previous = nullptr;
    static int chars = 0;
    struct Hook {
        static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
            if (msg == WM_CHAR && w == u'\r') return 0;  // swallowed, as a formula bar does
            if (msg == WM_CHAR) ++chars;
            return CallWindowProcW(previous, h, msg, w, l);
        }
    };
    HWND e = Make(ES_AUTOHSCROLL);
    // SetWindowLongW returns the edit's own procedure, which the hook calls for everything it does
    // not swallow.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongW(e, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Hook::Proc)));
    t_.Type(u"ab");
    t_.Key("Enter");
    // Enter's '\r' never reaches the counter or the edit, so only the two letters count and the
    // text stays "ab".
    EXPECT_EQ(chars, 2);
    EXPECT_EQ(Text(e), u"ab");
}

TEST_F(EditTest, CutCopyPasteGoThroughTheClipboardWithinAProcess) {
    HWND a = Make(ES_AUTOHSCROLL, u"copy me");
    // 5..7 is "me"; cutting it leaves "copy " and puts "me" on the clipboard.
    SendMessageW(a, EM_SETSEL, 5, 7);
    t_.Key("Ctrl+X");
    EXPECT_EQ(Text(a), u"copy ");
    HWND b = Make(ES_AUTOHSCROLL, u"<>");
    SendMessageW(b, EM_SETSEL, 1, 1);
    t_.Key("Ctrl+V");
    EXPECT_EQ(Text(b), u"<me>");
    // A single-line edit pastes the first line only.
    SetWindowTextW(a, u"first\r\nsecond");
    SendMessageW(a, EM_SETSEL, 0, -1);
    SendMessageW(a, WM_COPY, 0, 0);
    SetWindowTextW(b, u"");
    // The clipboard holds "first\r\nsecond"; the single-line edit takes what comes before the
    // break.
    SendMessageW(b, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(b), u"first");
    SendMessageW(b, EM_SETSEL, 0, 2);
    // WM_CLEAR deletes the selected "fi" without touching the clipboard.
    SendMessageW(b, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(b), u"rst");
}

TEST_F(EditTest, CutCopyPasteGoThroughTheDeviceClipboardBetweenProcesses) {
    std::string peer = device::SuiteBinDir() + "/controls_test_peer";
    // The peer gets the same device root, so both processes use one device clipboard.
    std::string root = device_.dir().string();
    // The other process copies from its edit; ours pastes.
    device::ChildResult copied = device::RunChild({peer, root, "copy", "from the peer"});
    ASSERT_EQ(copied.status, 0) << copied.out;
    HWND e = Make(ES_AUTOHSCROLL, u"[]");
    SendMessageW(e, EM_SETSEL, 1, 1);
    t_.Key("Ctrl+V");
    EXPECT_EQ(Text(e), u"[from the peer]");
    // Ours cuts; the other pastes.
    SendMessageW(e, EM_SETSEL, 1, 5);
    SendMessageW(e, WM_CUT, 0, 0);
    // The peer pastes what our WM_CUT put there, the "from" of 1..5, and prints it with a newline.
    device::ChildResult pasted = device::RunChild({peer, root, "paste"});
    ASSERT_EQ(pasted.status, 0);
    EXPECT_EQ(pasted.out, "from\n");
    EXPECT_EQ(Text(e), u"[ the peer]");
}

// Taps the open pop-up menu `dy` pixels below its top edge.
void TapMenuAt(int dy) {
    // Looks at no more than 16 top-level windows and taps each one of class "#Menu", 20 pixels in
    // and dy below the 1-pixel top edge.
    HWND tops[16];
    int n = user::TopLevelWindows(tops, 16);
    for (int i = 0; i < n; ++i) {
        WCHAR cls[16];
        GetClassNameW(tops[i], cls, 16);
        if (std::u16string(cls) != u"#Menu") continue;
        RECT r;
        GetWindowRect(tops[i], &r);
        user::InjectPenDown(r.left + 20, r.top + 1 + dy);
        user::InjectPenUp(r.left + 20, r.top + 1 + dy);
    }
}

TEST_F(EditTest, HoldingThePenOpensTheEditsMenu) {
    HWND e = Make(ES_AUTOHSCROLL, u"hold me");
    RECT r;
    GetWindowRect(e, &r);
    int x = r.left + 10, y = (r.top + r.bottom) / 2;
    // The items: Undo, a line, Cut, Copy, Paste, Clear, a line, Select All.
    constexpr int kSelectAll = 2 + 19 + 7 + 4 * 19 + 7 + 9, kCopy = 2 + 19 + 7 + 19 + 9;
    // The two steps run in order as the harness goes idle during the pen gesture: the clock jump
    // turns the press into a hold that opens the menu, and the next step taps the item.
    t_.WhenIdle([] { devclock::Advance(600); });  // the pen stays down
    t_.WhenIdle([] { TapMenuAt(kSelectAll); });
    t_.PenDown(x, y);
    t_.PenUp(x, y);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 7}));
    t_.WhenIdle([] { devclock::Advance(600); });
    t_.WhenIdle([] { TapMenuAt(kCopy); });
    t_.PenDown(x, y);
    t_.PenUp(x, y);
    HWND other = Make(ES_AUTOHSCROLL);
    SendMessageW(other, WM_PASTE, 0, 0);
    // Copy from the menu put all of "hold me" on the clipboard, since Select All had selected it.
    EXPECT_EQ(Text(other), u"hold me");
    // A plain tap is no hold: no menu, the caret moves.
    t_.Tap(x, y);
    // Both holds used their queued steps, so none is left when the plain tap comes.
    EXPECT_EQ(t_.IdleStepsLeft(), 0u);
}

}  // namespace
