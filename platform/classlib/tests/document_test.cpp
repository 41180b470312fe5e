/*
 * Drives the document/view path: a single-document template makes a frame, a CNotesDoc and a
 * CNotesView, and the tests save and open through the app and frame commands. They check the bytes
 * written, the messages shown, the modified flag, the path and title, and the recent-file list.
 * CNotesDoc stores a count followed by each LONG and can be told to throw half-way through a
 * store. Each test gets its own temporary device and harness; SetUp makes the document with
 * OnFileNew, and TearDown destroys the main window if it still exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/app.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/doc.h"
#include "platform/classlib/doctempl.h"
#include "platform/classlib/file.h"
#include "platform/classlib/frame.h"
#include "platform/classlib/view.h"
#include "platform/classlib/tests/res/ids.h"
#include "platform/display/harness.h"
#include "platform/kernel/files.h"
#include "platform/kernel/testing.h"

HINSTANCE classlibtestResourceModule();

namespace {

class CNotesDoc : public CDocument {
    DECLARE_DYNCREATE(CNotesDoc)
public:
    std::vector<LONG> values;
    bool failWhileStoring = false;
    // Storing writes the count as a DWORD and then each value. Loading reads the count and throws
    // when it is above 1000, before sizing the vector.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << DWORD(values.size());
            for (LONG v : values) ar << v;
            // The throw comes after the values have been written, so the save fails part-way
            // through.
            if (failWhileStoring) throw CFileException(CFileException::diskFull);
        } else {
            DWORD n = 0;
            ar >> n;
            if (n > 1000) throw CArchiveException(CArchiveException::badIndex);
            values.assign(n, 0);
            for (LONG& v : values) ar >> v;
        }
    }
    // OnFileNew empties values through this, as the Save As test checks.
    void DeleteContents() override { values.clear(); }
};
IMPLEMENT_DYNCREATE(CNotesDoc, CDocument)

class CNotesView : public CView {
    DECLARE_DYNCREATE(CNotesView)
public:
    int updates = 0;
    // Each update is counted, so the open test can see the view was told about the new contents.
    void OnUpdate(CView*, LPARAM, CObject*) override { ++updates; }
};
IMPLEMENT_DYNCREATE(CNotesView, CView)

std::vector<BYTE> ReadAll(const char16_t* path) {
    std::vector<BYTE> bytes;
    CFile f;
    // A file that cannot be opened reads as no bytes.
    if (!f.Open(path, CFile::modeRead)) return bytes;
    bytes.resize(size_t(f.GetLength()));
    if (!bytes.empty()) f.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

void WriteAll(const char16_t* path, const std::vector<BYTE>& bytes) {
    // The constructor opens the file with modeCreate, so any old contents are replaced.
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    if (!bytes.empty()) f.Write(bytes.data(), UINT(bytes.size()));
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(classlibtestResourceModule());
        app.SetRegistryKey(u"Test");
        // LoadStdProfileSettings(4) gives the app the recent-file list that the Save As test
        // reads.
        app.LoadStdProfileSettings(4);
        app.AddDocTemplate(new CSingleDocTemplate(IDR_TEST, RUNTIME_CLASS(CNotesDoc), RUNTIME_CLASS(CFrameWnd),
                                                  RUNTIME_CLASS(CNotesView)));
        app.OnFileNew();
        t.PumpUntilIdle();
        // The active document is kept in doc; opening a file in this single-document app reuses
        // the same object, as the open returning doc shows.
        doc = static_cast<CNotesDoc*>(static_cast<CFrameWnd*>(AfxGetMainWnd())->GetActiveDocument());
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        if (AfxGetMainWnd()) AfxGetMainWnd()->DestroyWindow();
    }
    std::vector<user::testhooks::Call> Boxes() {
        std::vector<user::testhooks::Call> boxes;
        for (const auto& c : t.Calls())
            if (c.kind == "messagebox") boxes.push_back(c);
        return boxes;
    }

    device::ScopedTempDevice device;
    display::TestHarness t;
    CWinApp app{u"Tester"};
    CNotesDoc* doc = nullptr;
};

TEST_F(DocumentTest, SaveAsWritesTheArchiveAndReopeningReadsItBack) {
    doc->values = {7, -1};
    doc->SetModifiedFlag();
    // The queued answer plays the file dialog's result, button 1 with this path, so Save As runs
    // without waiting.
    t.Answer("filedialog", 1, u"\\My Documents\\n.tnt");
    AfxGetMainWnd()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), u"\\My Documents\\n.tnt");
    EXPECT_EQ(doc->GetTitle(), u"n");
    // The count 2 and then 7 and -1, each four bytes with the lowest byte first.
    const std::vector<BYTE> expected = {2, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ReadAll(u"\\My Documents\\n.tnt"), expected);

    app.OnFileNew();
    EXPECT_TRUE(doc->values.empty());
    ASSERT_EQ(app.OpenDocumentFile(u"\\My Documents\\n.tnt"), doc);
    EXPECT_EQ(doc->values, (std::vector<LONG>{7, -1}));
    EXPECT_EQ((*app.m_pRecentFileList)[0], u"\\My Documents\\n.tnt");
    EXPECT_GT(static_cast<CNotesView*>(doc->GetFirstView())->updates, 0);
}

TEST_F(DocumentTest, AFileThatDoesNotReadGivesTheMessageAndAnEmptyDocument) {
    WriteAll(u"\\bad.tnt", {0xFF, 0xFF, 0xFF, 0x7F});
    // The file written above is read as a count above 1000, so loading throws; the bad file and
    // the missing one both return null with the same message, and the document is left empty with
    // no path.
    EXPECT_EQ(app.OpenDocumentFile(u"\\bad.tnt"), nullptr);
    EXPECT_EQ(app.OpenDocumentFile(u"\\missing.tnt"), nullptr);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"bad.tnt could not be opened.");
    EXPECT_EQ(boxes[1].text, u"missing.tnt could not be opened.");
    EXPECT_TRUE(doc->values.empty());
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
}

TEST_F(DocumentTest, InvalidNamesAreRefusedBeforeAnyFileIsTouched) {
    // Names holding characters such as < > or | are refused with a message; DoSave returns false
    // and OpenDocumentFile returns null.
    EXPECT_FALSE(doc->DoSave(u"\\My Documents\\a<b>.tnt"));
    EXPECT_EQ(app.OpenDocumentFile(u"\\x|y.tnt"), nullptr);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"\"\\My Documents\\a<b>.tnt\" is not a valid file name.");
}

TEST_F(DocumentTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    doc->values = {1};
    ASSERT_TRUE(doc->DoSave(u"\\keep.tnt"));
    const std::vector<BYTE> before = ReadAll(u"\\keep.tnt");
    doc->values = {1, 2, 3};
    doc->SetModifiedFlag();
    doc->failWhileStoring = true;  // as a full card would, half-way through
    // The failed store shows one message, leaves the old bytes on the card and keeps the document
    // marked as modified.
    EXPECT_FALSE(doc->DoSave(u"\\keep.tnt"));
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"keep.tnt could not be saved. The file as it was before is kept.");
    EXPECT_EQ(ReadAll(u"\\keep.tnt"), before);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocumentTest, ClosingWithChangesAsksAndCancelKeepsTheProgram) {
    doc->SetModifiedFlag();
    // Cancel on the save prompt keeps the main window; No on the second prompt closes it without
    // saving.
    t.Answer("messagebox", IDCANCEL);
    AfxGetMainWnd()->SendMessage(WM_CLOSE);
    ASSERT_NE(AfxGetMainWnd(), nullptr);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Save changes to Notes?");
    t.Answer("messagebox", IDNO);
    AfxGetMainWnd()->SendMessage(WM_CLOSE);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

}  // namespace
