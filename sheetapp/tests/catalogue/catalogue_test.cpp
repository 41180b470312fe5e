// A worksheet function added as docs/ARCHITECTURE.md says, in this test's
// own build: one row (twice_row.inc, at the end of a copy of the function
// table), its handler (twice.h, twice.cpp) and its texts in both languages
// (twice.rc). Nothing else names it, and it reaches the compiler and the
// evaluator, the .xlsx names, the native files (as a value for their older
// readers), the clipboard and Insert Function.
#include <gtest/gtest.h>

#include <string>

#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/formula/formulatext.h"
#include "engine/formula/functable.h"
#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/session.h"
#include "engine/model/strings.h"
#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "fileio/xls/biff.h"
#include "fileio/fileformats.h"
#include "fileio/native/native_format.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/records_fixture.h"
#include "fileio/workbook_file.h"
#include "fileio/xlsx/xlsxformula.h"
#include "platform/base/text.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing_child.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/tests/lumo_fixture.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/window/usedfunctions.h"

namespace {

// The added function: the last row, found by its name.
int32_t Twice() { return FindFunction(u"Twice", 5); }

TEST(FunctionCatalogue, TheRowTakesTheNextIdAsAWorksheetFunction) {
    const int32_t id = Twice();
    ASSERT_EQ(id, kFunctionCount - 1);
    EXPECT_GE(id, kFirstAddedFunction);
    EXPECT_TRUE(IsWorksheetFunction(id));
    EXPECT_EQ(FindFunction(u"TWICE", 5), id);
    EXPECT_TRUE(IsCallableFunction(id, 1, false));
    EXPECT_FALSE(IsCallableFunction(id, 2, true));
    EXPECT_EQ(BiffNumberOfFunction(id), -1);  // BIFF has no number for it
}

class CatalogueFileTest : public FileTest {
protected:
    // Cell A1 holds 21 and A2 =Twice(A1), computed.
    WorkbookDoc* Book() {
        WorkbookDoc* doc = NewBook(1);
        Put(0, 0, u"21");
        Put(0, 1, u"=twice(A1)");
        RecalcAll(CurrentSession());
        return doc;
    }
    void Put(int column, int row, const char16_t* text) {
        Worksheet& s = *CurrentSession().document->sheets[0];
        CellRecord cell;
        cell.style = 0;
        ParseCellInput(cell.value, text, CellPos{int16_t(row), int16_t(column), int16_t(s.index)}, nullptr, false);
        ASSERT_EQ(AppErrorPending(), 0) << Utf16ToUtf8(text);
        SheetStoreCell(s, column, row, cell);
    }
    // A cell as the formula bar shows it, and its value.
    static std::u16string Shown(int column, int row) {
        CellRecord cell;
        SheetCopyCell(*CurrentSession().document->sheets[0], column, row, cell);  // borrowed
        return ValueToEditText(cell.value);
    }
    static double Number(int column, int row) {
        const CellValue* v = SheetCellResultPtr(*CurrentSession().document->sheets[0], column, row);
        return v && v->Type() == kValueNumber ? v->Number() : -1;
    }
    static int32_t CompileError(const char16_t* text) {
        ClearAppError();
        CommandStream stream;
        CompileText(text, stream, CellPos{0, 0, 0}, false);
        const int32_t error = AppErrorPending();
        ClearAppError();
        return error;
    }
};

TEST_F(CatalogueFileTest, TheCompilerAndTheEvaluatorKnowIt) {
    Book();
    EXPECT_EQ(Number(0, 1), 42);
    EXPECT_EQ(Shown(0, 1), u"=Twice(A1)");  // as the row spells it, however typed
    EXPECT_EQ(CompileError(u"=Twice()"), kErrFewArguments);
    EXPECT_EQ(CompileError(u"=Twice(1,2)"), kErrManyArguments);
    EXPECT_EQ(CompileError(u"=TWICE(Twice(1))"), 0);
}

TEST_F(CatalogueFileTest, XlsxTextsNameItWithTheFuturePrefix) {
    WorkbookDoc* doc = Book();
    // Text to program: with or without the prefix, only from .xlsx texts.
    for (const char16_t* text : {u"_xlfn.TWICE(A1)+1", u"twice(A1)+1"}) {
        XlsxFormulaNames names;
        std::vector<uint8_t> tokens;
        ASSERT_TRUE(XlsxFormulaToPtgs(text, names, tokens)) << Utf16ToUtf8(text);
        BiffSheetRefs refs;
        refs.ownFunctions = true;
        uint8_t* program =
            PtgsToCode(CurrentSession(), CellPos{1, 1, 0}, tokens.data(), tokens.size(), kBiff8, doc->codePage, &refs);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(FormulaToString(program, CellPos{1, 1, 0}), u"=Twice(A1)+1");
        FreeCodeBlob(program);
        // The same tokens from a BIFF file call nothing we know.
        refs.ownFunctions = false;
        EXPECT_EQ(
            PtgsToCode(CurrentSession(), CellPos{1, 1, 0}, tokens.data(), tokens.size(), kBiff8, doc->codePage, &refs),
            nullptr);
    }
    // Program to text; BIFF cannot say it.
    const CellRecord* cell = SheetGetCell(*doc->sheets[0], 0, 1);
    ASSERT_NE(cell, nullptr);
    const auto* program =
        static_cast<const uint8_t*>(PoolItem(CurrentSession().formulaPool, int32_t(cell->value.Formula()->program)));
    std::vector<uint8_t> tokens;
    ASSERT_TRUE(CodeToPtgs(*doc->session, 0, 1, program, tokens, false, false, doc->codePage, true));
    std::u16string text;
    ASSERT_TRUE(PtgsToXlsxFormula(tokens.data(), tokens.size(), *doc, text));
    EXPECT_EQ(text, u"_xlfn.TWICE(A1)");
    EXPECT_FALSE(CodeToPtgs(*doc->session, 0, 1, program, tokens, false, false, doc->codePage, false));

    // A whole file, read back by us and by openpyxl.
    WorkbookSave(*doc, u"\\twice.xlsx", kFileXlsx);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_TRUE(WorkbookOpen(u"\\twice.xlsx"));
    EXPECT_EQ(Shown(0, 1), u"=Twice(A1)");
    EXPECT_EQ(Number(0, 1), 42);
    if (device::RunChild({"/usr/bin/python3", "-c", "import openpyxl"}, "", std::chrono::seconds(60)).status != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string host = (device_.dir() / "twice.xlsx").string();
    device::ChildResult peer = device::RunChild(
        {"/usr/bin/python3", "-c",
         "import openpyxl, sys; print(openpyxl.load_workbook(sys.argv[1]).worksheets[0]['A2'].value)", host},
        "", std::chrono::seconds(60));
    ASSERT_EQ(peer.status, 0) << peer.out;
    EXPECT_EQ(peer.out, "=_xlfn.TWICE(A1)\n");
}

// The native file keeps the formula for us and its value for the readers
// that do not know the function.
TEST_F(CatalogueFileTest, NativeFilesKeepTheFormulaAndGiveOlderReadersItsValue) {
    WorkbookDoc* doc = Book();
    WorkbookSave(*doc, u"\\twice.lu", kFileNative);
    ASSERT_EQ(AppErrorPending(), 0);
    const std::vector<FileRecord> records = SplitRecords(ReadBytes(u"\\twice.lu"));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].data.substr(2, 2), U16Bytes(native::kWriterVersion));
    const size_t added = FindRecord(records, native::kRecAddedFunctionCells);
    ASSERT_LT(added, records.size());
    EXPECT_EQ(records[added].data, U16Bytes(1) + U16Bytes(0) + U32Bytes(0));  // A2, the one program
    EXPECT_LT(added, FindRecord(records, native::kRecRow));

    ASSERT_TRUE(WorkbookOpen(u"\\twice.lu"));
    EXPECT_EQ(Shown(0, 1), u"=Twice(A1)");
    EXPECT_EQ(Number(0, 1), 42);

    // The suite's own sheet-eval, built without the row, is such a reader:
    // it shows the value, says the file is newer, and keeps what it can.
    const std::string host = (device_.dir() / "twice.lu").string();
    device::ChildResult older = device::RunChild({device::SuiteBinDir() + "/sheet-eval", "--device",
                                                  (device_.dir() / "older").string(), "--open", host, "--formulas"},
                                                 "", std::chrono::seconds(60), device::ChildStderr::Output);
    EXPECT_EQ(older.status, 0) << older.out;
    EXPECT_NE(older.out.find("A2\tnumber\t42\n"), std::string::npos) << older.out;
    EXPECT_EQ(older.out.find("Twice"), std::string::npos) << older.out;
    EXPECT_EQ(older.out.find("!!NA"), std::string::npos) << older.out;
    EXPECT_NE(older.out.find("newer"), std::string::npos) << older.out;

    // A workbook without the function says writer 3, as before.
    Put(0, 1, u"=A1*2");
    WorkbookSave(*CurrentSession().document, u"\\plain.lu", kFileNative);
    const std::vector<FileRecord> plain = SplitRecords(ReadBytes(u"\\plain.lu"));
    EXPECT_EQ(plain[0].data.substr(2, 2), U16Bytes(native::kWriterVersionWithoutAddedFunctions));
    EXPECT_EQ(CountRecords(plain, native::kRecAddedFunctionCells), 0);
}

void SwitchInterface(DWORD language) {
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language), ERROR_SUCCESS);
}

TEST(FunctionCatalogue, ItsTextsAreInBothLanguages) {
    device::ScopedTempDevice dev;
    const FunctionEntry* e = FunctionEntryAt(Twice());
    ASSERT_NE(e, nullptr);
    SwitchInterface(0x409);
    EXPECT_EQ(EngineString(e->argHelp), u"number");
    EXPECT_EQ(EngineString(e->description), u"Returns twice the number.");
    SwitchInterface(0x419);
    EXPECT_EQ(EngineString(e->argHelp), u"число");
    EXPECT_EQ(EngineString(e->description), u"Возвращает удвоенное число.");
    SwitchInterface(0);
}

class CatalogueLumoTest : public LumoTest {
protected:
    HWND Dialog() { return GetActiveWindow(); }
    HWND List() { return GetDlgItem(Dialog(), IDC_FUNCTION_LIST); }
    HWND Combo() { return GetDlgItem(Dialog(), IDC_FUNCTION_CATEGORY); }
    std::vector<std::u16string> ListItems() {
        std::vector<std::u16string> items;
        const int count = int(SendMessageW(List(), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[128] = {};
            SendMessageW(List(), LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    void ChooseCategory(int category) {
        SendMessageW(Combo(), CB_SETCURSEL, WPARAM(category), 0);
        SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(IDC_FUNCTION_CATEGORY, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Combo()));
    }
    void ChooseFunction(int32_t id) {
        const int count = int(SendMessageW(List(), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            if (SendMessageW(List(), LB_GETITEMDATA, WPARAM(i), 0) != id) continue;
            SendMessageW(List(), LB_SETCURSEL, WPARAM(i), 0);
            SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(IDC_FUNCTION_LIST, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(List()));
            return;
        }
        ADD_FAILURE() << "function " << id << " is not listed";
    }
};

TEST_F(CatalogueLumoTest, InsertFunctionListsAndDescribesIt) {
    const int32_t id = Twice();
    std::vector<std::u16string> all, math;
    std::u16string description;
    harness.WhenIdle([&] {
        all = ListItems();
        ChooseCategory(kCategoryMath);
        math = ListItems();
        ChooseFunction(id);
        WCHAR text[400] = {};
        GetDlgItemTextW(Dialog(), IDC_FUNCTION_DESCRIPTION, text, 400);
        description = text;
        SendMessageW(Dialog(), WM_COMMAND, IDOK, 0);
    });
    harness.Command(ID_INSERT_FUNCTION);
    harness.PumpUntilIdle();
    EXPECT_NE(std::find(all.begin(), all.end(), u"Twice(number)"), all.end());
    EXPECT_NE(std::find(math.begin(), math.end(), u"Twice(number)"), math.end());
    EXPECT_EQ(description, u"Returns twice the number.");
    EXPECT_EQ(FormulaBarText(app->formulaBar), u"=Twice()");

    // Typed into the bar and entered, it computes; Most Recently Used keeps
    // it, across the program's settings too.
    FormulaBarSetText(app->formulaBar, u"=Twice(4)");
    harness.Key("Enter");
    EXPECT_EQ(CellText(0, 0), u"=Twice(4)");
    ASSERT_NE(Value(0, 0), nullptr);
    EXPECT_EQ(Value(0, 0)->Number(), 8);
    EXPECT_EQ(app->usedFunctions[0], id);
    SaveSettings(*app);
    UsedFunctionsReset(app->usedFunctions);
    LoadSettings(*app);
    EXPECT_EQ(app->usedFunctions[0], id);
}

TEST_F(CatalogueLumoTest, CopyAndPasteKeepTheFormula) {
    Enter(0, 0, u"=Twice(5)");
    Select(0, 0, 0, 0);
    SendMessageW(app->hwndMain, WM_COMMAND, ID_EDIT_COPY, 0);
    harness.PumpUntilIdle();
    Select(2, 3, 2, 3);
    SendMessageW(app->hwndMain, WM_COMMAND, ID_EDIT_PASTE, 0);
    harness.PumpUntilIdle();
    EXPECT_EQ(CellText(2, 3), u"=Twice(5)");
    ASSERT_NE(Value(2, 3), nullptr);
    EXPECT_EQ(Value(2, 3)->Number(), 10);
}

}  // namespace
