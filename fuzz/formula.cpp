// Typed cell input and the formula compiler: text in, a value or a program
// out, the program's text back. Four bytes in front: flags (bit 0 task
// language, bit 1 values only, bit 2 comma-decimal regional settings) and
// the cell the text is typed into; the rest is the text as UTF-8 (a byte
// that is no part of a sequence stands for itself).
//
// Promises checked beyond memory safety: whatever the compiler accepts the
// validator accepts (else a saved formula would come back as #N/A), and a
// compiled formula's text compiles again to a program of the same shape and
// the same text.
// Accepted cell input is stored and recalculated, so the program runs.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/text/cellinput.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/formula/formulatext.h"
#include "engine/model/heap.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"
#include "fuzz/fuzz.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

// The finished program of text, or empty when it did not compile.
std::vector<uint8_t> Compile(const std::u16string& text, const CellPos& origin, bool task) {
    std::vector<uint8_t> code;
    CommandStream stream;
    ClearAppError();
    if (CompileText(text.c_str(), stream, origin, task) == -1 && !AppErrorPending()) {
        if (uint8_t* blob = FinishCommandStream(stream)) {
            code.assign(CodeBlobCode(blob), CodeBlobCode(blob) + CodeBlobLength(blob));
            HeapFreeBlock(blob);
        }
    }
    ResetCommandStream(stream);
    ClearAppError();
    return code;
}

// The formula text of a program; false when it did not fit.
bool Show(const std::vector<uint8_t>& code, const CellPos& origin, WCHAR* out) {
    std::vector<uint8_t> blob(kCodeBlobHeader + code.size());
    le::WriteU32(blob.data(), uint32_t(code.size()));
    std::copy(code.begin(), code.end(), blob.begin() + kCodeBlobHeader);
    FormulaTextState state;
    FormulaToText(state, blob.data(), origin, out);
    ClearAppError();
    return !state.overflow;
}

// A date literal before 30 December 1899 (a negative serial): its text is
// empty by design, as a cell showing such a date is, so the formula's text
// cannot give it back.
bool HasDateBeforeDayZero(const std::vector<uint8_t>& code) {
    bool found = false;
    ForEachToken(code.data(), uint32_t(code.size()), [&](uint32_t pos, uint8_t op) {
        if (op == kOpDate && le::ReadF64(code.data() + pos + 1) < 0) found = true;
        return !found;
    });
    return found;
}

// A number divided by a number shows as "2/4/1", which reads back as a date
// literal wherever it makes a date: a known limit of the text form.
bool ShowsNumberOverNumber(const std::u16string& text) {
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] == u'/' && digit(text[i - 1]) && digit(text[i + 1])) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    WorkbookDoc& doc = fuzz::ReceivingBook();
    fuzz::Input in(data, size);
    const uint8_t flags = in.U8();
    const bool task = flags & 1;
    const CellPos origin{int16_t(in.U16() % kRowCount), int16_t(in.U8()), 0};
    if (flags & 4) fuzz::UseCommaDecimalLocale();
    const std::u16string text = fuzz::Utf8(in.Rest(), in.RestSize());

    const std::vector<uint8_t> code = Compile(text, origin, task);
    if (!code.empty()) {
        ProgramLimits limits;
        limits.kind = task ? ProgramKind::Task : ProgramKind::Cell;
        limits.nameCount = doc.names->size;
        if (!ValidateProgram(code.data(), uint32_t(code.size()), limits))
            fuzz::Broken("the validator refuses what the compiler made");
        if (!task) {
            WCHAR shown[kFormulaTextUnits];
            if (Show(code, origin, shown) && !HasDateBeforeDayZero(code) && !ShowsNumberOverNumber(shown)) {
                const std::vector<uint8_t> again = Compile(shown, origin, false);
                if (again.size() != code.size()) fuzz::Broken("a formula's text compiles to another program");
                WCHAR shownAgain[kFormulaTextUnits];
                if (!Show(again, origin, shownAgain) || std::u16string(shown) != shownAgain)
                    fuzz::Broken("a formula's text changes when it is compiled again");
            }
        }
    }
    if (task) return 0;

    CellRecord cell;
    cell.style = 0;
    int32_t suggested = 0;
    ParseCellInput(cell.value, text.c_str(), origin, &suggested, (flags & 2) != 0);
    ClearAppError();
    SheetStoreCell(*doc.sheets[0], origin.col, origin.row, cell);
    RecalcAll(CurrentSession());
    return 0;
}
