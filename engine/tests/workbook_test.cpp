/*
 * Tests how a workbook is built, how its sheets are named, added, renamed, found and deleted, and
 * how sheet ranges are written as text. Each test runs on the SheetTest fixture, which provides
 * the workbook `doc`, the `host` counters, and `session_`. The host counters record tab, task and
 * menu calls so that the tests can check them. Several tests also read the application error left
 * pending after a failed call.
 */
#include <string>

#include "engine/model/reference.h"
#include "engine/text/reftext.h"
#include "sheet_fixture.h"
#include "engine/model/session.h"

using WorkbookTest = SheetTest;

// A fresh workbook has three sheets named Sheet1 to Sheet3, each with its index equal to its
// position and the first one active, plus six fonts, one style and a 56-entry palette.
TEST_F(WorkbookTest, ANewWorkbook) {
    ASSERT_EQ(doc->sheets.size, 3);
    EXPECT_EQ(CurrentSession().document, doc);
    EXPECT_EQ(doc->activeSheet, doc->sheets[0]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc->sheets[i]->index, i);
        // The digit is built as u'1' + i, so i = 2 gives u"Sheet3".
        EXPECT_EQ(std::u16string(doc->sheets[i]->name), u"Sheet" + std::u16string(1, char16_t(u'1' + i)));
    }
    EXPECT_EQ(host.globalTaskLoads, 1);
    EXPECT_EQ(doc->taskChoice, -1);
    EXPECT_EQ(doc->pasteSpecial.contents, 1u);
    EXPECT_EQ(doc->pasteSpecial.skipEmpty, 0u);

    ASSERT_EQ(doc->fonts.size, 6);
    // The fonts differ only in face, attributes, weight and reserved; height 200, colour 0x7FFF
    // and character set 1 are checked as common to all six. Entries 3 and 4 are expected to be
    // identical.
    struct Font {
        const char16_t* face;
        uint16_t attributes, weight;
        uint8_t reserved;
    } fonts[] = {{u"Tahoma", 0, 400, 0x37}, {u"Arial", 1, 700, 0}, {u"Arial", 2, 400, 0},
                 {u"Arial", 3, 700, 0},     {u"Arial", 3, 700, 0}, {u"Arial", 0, 400, 0}};
    for (int i = 0; i < 6; ++i) {
        const FontRec& f = doc->fonts[i];
        EXPECT_EQ(std::u16string(f.face), fonts[i].face);
        EXPECT_EQ(f.attributes, fonts[i].attributes);
        EXPECT_EQ(f.weight, fonts[i].weight);
        EXPECT_EQ(f.reserved, fonts[i].reserved);
        EXPECT_EQ(f.height, 200);
        EXPECT_EQ(f.color, 0x7FFF);
        EXPECT_EQ(f.charSet, 1);
    }
    // The single style is locked and not hidden, with pattern colour 64 and background colour 65.
    ASSERT_EQ(doc->styles.size, 1);
    const CellStyle& s = doc->styles[0];
    EXPECT_TRUE(StyleLocked(s));
    EXPECT_FALSE(StyleHidden(s));
    EXPECT_EQ(StylePatternColor(s), 64);
    EXPECT_EQ(StyleBackgroundColor(s), 65);
    EXPECT_EQ(StylePattern(s), 0);
    EXPECT_EQ(StyleVAlign(s), 2);
    EXPECT_EQ(s.w[0], 0);

    EXPECT_EQ(doc->paletteCount, 56);
    struct Colour {
        int index;
        COLORREF rgb;
    } colours[] = {{8, RGB(0, 0, 0)},        {10, RGB(0xFF, 0, 0)},       {25, RGB(0x80, 0x20, 0x60)},
                   {40, RGB(0, 0xCC, 0xFF)}, {41, RGB(0x69, 0xFF, 0xFF)}, {63, RGB(0x42, 0x42, 0x42)}};
    // Palette slots start at colour index 8, so index 63 reads palette[55], the last of the 56.
    for (const Colour& c : colours) EXPECT_EQ(doc->palette[c.index - 8], c.rgb) << c.index;
}

TEST_F(WorkbookTest, AnEmptyWorkbookHasNoTables) {
    FreshSession();
    WorkbookDoc* empty = NewWorkbookDoc();
    // WorkbookNew with 0 reports success but creates no sheets, fonts or styles, so no sheet can
    // be active.
    EXPECT_EQ(WorkbookNew(*empty, 0), 1);
    EXPECT_EQ(empty->sheets.size, 0);
    EXPECT_EQ(empty->fonts.size, 0);
    EXPECT_EQ(empty->styles.size, 0);
    EXPECT_EQ(empty->activeSheet, nullptr);
    EXPECT_EQ(DocumentStyle(3).w[1], 0);  // lookups still answer
}

// After Sheet2 is deleted and Sheet3 is renamed, the names Sheet2 and Sheet3 are both free, yet
// the added sheet is called Sheet4: default numbers are not reused. It lands at index 2, after the
// two remaining sheets.
TEST_F(WorkbookTest, DefaultNamesKeepCounting) {
    WorkbookDeleteSheet(*doc, 1);
    EXPECT_TRUE(WorkbookRenameSheet(*doc, 1, u"Other"));
    Worksheet* added = WorkbookAddSheet(*doc, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(std::u16string(added->name), u"Sheet4");
    EXPECT_EQ(added->index, 2);
}

// A rename fails when another sheet already has the name ignoring case, including for Cyrillic
// letters. Renaming a sheet to its own name in other letters succeeds. An index outside the sheets
// fails, and a name that is not found gives -1.
TEST_F(WorkbookTest, RenamingComparesNamesIgnoringCase) {
    EXPECT_FALSE(WorkbookRenameSheet(*doc, 1, u"SHEET1"));
    EXPECT_EQ(std::u16string(doc->sheets[1]->name), u"Sheet2");
    EXPECT_TRUE(WorkbookRenameSheet(*doc, 0, u"SHEET1"));
    EXPECT_EQ(std::u16string(doc->sheets[0]->name), u"SHEET1");
    EXPECT_TRUE(WorkbookRenameSheet(*doc, 1, u"Лист"));
    EXPECT_FALSE(WorkbookRenameSheet(*doc, 2, u"ЛИСТ"));
    EXPECT_FALSE(WorkbookRenameSheet(*doc, 7, u"x"));
    EXPECT_EQ(WorkbookFindSheet(*doc, u"лист"), 1);
    EXPECT_EQ(WorkbookFindSheet(*doc, u"sheet3"), 2);
    EXPECT_EQ(WorkbookFindSheet(*doc, u"Sheet9"), -1);
}

// Names are cut to their first 39 units, both when adding and when renaming.
TEST_F(WorkbookTest, LongNamesAreCut) {
    std::u16string longName(60, u'x');
    Worksheet* s = WorkbookAddSheet(*doc, longName.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::u16string(s->name), longName.substr(0, 39));
    EXPECT_FALSE(WorkbookRenameSheet(*doc, 0, longName.c_str()));  // cut, it equals sheet 3's name
    // The leading 'y' makes the cut name 'y' plus 38 x's, which no other sheet has.
    EXPECT_TRUE(WorkbookRenameSheet(*doc, 0, (u"y" + longName).c_str()));
    EXPECT_EQ(std::u16string(doc->sheets[0]->name).size(), 39u);
}

// The sheets are filled up to kMaxSheets. One more add returns null, leaves the count unchanged
// and leaves kErrTooManySheets pending.
TEST_F(WorkbookTest, SheetCountIsBoundedBySheetIndexes) {
    while (doc->sheets.size < kMaxSheets) ASSERT_NE(WorkbookAddSheet(*doc, nullptr), nullptr);
    EXPECT_EQ(WorkbookAddSheet(*doc, u"One more"), nullptr);
    EXPECT_EQ(doc->sheets.size, kMaxSheets);
    EXPECT_EQ(AppErrorPending(), kErrTooManySheets);
    EXPECT_EQ(AppErrorText(kErrTooManySheets), u"A workbook cannot hold more than 245 sheets.");
}

TEST_F(WorkbookTest, AddingASheetWithoutMemory) {
    // The failed allocation makes the add return null with out-of-memory pending, and the sheet
    // count stays at 3.
    FailNthAllocation(1);
    EXPECT_EQ(WorkbookAddSheet(*doc, nullptr), nullptr);
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    EXPECT_EQ(doc->sheets.size, 3);
}

// One formula per sheet. Deleting sheet 1 removes its formula from the recalculation chain (3 to
// 2), renumbers the later sheet's formula origin from 2 to 1, and leaves the earlier one at 0.
TEST_F(WorkbookTest, DeletingASheet) {
    FormulaRec* later = PutFormula(*doc->sheets[2], 1, 1, 5);
    FormulaRec* earlier = PutFormula(*doc->sheets[0], 1, 1, 6);
    PutFormula(*doc->sheets[1], 1, 1, 7);
    ActivateSheet(*doc, 1);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 3);
    WorkbookDeleteSheet(*doc, 1);
    ASSERT_EQ(doc->sheets.size, 2);
    EXPECT_EQ(std::u16string(doc->sheets[1]->name), u"Sheet3");
    EXPECT_EQ(doc->sheets[1]->index, 1);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 2);  // the deleted sheet's formula left the chain
    EXPECT_EQ(later->origin.sheet, 1);
    EXPECT_EQ(earlier->origin.sheet, 0);
    EXPECT_EQ(host.removedTabs, std::vector<int>{1});
    EXPECT_EQ(host.selectedTabs.back(), 0);
    // The deleted sheet was active, so sheet 0 becomes active and its tab is selected.
    EXPECT_EQ(doc->activeSheet, doc->sheets[0]);
    WorkbookDeleteSheet(*doc, 5);  // no such sheet
    EXPECT_EQ(doc->sheets.size, 2);
}

TEST_F(WorkbookTest, SheetIndexesBeyondTheCountNameNoSheet) {
    // With three sheets only indexes 0 to 2 name a sheet.
    EXPECT_EQ(DocumentSheet(3), nullptr);
    EXPECT_EQ(DocumentSheet(-1), nullptr);
    EXPECT_NE(DocumentSheet(2), nullptr);
}

// first 255 with last 245 writes no sheet prefix, and a sheet span writes "first:last!". A name
// with a space is quoted, absolute adds $ signs, and a last index past the sheets writes #REF
// inside the quotes.
TEST_F(WorkbookTest, SheetRangesAsText) {
    WorkbookRenameSheet(*doc, 1, u"Data 1");
    struct Case {
        uint8_t first, last;
        CellRange range;
        bool absolute;
        const char16_t* text;
    } cases[] = {
        {255, 245, {0, 0, 1, 1}, false, u"A1:B2"},        {0, 2, {0, 0, 0, 0}, false, u"Sheet1:Sheet3!A1"},
        {1, 1, {0, 0, 0, 0}, false, u"'Data 1'!A1"},      {0, 0, {2, 2, 2, 2}, true, u"Sheet1!$C$3"},
        {0, 9, {0, 0, 0, 0}, false, u"'Sheet1:#REF'!A1"},
    };
    for (const Case& c : cases) {
        SheetRange r;
        r.firstSheet = c.first;
        r.lastSheet = c.last;
        r.range = c.range;
        WCHAR out[kRefTextMax];
        SheetRangeToText(r, out, c.absolute);
        EXPECT_EQ(std::u16string(out), c.text);
    }
}

TEST_F(WorkbookTest, DeletingTheSessionDeletesItsWorkbook) {
    PutText(0, 0, u"kept until the session goes");
    // Closing the session releases the workbook together with every heap block, its stored text
    // included, and removes the task menu once.
    session_.Close();
    EXPECT_EQ(CurrentSession().document, nullptr);
    EXPECT_EQ(AppHeapBlockCount(), 0u);
    EXPECT_EQ(host.taskMenuRemovals, 1);
    session_.Start();
}
