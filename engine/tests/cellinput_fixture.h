// Typing into cells and showing values share one fixture: a locale, a stub
// compiler for formula input and a font the fake host measures.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/text/formulahooks.h"
#include "engine/text/valuetext.h"
#include "engine/text/datetime.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "locale_fixture.h"
#include "platform/base/text.h"

inline bool CompileStub(Session&, CellValue& out, const CellPos&, const WCHAR*) {
    out.SetNumber(99);
    return true;
}

class CellInputTest : public LocaleTest {
protected:
    void SetUp() override {
        LocaleTest::SetUp();
        TheCellInputHooks().compileCellFormula = CompileStub;
        font.height = 280;  // the fake host measures 10 pixels a character
    }
    void TearDown() override {
        ReleaseValue(value, false);
        DeleteWorkbookDoc(doc);
        TheCellInputHooks() = CellInputHooks{};
        LocaleTest::TearDown();
    }
    // Parses text with a suggested format asked for.
    void Parse(const WCHAR* text, bool valueOnly = false) {
        ReleaseValue(value, false);
        suggested = -2;
        ParseCellInput(value, text, CellPos{}, &suggested, valueOnly);
    }
    // A new one-sheet workbook, with the built-in formats of the locale now
    // in use.
    void UseWorkbookFormats() {
        DeleteWorkbookDoc(doc);
        doc = NewWorkbookDoc();
        ASSERT_NE(doc, nullptr);
        WorkbookNew(*doc, 1);
    }
    int32_t AddFormat(NumberFormatRec& rec) { return InternNumberFormat(doc->numberFormats, rec, -1); }
    std::u16string Show(const CellValue& v, int32_t format = 0, int width = 99999, const FontRec* f = nullptr,
                        int* result = nullptr) {
        std::u16string out;
        int r = FormatValueText(v, format, width, out, f);
        if (result) *result = r;
        return out;
    }
    std::u16string ShowNumber(double x, int32_t format = 0) { return Show(CellValue::MakeNumber(x), format); }
    std::u16string ShowDate(double serial, int32_t format = 0) {
        CellValue v;
        v.SetDate(serial);
        return Show(v, format);
    }

    CellValue value;
    int32_t suggested = -2;
    WorkbookDoc* doc = nullptr;
    FontRec font;
};

using ValueTextTest = CellInputTest;
