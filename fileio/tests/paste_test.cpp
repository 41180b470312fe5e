// The private clipboard format: the selection written by the native writer
// in selection mode and pasted by the reader onto another workbook.
#include <random>
#include <string>

#include "book_snapshot.h"
#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/formula/cmdstream.h"
#include "engine/model/heap.h"
#include "engine/formula/namedefs.h"
#include "engine/model/names.h"
#include "fileio/native/native.h"
#include "fileio/native/native_format.h"
#include "fileio/streams/stream.h"
#include "fileio_fixture.h"
#include "random_book.h"
#include "records_fixture.h"
#include "engine/model/session.h"

namespace {

// Copies and pastes through one memory stream, clip_, which Copy fills and Paste reads. placed_
// holds the range the last paste reported.
class PasteTest : public FileTest {
protected:
    // clip_ may still hold the last copy's buffer, so it is freed before the fixture's own
    // teardown.
    void TearDown() override {
        MemoryStreamFree(clip_);
        FileTest::TearDown();
    }
    // Copies `range` of the active sheet into the clipboard stream.
    void Copy(const CellRange& range) {
        // Any earlier copy's buffer is freed first, so each Copy starts from an empty clipboard.
        MemoryStreamFree(clip_);
        SaveContext save;
        save.mode = SaveMode::Selection;
        save.stream = &clip_;
        save.selection = &range;
        ClearAppError();
        // Clearing first means the check below sees only this save's error.
        SaveNative(*CurrentSession().document, save);
        ASSERT_EQ(AppErrorPending(), 0);
    }
    // Pastes the clipboard stream at (column, row) of the active sheet.
    bool Paste(int column, int row, CommandStream* undo = nullptr) {
        // A separate stream reads clip_'s buffer up to the length Copy wrote, so clip_ keeps its
        // data for later pastes.
        MemoryStream in(clip_.buffer);
        in.length = clip_.length;
        LoadContext load;
        // The paste lands on the active sheet of whichever workbook is current, not necessarily
        // the one copied from.
        CellPos target{int16_t(row), int16_t(column), int16_t(CurrentSession().document->activeSheet->index)};
        InitLoadContext(load, 1, &in, &target, undo);
        ClearAppError();
        bool ok = LoadNative(*CurrentSession().document, load);
        // placed_ is taken from the load context even when the paste is refused.
        placed_ = load.placed;
        return ok;
    }
    // What the region shows: every cell's value and effective style.
    std::vector<std::string> Region(const CellRange& r) {
        std::vector<std::string> out;
        const WorkbookDoc& doc = *CurrentSession().document;
        const Worksheet& s = *doc.activeSheet;
        for (int row = r.row1; row <= r.row2; ++row)
            for (int c = r.col1; c <= r.col2; ++c) {
                const CellRecord* cell = SheetGetCell(s, c, row);
                int style = SheetCellStyle(s, c, row);
                // Cells with no value and style 0 are skipped, so a missing cell and an empty
                // unstyled one read the same.
                if ((!cell || cell->value.IsEmpty()) && style == 0) continue;
                std::string value = "empty";
                if (cell && cell->value.Type() == kValueFormula)
                    value = "formula " + snapshot::U8(FormulaRecText(cell->value.Formula()).c_str()) + " = " +
                            snapshot::Value(cell->value.Formula()->result);
                else if (cell) value = snapshot::Value(cell->value);
                // Positions are relative to the range's top-left corner, so a region in one
                // workbook compares with the same region in another.
                out.push_back(std::to_string(c - r.col1) + "," + std::to_string(row - r.row1) + " " + value + " " +
                              snapshot::Style(doc, style));
            }
        return out;
    }
    static void Put(int column, int row, const char16_t* text, int style = 0) {
        CellRecord cell;
        cell.style = int16_t(style);
        Worksheet& s = *CurrentSession().document->activeSheet;
        ParseCellInput(cell.value, text, CellPos{int16_t(row), int16_t(column), int16_t(s.index)}, nullptr, false);
        SheetStoreCell(s, column, row, cell);
    }

    MemoryStream clip_;
    CellRange placed_;
};

TEST_F(PasteTest, RandomSelectionsArriveAsTheyWere) {
    // Each of eight seeds builds a random workbook, copies a block of its first sheet and pastes
    // it at the same place in a second workbook.
    for (int seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        WorkbookDoc* a = NewWorkbookDoc();
        randombook::Build(rng, *a, {});
        WorkbookSetActiveSheet(*a, a->sheets[0]);
        const CellRange range{int16_t(seed % 3), 0, int16_t(25 + seed), int16_t(5 + seed % 4)};
        const std::vector<std::string> copied = Region(range);
        std::vector<std::u16string> sheetNames;
        for (int i = 0; i < a->sheets.size; ++i) sheetNames.push_back(a->sheets[i]->name);
        Copy(range);

        // Another workbook: its own cells where the block goes, its own
        // "Growth", no "Total".
        WorkbookDoc* b = NewBook(int(sheetNames.size()));
        // The receiving workbook gets the same sheet names, so pasted references to other sheets
        // find their targets.
        for (size_t i = 0; i < sheetNames.size(); ++i) WorkbookRenameSheet(*b, int(i), sheetNames[i].c_str());
        DefineName(*b->names, u"Growth", u"=7");
        // Every third row of column B lies under the block. The region comparison shows any such
        // cell the paste failed to replace.
        for (int r = 0; r < 30; r += 3) Put(1, r, u"old");
        CommandStream undo;
        ASSERT_TRUE(Paste(range.col1, range.row1, &undo)) << AppErrorPending();
        EXPECT_GT(undo.length, 0u);
        EXPECT_EQ(snapshot::Join(Region(range)), snapshot::Join(copied));
        // Index 0 is b's own Growth, so the pasted formulas must use it instead of adding a second
        // one.
        EXPECT_EQ(FindDefinedName(*b->names, u"Growth"), 0);  // reused
        const bool usesTotal = snapshot::Join(copied).find("=Total") != std::string::npos;
        EXPECT_EQ(FindDefinedName(*b->names, u"Total") >= 0, usesTotal) << "added only when a pasted formula uses it";
        ResetCommandStream(undo);
        // The undo stream is reset and the session replaced before the next seed.
        FreshSession();
    }
}

TEST_F(PasteTest, PastedTextsAreNewStrings) {
    NewBook(1);
    Put(0, 0, u"same");
    Copy(CellRange{0, 0, 0, 0});
    ASSERT_TRUE(Paste(2, 2));
    const CellRecord* a = SheetGetCell(*CurrentSession().document->activeSheet, 0, 0);
    const CellRecord* b = SheetGetCell(*CurrentSession().document->activeSheet, 2, 2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(snapshot::U8(ValueText(b->value)), "same");
    // The text matches, but the ids differ: the paste adds its own string and does not share the
    // source cell's.
    EXPECT_NE(a->value.TextId(), b->value.TextId());
    EXPECT_EQ(placed_.row1, 2);
    EXPECT_EQ(placed_.col2, 2);
}

TEST_F(PasteTest, APasteThatDoesNotFitIsRefused) {
    NewBook(1);
    Put(0, 0, u"1");
    Put(3, 0, u"2");
    Copy(CellRange{0, 0, 0, 3});
    const std::string before = snapshot::Join(snapshot::Book(*CurrentSession().document));
    // The block spans columns 0 to 3. Placed at 253 it would end at 256, while at 252 it ends at
    // 255 and is accepted. The refused paste must leave the whole workbook unchanged.
    EXPECT_FALSE(Paste(253, 5));
    EXPECT_EQ(AppErrorPending(), kErrPasteOutOfBounds);
    EXPECT_EQ(snapshot::Join(snapshot::Book(*CurrentSession().document)), before);
    ClearAppError();
    EXPECT_TRUE(Paste(252, 5));
}

// Damaged clipboard data change nothing: they are checked whole first.
TEST_F(PasteTest, DamagedDataPasteNothing) {
    std::mt19937 rng(5);
    WorkbookDoc* a = NewWorkbookDoc();
    randombook::Options o;
    o.cellsPerSheet = 30;
    randombook::Build(rng, *a, o);
    WorkbookSetActiveSheet(*a, a->sheets[0]);
    Copy(CellRange{0, 0, 20, 8});
    // The good bytes are kept aside so that every round starts from a fresh copy of them.
    const std::string good(reinterpret_cast<const char*>(clip_.Data()), clip_.length);
    MemoryStreamFree(clip_);
    NewBook(2);
    Put(0, 0, u"keep");
    std::mt19937 mutate(17);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(mutate)); };
    const std::string before = snapshot::Join(snapshot::Book(*CurrentSession().document));
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bad = good;
        // The first 300 rounds cut the data to a random shorter length. The rest overwrite one to
        // three random bytes with random values.
        if (round < 300) bad.resize(pick(bad.size()));
        else
            for (int k = 0; k < 1 + int(pick(3)); ++k) bad[pick(bad.size())] = char(pick(256));
        MemoryStreamFree(clip_);
        clip_.Write(bad.data(), uint32_t(bad.size()));
        if (Paste(1, 1)) {
            // Accepted data changed the sheet: start again from the original.
            NewBook(2);
            Put(0, 0, u"keep");
            continue;
        }
        ++refused;
        int32_t code = AppErrorPending();
        // A refused paste must report one of these two errors and leave the workbook exactly as
        // before.
        ASSERT_TRUE(code == kErrNotLumoFile || code == kErrPasteOutOfBounds) << round << ": " << code;
        ASSERT_EQ(snapshot::Join(snapshot::Book(*CurrentSession().document)), before) << round;
    }
    // More than a third of the 1500 rounds must be refused.
    EXPECT_GT(refused, 500);
}

TEST_F(PasteTest, WorkbookRecordsAreRefusedInPasteData) {
    NewBook(1);
    Put(0, 0, u"x");
    Copy(CellRange{0, 0, 0, 0});
    std::string bytes(reinterpret_cast<const char*>(clip_.Data()), clip_.length);
    std::vector<FileRecord> r = SplitRecords(bytes);
    // A task slipped into clipboard data would reach the receiving workbook.
    FileRecord task{native::kRecTask, std::string(12, '\0') + U32Bytes(0) + U32Bytes(1) + U32Bytes(1) + '\0' +
                                          U32Bytes(1) + '\0' + U32Bytes(1) + U32Bytes(1) + '\0'};
    // The task record goes just before the data's last record, inside the stream the reader
    // checks.
    r.insert(r.end() - 1, task);
    bytes = JoinRecords(r);
    MemoryStreamFree(clip_);
    clip_.Write(bytes.data(), uint32_t(bytes.size()));
    EXPECT_FALSE(Paste(2, 2));
    EXPECT_EQ(AppErrorPending(), kErrNotLumoFile);
    // The refusal also leaves the receiving workbook without tasks.
    EXPECT_EQ(CurrentSession().document->tasks->size, 0);
}

}  // namespace
