/*
 * Exercises defined names and variables in a workbook: case-insensitive lookup and replacement,
 * scopes per sheet, definitions that fail to compile, relative references, deletion that keeps the
 * entry, and adjustments when sheets are deleted or added. It also covers the save and load passes
 * over compiled tokens, and names that collide with function names. Compiled programs are read
 * directly: one opcode byte followed by little-endian operands, such as a u32 string-pool id or a
 * u16 name index.
 */
#include <string>

#include "compiler_fixture.h"
#include "engine/formula/formulatext.h"
#include "engine/formula/calls.h"
#include "engine/formula/functable.h"
#include "engine/formula/namedefs.h"
#include "engine/formula/validate.h"
#include "engine/model/names.h"
#include "engine/model/reference.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

using NamesTest = CompilerTest;

namespace {

// A name is rendered relative to the sheet's active cell, so the same name reads differently after
// SetActive.
std::u16string Text(const NameArray& names, int32_t i) {
    WCHAR out[kFormulaTextUnits];
    NameToText(names, i, out);
    return out;
}

void SetActive(Worksheet* sheet, int column, int row) {
    // PackedCell takes the row first, so the arguments are swapped here.
    sheet->selection.active = PackedCell{uint16_t(row), uint16_t(column)};
}

}  // namespace

TEST_F(NamesTest, RedefiningInAnotherCaseReplaces) {
    NameArray& names = *doc->names;
    EXPECT_EQ(DefineName(names, u"Tax", u"=1"), 0);
    EXPECT_EQ(DefineName(names, u"Other", u"=2"), 1);
    // A match found in another case keeps index 0 but takes the new spelling and definition.
    EXPECT_EQ(DefineName(names, u"TAX", u"=3"), 0);
    ASSERT_EQ(names.size, 2);
    EXPECT_EQ(std::u16string(names[0].name), u"TAX");
    EXPECT_EQ(Text(names, 0), u"=3");
    EXPECT_EQ(FindDefinedName(names, u"tax"), 0);
    EXPECT_EQ(FindDefinedName(names, u"none"), -1);
}

TEST_F(NamesTest, ANameWithAnErrorKeepsTheOldDefinition) {
    NameArray& names = *doc->names;
    ASSERT_EQ(DefineName(names, u"Tax", u"=1"), 0);
    ClearAppError();
    // A definition that fails to compile returns -1 and leaves the earlier definition in place; a
    // new name that fails is not added at all.
    EXPECT_EQ(DefineName(names, u"Tax", u"=1+"), -1);
    EXPECT_EQ(AppErrorPending(), kErrUnexpectedEnd);
    ClearAppError();
    EXPECT_EQ(Text(names, 0), u"=1");
    EXPECT_EQ(DefineName(names, u"New", u"=)"), -1);
    EXPECT_EQ(names.size, 1);
    ClearAppError();
}

TEST_F(NamesTest, RelativeNamesResolveFromTheCellThatUsesThem) {
    NameArray& names = *doc->names;
    SetActive(sheet, 1, 1);  // B2
    // Relative references are stored as offsets from the active cell: A1 seen from B2 is one row
    // up and one column left, which reads as B2 from C3.
    ASSERT_EQ(DefineName(names, u"Left", u"=A1"), 0);
    EXPECT_EQ(Text(names, 0), u"=A1");
    SetActive(sheet, 2, 2);  // C3
    EXPECT_EQ(Text(names, 0), u"=B2");
    // Used from D5, the stored offsets name C4.
    const uint8_t* code = CodeBlobCode(names[0].program);
    ASSERT_EQ(code[0], kOpCell);
    PackedCell cell{le::ReadU16(code + 1), le::ReadU16(code + 3)};
    CellPos d5{4, 3, 0};
    MakeRefAbsolute(cell, CellPosBase(d5));
    EXPECT_EQ(cell.row, 3);
    EXPECT_EQ(cell.col, 2);
}

TEST_F(NamesTest, DeletedNamesKeepTheirEntry) {
    NameArray& names = *doc->names;
    ASSERT_EQ(DefineName(names, u"T", u"=\"text\""), 0);
    // The string literal's token holds its pool id, and the name holds the one reference to it.
    int32_t id = int32_t(le::ReadU32(CodeBlobCode(names[0].program) + 1));
    EXPECT_EQ(PoolRefCount(CurrentSession().stringPool, id), 1u);
    // Deletion frees the program and releases the string but keeps the entry, so the indexes of
    // other names stay valid and a later definition finds the slot again.
    DeleteDefinedName(CurrentSession(), names, 0);
    EXPECT_EQ(names[0].program, nullptr);
    EXPECT_FALSE(PoolIdValid(CurrentSession().stringPool, id));
    EXPECT_EQ(Text(names, 0), u"");
    EXPECT_EQ(DefineName(names, u"t", u"=2"), 0);  // found again and replaced
    EXPECT_EQ(names.size, 1);
}

TEST_F(NamesTest, GrownArraysStartWithoutSavedIndex) {
    NameArray names;
    DefinedName n;
    // Entries skipped by growth start with savedIndex -1 and no program, not all zeros.
    ASSERT_TRUE(NameArraySetAtGrow(names, 3, n));
    EXPECT_EQ(names[1].savedIndex, -1);
    EXPECT_EQ(names[1].program, nullptr);
    ArrayFree(names);
}

TEST_F(NamesTest, VariablesAreOneEntryPerName) {
    VariableArray& vars = *doc->variables;
    EXPECT_EQ(SetVariable(CurrentSession(), vars, StrDup(u"x")), 0);
    SetTextValue(vars[0].value, u"kept?");
    // The same name in another case finds entry 0 again and resets its value to empty.
    EXPECT_EQ(SetVariable(CurrentSession(), vars, StrDup(u"X")), 0);
    EXPECT_TRUE(vars[0].value.IsEmpty());
    EXPECT_EQ(vars.size, 1);
    EXPECT_EQ(FindVariable(vars, u"x"), 0);
    ClearVariables(CurrentSession(), vars);
    EXPECT_EQ(vars.size, 0);
    EXPECT_EQ(FindVariable(vars, u"x"), -1);
}

TEST_F(NamesTest, DeletingASheetAdjustsCompiledNames) {
    NameArray& names = *doc->names;
    ASSERT_EQ(DefineName(names, u"Both", u"=Sheet2:Sheet3!A1"), 0);
    ASSERT_EQ(DefineName(names, u"Gone", u"=Sheet2!A1"), 1);
    ASSERT_EQ(DefineName(names, u"First", u"=Sheet1!A1"), 2);
    // Deleting Sheet2 shrinks the range that spans it to Sheet3 and turns a reference to Sheet2
    // alone into a reference error.
    WorkbookDeleteSheet(*doc, 1);
    EXPECT_EQ(Text(names, 0), u"=Sheet3!A1");
    EXPECT_EQ(Text(names, 1), u"=!!Ref");
    EXPECT_EQ(Text(names, 2), u"=Sheet1!A1");
}

// A formula on a sheet sees that sheet's name first, then the workbook's;
// defining a name replaces the one of its own scope only.
TEST_F(NamesTest, ASheetsOwnNameComesBeforeTheWorkbooks) {
    NameArray& names = *doc->names;
    ASSERT_EQ(DefineName(names, u"Tax", u"=1"), 0);
    // The fourth argument is the sheet index of the name's scope; without it, a name is defined at
    // workbook scope.
    ASSERT_EQ(DefineName(names, u"tax", u"=2", 1), 1);
    ASSERT_EQ(DefineName(names, u"TAX", u"=3", 2), 2);
    ASSERT_EQ(DefineName(names, u"Tax", u"=4", 1), 1);  // its own scope's, replaced
    ASSERT_EQ(names.size, 3);
    EXPECT_EQ(Text(names, 1), u"=4");
    const struct {
        int32_t sheet;
        int32_t found;
    } kCases[] = {{kWorkbookScope, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 0}};
    for (const auto& c : kCases) {
        EXPECT_EQ(FindDefinedName(names, u"tAx", c.sheet), c.found) << c.sheet;
        // Compiling is skipped for scopes that are not sheets of the workbook.
        if (c.sheet < 0 || c.sheet >= doc->sheets.size) continue;
        // The compiler finds what the formula's sheet sees.
        Result r = Compile(u"=Tax", false, CellPos{0, 0, int16_t(c.sheet)});
        ASSERT_EQ(r.error, 0);
        ASSERT_EQ(r.code[0], kOpName);
        EXPECT_EQ(le::ReadU16(r.code.data() + 1), c.found) << c.sheet;
    }
    // Without a workbook name of the text, another sheet sees none.
    ASSERT_EQ(DefineName(names, u"Own", u"=5", 2), 3);
    EXPECT_EQ(FindDefinedName(names, u"own", 1), -1);
    EXPECT_EQ(FindDefinedName(names, u"own", 2), 3);
}

// A deleted sheet's names are deleted and seen by no formula; the names of
// the sheets after it follow them.
TEST_F(NamesTest, DeletingASheetTakesItsNamesAlong) {
    NameArray& names = *doc->names;
    ASSERT_EQ(DefineName(names, u"Tax", u"=1"), 0);
    ASSERT_EQ(DefineName(names, u"Tax", u"=2", 1), 1);
    ASSERT_EQ(DefineName(names, u"Tax", u"=3", 2), 2);
    WorkbookDeleteSheet(*doc, 1);
    // The deleted sheet's name loses both its scope and its program, and the name scoped to sheet
    // 2 moves to index 1.
    EXPECT_EQ(names[1].sheet, kNoScope);
    EXPECT_EQ(names[1].program, nullptr);
    EXPECT_EQ(names[2].sheet, 1);
    EXPECT_EQ(FindDefinedName(names, u"Tax", 0), 0);
    EXPECT_EQ(FindDefinedName(names, u"Tax", 1), 2);
    // A new sheet in its place starts without names of its own.
    WorkbookAddSheet(*doc, nullptr);
    // The added sheet, at index 2, sees only the workbook's name.
    EXPECT_EQ(FindDefinedName(names, u"Tax", 2), 0);
}

TEST_F(NamesTest, SavingAndLoadingKeepTextsAndNames) {
    NameArray& names = *doc->names;
    ASSERT_EQ(DefineName(names, u"Nm", u"=1"), 0);
    Result r = Compile(u"=\"abc\"&Nm");
    ASSERT_EQ(r.error, 0);
    // The blob is a u32 code length followed by the code, which is the form the save and load
    // passes take.
    std::vector<uint8_t> blob(4 + r.code.size());
    le::WriteU32(blob.data(), uint32_t(r.code.size()));
    std::copy(r.code.begin(), r.code.end(), blob.begin() + 4);
    int32_t text = int32_t(le::ReadU32(r.code.data() + 1));

    // The writer's pass: saved ids given to the live items and the names.
    PoolSetSavedId(CurrentSession().stringPool, text, 0);
    names[0].savedIndex = 0;
    // Saving replaces the pool id in the string token with the item's saved id, 0.
    PrepareTokensForSave(CurrentSession(), blob.data(), true);
    EXPECT_EQ(le::ReadU32(blob.data() + 4 + 1), 0u);

    // The reader's pass into a fresh string.
    int32_t loaded = PoolAdd(CurrentSession().stringPool, u"abc", 8, 0);
    int32_t stringMap[1] = {loaded};
    int32_t nameMap[1] = {0};
    uint32_t isVolatile = 1;
    // Ids in the blob are looked up in the string and name maps by index. The pass writes 0 to
    // isVolatile for this formula.
    RemapTokensAfterLoad(CurrentSession(), blob.data(), stringMap, 1, nameMap, 1, &isVolatile);
    EXPECT_EQ(isVolatile, 0u);
    EXPECT_EQ(PoolRefCount(CurrentSession().stringPool, loaded), 1u);
    FormulaTextState state;
    WCHAR out[kFormulaTextUnits];
    EXPECT_EQ(std::u16string(FormulaToText(state, blob.data(), CellPos{}, out)), u"=\"abc\"&Nm");
}

// A workbook may hold a name given before a function of that name was
// added (Rank, Text): the name stays reachable where it is not called, and
// the function where it is.
TEST_F(NamesTest, ANameOfAnAddedFunctionStaysReachable) {
    NameArray& names = *doc->names;
    ASSERT_EQ(DefineName(names, u"Rank", u"=5"), 0);
    CommandStream stream;
    // Without parentheses, Rank compiles as a reference to the name; with them, it compiles as a
    // call to the function.
    ASSERT_EQ(CompileText(u"=Rank*2", stream, CellPos{}, false), -1);
    uint8_t* program = FinishCommandStream(stream);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(CodeBlobCode(program)[0], kOpName);
    FreeCodeBlob(program);
    CommandStream call;
    ASSERT_EQ(CompileText(u"=Rank(1, A1:A2)", call, CellPos{}, false), -1);
    program = FinishCommandStream(call);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(ProgramCallsFunction(program, kFnRank));
    FreeCodeBlob(program);
}
