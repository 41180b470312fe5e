// The gallery's document in the running program: annotations follow their
// picture through its sidecar, browsing writes a sidecar for each picture
// left, a sidecar that could not be read is not overwritten, a failed save
// keeps the old sidecar, and saving the document never touches the picture.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gallery/tests/gallery_fixture.h"
#include "platform/classlib/safe_save.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"

namespace gallery_test {
namespace {

class DocumentTest : public GalleryTest {
protected:
    void SetUp() override {
        PutFile(u"\\My Documents\\a.png", PngOf(40, 30));
        PutFile(u"\\My Documents\\b.png", PngOf(30, 40));
        Start();
    }
    // A stroke drawn as the pen would, in draw mode.
    void Draw(CPoint from, CPoint to) {
        View()->m_drawMode = true;
        t.PenDown(from.x, from.y + kViewTop);
        t.PenMove((from.x + to.x) / 2, (from.y + to.y) / 2 + kViewTop);
        t.PenUp(to.x, to.y + kViewTop);
        View()->m_drawMode = false;
    }
    int kViewTop = 0;
};

TEST_F(DocumentTest, StrokesFollowTheirPictureThroughItsSidecar) {
    CRect view;
    View()->GetWindowRect(&view);
    kViewTop = view.top;
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    Draw({50, 50}, {90, 80});
    ASSERT_EQ(Doc()->m_strokes.GetCount(), 1);
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\b.png"));
    EXPECT_EQ(Doc()->m_strokes.GetCount(), 0);
    const Bytes a = FileBytes(u"\\My Documents\\a.ovx");
    EXPECT_GT(a.size(), 14u);
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    ASSERT_EQ(Doc()->m_strokes.GetCount(), 1);
    // b had nothing: its sidecar holds empty annotations.
    EXPECT_EQ(FileBytes(u"\\My Documents\\b.ovx").size(), 14u);
    auto* stroke = static_cast<CStroke*>(Doc()->m_strokes.GetHead());
    EXPECT_EQ(stroke->m_points.GetSize(), 3);
    EXPECT_EQ(stroke->m_width, 2u);
    EXPECT_EQ(stroke->m_colour, 0x000000u);
}

TEST_F(DocumentTest, ASidecarThatExistsButDoesNotReadIsKeptUnlessTheUserChangesSomething) {
    const Bytes damaged = {0xFF, 0xFE, 0xFF, 0x05, 'x', 0};
    PutFile(u"\\My Documents\\a.ovx", damaged);
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    const auto boxes = CallsOf("messagebox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"a.ovx could not be opened.");
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\b.png"));
    EXPECT_EQ(FileBytes(u"\\My Documents\\a.ovx"), damaged);

    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    Doc()->m_note = u"new";
    Doc()->MarkAnnotationsChanged();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\b.png"));
    EXPECT_EQ(FileBytes(u"\\My Documents\\a.ovx").size(), 20u);
}

TEST_F(DocumentTest, AnEmptySidecarIsNoAnnotationsAndNoMessage) {
    PutFile(u"\\My Documents\\a.ovx", {});
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    EXPECT_TRUE(CallsOf("messagebox").empty());
    EXPECT_TRUE(Doc()->m_note.IsEmpty());
}

TEST_F(DocumentTest, AFailedSaveKeepsThePreviousSidecar) {
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    Doc()->m_note = u"kept";
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\b.png"));
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    EXPECT_EQ(Doc()->m_note, u"kept");
    const Bytes before = FileBytes(u"\\My Documents\\a.ovx");
    Doc()->m_note = u"lost";
    // A folder where the temporary file would go: the save fails with a message.
    std::filesystem::create_directories(device::HostPath(SaveBesideTempName(Doc()->m_sidecarPath).View()));
    EXPECT_FALSE(Doc()->SaveAnnotations(Doc()->m_sidecarPath));
    EXPECT_EQ(FileBytes(u"\\My Documents\\a.ovx"), before);
    EXPECT_FALSE(CallsOf("messagebox").empty());
}

// Ctrl+S and a close write the annotations that changed to the sidecar of
// the picture on screen, and nothing when none changed; no name is asked for.
TEST_F(DocumentTest, CtrlSAndACloseWriteWhatChanged) {
    CRect view;
    View()->GetWindowRect(&view);
    kViewTop = view.top;
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    t.Key("Ctrl+S");
    EXPECT_FALSE(FileExists(u"\\My Documents\\a.ovx"));  // nothing changed
    Draw({50, 50}, {90, 80});
    t.Key("Ctrl+S");
    const Bytes one = FileBytes(u"\\My Documents\\a.ovx");
    EXPECT_GT(one.size(), 14u);
    Draw({20, 20}, {30, 60});
    Frame()->SendMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_GT(FileBytes(u"\\My Documents\\a.ovx").size(), one.size());
    EXPECT_TRUE(CallsOf("filedialog").empty());
    EXPECT_TRUE(CallsOf("messagebox").empty());
}

// A stroke told by its one point (id, id).
void DrawStroke(COviraDoc& doc, int id) {
    auto* stroke = new CStroke(2, 0);
    stroke->m_points.Add(CPoint(id, id));
    stroke->FinishStroke();
    doc.m_strokes.AddTail(stroke);
    doc.MarkAnnotationsChanged();
}

std::vector<int> StrokeIds(const COviraDoc& doc) {
    std::vector<int> ids;
    for (POSITION pos = doc.m_strokes.GetHeadPosition(); pos;)
        ids.push_back(int(static_cast<CStroke*>(doc.m_strokes.GetNext(pos))->m_points[0].x));
    return ids;
}

// Two Ovira on one device hold the same picture's annotations (here two
// documents of one program): each write takes in what the other wrote
// since it read the sidecar. The strokes either side drew stay, those
// either side erased go, and a note only one side changed is that side's.
TEST_F(DocumentTest, TwoHoldingOnePictureKeepWhatEachDrew) {
    const CString picture = u"\\My Documents\\a.png";
    const struct {
        const char* what;
        std::vector<int> before;  // in the sidecar when both read it
        std::function<void(COviraDoc& a, COviraDoc& b)> steps;
        std::vector<int> after;
        const char16_t* note;
    } cases[] = {
        {"both draw, one closes, then the other",
         {},
         [](COviraDoc& a, COviraDoc& b) {
             DrawStroke(a, 1);
             DrawStroke(b, 2);
             a.SaveChangedAnnotations();
             b.SaveChangedAnnotations();
         },
         {1, 2},
         u""},
        {"one erases what it saw and draws, the other draws",
         {7},
         [](COviraDoc& a, COviraDoc& b) {
             a.DeleteStrokes();
             DrawStroke(a, 1);
             DrawStroke(b, 2);
             a.SaveChangedAnnotations();
             b.SaveChangedAnnotations();
         },
         {1, 2},
         u""},
        {"one draws, the other only looked and moves on",
         {7},
         [](COviraDoc& a, COviraDoc& b) {
             DrawStroke(a, 1);
             a.SaveChangedAnnotations();
             b.ResetAnnotations();  // leaving the picture writes its sidecar
         },
         {7, 1},
         u""},
        {"one saves twice, the other draws",
         {},
         [](COviraDoc& a, COviraDoc& b) {
             DrawStroke(a, 1);
             a.SaveChangedAnnotations();
             DrawStroke(a, 2);
             a.SaveChangedAnnotations();
             DrawStroke(b, 3);
             b.SaveChangedAnnotations();
         },
         {1, 2, 3},
         u""},
        {"one writes a note, the other draws",
         {},
         [](COviraDoc& a, COviraDoc& b) {
             a.m_note = u"harbour";
             a.MarkAnnotationsChanged();
             a.SaveChangedAnnotations();
             DrawStroke(b, 2);
             b.SaveChangedAnnotations();
         },
         {2},
         u"harbour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(COviraDoc::SidecarPathOf(picture));
        {
            COviraDoc first;
            first.TakeAnnotationsOf(picture);
            for (int id : c.before) DrawStroke(first, id);
            ASSERT_TRUE(first.SaveChangedAnnotations());
        }
        COviraDoc a, b;
        a.TakeAnnotationsOf(picture);
        b.TakeAnnotationsOf(picture);
        c.steps(a, b);
        COviraDoc reader;
        reader.TakeAnnotationsOf(picture);
        EXPECT_EQ(StrokeIds(reader), c.after);
        EXPECT_EQ(reader.m_note, c.note);
    }
    EXPECT_TRUE(CallsOf("messagebox").empty());
}

// Ctrl+S after the picture's folder was deleted says that, rather than
// calling the sidecar's name invalid.
TEST_F(DocumentTest, CtrlSAfterThePicturesFolderWentSaysSo) {
    PutFile(u"\\My Documents\\Trip\\c.png", PngOf(20, 20));
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\Trip\\c.png"));
    DrawStroke(*Doc(), 1);
    std::filesystem::remove_all(device::HostPath(u"\\My Documents\\Trip"));
    t.Key("Ctrl+S");
    const auto boxes = CallsOf("messagebox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"c.ovx не сохранён: его папки \\My Documents\\Trip больше нет.");
}

TEST_F(DocumentTest, SavingTheDocumentLeavesThePictureAsItWas) {
    ASSERT_NE(app->OpenDocumentFile(u"\\My Documents\\a.png"), nullptr);
    EXPECT_EQ(Doc()->GetPathName(), u"\\My Documents\\a.png");
    const Bytes before = FileBytes(u"\\My Documents\\a.png");
    t.Key("Ctrl+S");
    Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    EXPECT_EQ(FileBytes(u"\\My Documents\\a.png"), before);
    EXPECT_TRUE(Doc()->GetTitle().IsEmpty());
    WCHAR caption[32] = {};
    GetWindowTextW(Frame()->m_hWnd, caption, 32);
    EXPECT_EQ(std::u16string(caption), u"Просмо");
}

TEST_F(DocumentTest, APictureThatDoesNotOpenChangesNothing) {
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    Doc()->m_note = u"stays";
    EXPECT_FALSE(Doc()->OnOpenDocument(u"\\My Documents\\missing.png"));
    EXPECT_EQ(Doc()->m_note, u"stays");
    EXPECT_EQ(View()->m_pictureSize, CSize(40, 30));
    EXPECT_EQ(CallsOf("messagebox").size(), 1u);
}

TEST_F(DocumentTest, OpeningAddsToTheRecentFilesAndPlaysTheSidecarsSound) {
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    Doc()->m_playSound = 1;
    Doc()->m_soundFile = u"\\Windows\\chime.wav";
    Doc()->MarkAnnotationsChanged();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\b.png"));
    EXPECT_TRUE(CallsOf("sound").empty());
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\a.png"));
    const auto sounds = CallsOf("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].text, u"\\Windows\\chime.wav");
    EXPECT_EQ((*app->m_pRecentFileList)[0], u"\\My Documents\\a.png");
    EXPECT_EQ((*app->m_pRecentFileList)[1], u"\\My Documents\\b.png");
}

}  // namespace
}  // namespace gallery_test
