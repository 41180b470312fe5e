// The gallery's frame: the image scan (names, folders, cards), the settings
// read at start, the hotkeys of the hardware buttons, the caption and the
// bars.
#include <gtest/gtest.h>

#include "gallery/res/ids.h"
#include "gallery/tests/gallery_fixture.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"

namespace gallery_test {
namespace {

// Copies each entry's path in list order, so a whole scan can be compared with one vector.
std::vector<std::u16string> Listed(const CMainFrame* frame) {
    std::vector<std::u16string> paths;
    for (const ImageEntry& e : frame->m_images) paths.emplace_back(e.Path().View());
    return paths;
}

class FrameTest : public GalleryTest {
protected:
    // Writes USEHOTKEY and HOTKEY1 to HOTKEY4 in the VIEW section; u'1' + i makes each digit. Call
    // it before Start, because the frame reads its settings at start.
    void SetHotkeys(int use, std::array<int, 4> actions) {
        registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"USEHOTKEY", DWORD(use));
        for (int i = 0; i < 4; ++i)
            registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"HOTKEY" + std::u16string(1, u'1' + i),
                                 DWORD(actions[size_t(i)]));
    }
};

// A name is kept when it holds a picture extension anywhere, in any case, so notes.jpg.txt is kept
// and readme.txt is not. Folders are entered to any depth, but trip.gif, being a folder, is listed
// itself and not entered. The kind is judged by name, since x.tif holds only two bytes. Paths come
// back lower-cased, with a folder's files in place among the other names.
TEST_F(FrameTest, TheScanListsNamesHoldingAPicturesExtensionInListingOrder) {
    PutFile(u"\\a.png", PngOf(4, 4));
    PutFile(u"\\My Documents\\Holiday.JPG", JpegOf(8, 8));
    PutFile(u"\\My Documents\\notes.jpg.txt", {'x'});
    PutFile(u"\\My Documents\\readme.txt", {'x'});
    PutFile(u"\\My Documents\\trip.gif\\inside.png", PngOf(4, 4));  // a folder: listed, not entered
    PutFile(u"\\My Documents\\Photos\\Beach.bmp", BmpOf(4, 4));
    PutFile(u"\\My Documents\\Photos\\Deeper\\x.tif", {'I', 'I'});
    PutFile(u"\\My Documents\\zebra.png", PngOf(4, 4));
    Start();
    EXPECT_EQ(Listed(Frame()), (std::vector<std::u16string>{
                                   u"\\a.png",
                                   u"\\my documents\\holiday.jpg",
                                   u"\\my documents\\notes.jpg.txt",
                                   u"\\my documents\\photos\\beach.bmp",
                                   u"\\my documents\\photos\\deeper\\x.tif",
                                   u"\\my documents\\trip.gif",
                                   u"\\my documents\\zebra.png",
                               }));
    // Entry 5 is trip.gif; the entry keeps its directory attribute.
    EXPECT_TRUE(Frame()->m_images[5].attributes & FILE_ATTRIBUTE_DIRECTORY);
    // The lower-cased path opens the file all the same.
    ASSERT_TRUE(Doc()->OnOpenDocument(Frame()->m_images[1].Path()));
    EXPECT_EQ(View()->m_pictureSize, CSize(8, 8));
}

// Before a card exists, scanning its path returns -1. Once the card is added, its picture is
// listed once: the card's own name keeps its case, while the path below it is lower-cased.
TEST_F(FrameTest, ACardIsListedOnceAndNoCardAddsNothing) {
    PutFile(u"\\b.png", PngOf(4, 4));
    EXPECT_EQ(CMainFrame().ScanImageFolder(u"\\Storage Card\\"), -1);
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    PutFile(u"\\Storage Card\\DCIM\\c.jpg", JpegOf(8, 8));
    Start();
    EXPECT_EQ(Listed(Frame()), (std::vector<std::u16string>{u"\\b.png", u"\\Storage Card\\dcim\\c.jpg"}));
}

// COLOR 7 is out of range and is read as 0. Values never written come back as their defaults, such
// as a 3000 slide delay and annotations shown.
TEST_F(FrameTest, SettingsAreReadWithTheirDefaultsAndAColourOutOfRangeIsBlack) {
    registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"PEN"), u"COLOR", 7);
    registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"PEN"), u"THICK", 3);
    registry::WriteString(HKEY_CURRENT_USER, SettingsKey(u"FILE"), u"LASTFILE", u"\\last.png");
    Start();
    const ViewerSettings& s = Frame()->m_settings;
    EXPECT_EQ(Frame()->m_penColour, 0);
    EXPECT_EQ(Frame()->m_penWidth, 3);
    EXPECT_EQ(s.slideDelay, 3000);
    EXPECT_EQ(s.slideEffect, 0);
    EXPECT_EQ(s.lastFile, u"\\last.png");
    EXPECT_EQ(s.startView, 0);
    EXPECT_TRUE(s.showAnnotations);
}

// While USEHOTKEY is 1, only a slot with a nonzero action is registered, and an unregistered key
// changes nothing. Action 8 is registered even though it does nothing, so registration depends
// only on the value being nonzero.
TEST_F(FrameTest, HotkeysFollowTheSettingsAndRunTheirActions) {
    PutFile(u"\\a.png", PngOf(40, 30));
    SetHotkeys(1, {5, 0, 0, 0});
    Start();
    EXPECT_EQ(Frame()->m_settings.registered, (std::array<bool, 4>{true, false, false, false}));
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\a.png"));
    t.Key("App1");
    EXPECT_EQ(View()->m_zoomStep, 3);
    t.Key("App2");
    EXPECT_EQ(View()->m_zoomStep, 3);

    // Editing m_settings alone registers nothing; UpdateHotkeys must run for the registrations to
    // follow.
    Frame()->m_settings.hotkey[0] = 0;
    Frame()->UpdateHotkeys();
    EXPECT_FALSE(Frame()->m_settings.registered[0]);
    t.Key("App1");
    EXPECT_EQ(View()->m_zoomStep, 3);

    Frame()->m_settings.hotkey = {8, 6, 7, 1};
    Frame()->UpdateHotkeys();
    EXPECT_EQ(Frame()->m_settings.registered, (std::array<bool, 4>{true, true, true, true}));
    t.Key("App1");  // action 8 does nothing
    EXPECT_EQ(View()->m_zoomStep, 3);
    t.Key("App2");  // zoom out
    EXPECT_EQ(View()->m_zoomStep, 2);
    t.Key("App3");  // rotate
    EXPECT_EQ(View()->m_pictureSize, CSize(30, 40));
    t.Key("App4");  // fit
    EXPECT_TRUE(View()->m_fit);

    // With USEHOTKEY at 0, every slot is released, whatever actions stay in the array.
    Frame()->m_settings.useHotkey = 0;
    Frame()->UpdateHotkeys();
    EXPECT_EQ(Frame()->m_settings.registered, (std::array<bool, 4>{false, false, false, false}));
    t.Key("App4");
    EXPECT_TRUE(View()->m_fit);
}

// The bottom bar starts hidden. ID_VIEW_TOOLBAR shows it and takes its height from the view, so
// the view's client rectangle is measured before and after.
TEST_F(FrameTest, TheCaptionIsTheGallerysAndTheBottomToolbarComesOnRequest) {
    Start();
    WCHAR caption[32] = {};
    GetWindowTextW(Frame()->m_hWnd, caption, 32);
    EXPECT_EQ(std::u16string(caption), u"Просмо");
    EXPECT_FALSE(Frame()->m_bottomBar.GetStyle() & WS_VISIBLE);
    CRect before;
    View()->GetClientRect(&before);
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
    // Pumps until idle so the frame has laid itself out again before the view is measured.
    t.PumpUntilIdle();
    EXPECT_TRUE(Frame()->m_bottomBar.GetStyle() & WS_VISIBLE);
    CRect after;
    View()->GetClientRect(&after);
    EXPECT_LT(after.Height(), before.Height());
}

}  // namespace
}  // namespace gallery_test
