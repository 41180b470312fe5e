/*
 * Builds formula programs that only carry a file's formula text and stored value, and reads them
 * back. AddKeptFormula emits a text literal and a pop, optionally a second literal and pop for an
 * array range, then one constant and an end op, and adds the blob to the session's formula pool.
 * Every reader starts from DroppedLiteral, which tests for a text literal followed by a pop at a
 * given offset. Recognition, text, range and the has-value flag therefore all read the same fixed
 * layout, and CountKeptFormulas applies that test to every formula cell of a workbook.
 */
#include "engine/formula/keptformula.h"

#include <algorithm>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/pool.h"
#include "engine/model/session.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"

namespace {

// One opcode byte plus a 4-byte string id, so a literal and its pop take kLiteral + 1 = 6 bytes,
// and a second literal, when present, starts at offset 6.
constexpr uint32_t kLiteral = 1 + 4;  // op 11 and its string id
// The high byte of the error literal of a formula stored without a value.
constexpr uint16_t kKeptWithoutValue = 0x100;

// Tells a prefix that starts a name from one inside a longer name; any character at or above 0x80
// counts as a name character.
bool IsNameCharacter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' ||
           c >= 0x80;
}

// Whether code has an op 11 at code[at] followed by op 37; its text, an item
// of `strings`, into `text` when asked.
bool DroppedLiteral(const uint8_t* code, uint32_t length, uint32_t at, const Pool* strings, std::u16string* text) {
    // The 64-bit sum stops a large `at` from wrapping past the length check. The pop must follow
    // the 4-byte id directly, and `text` may only be passed together with a non-null `strings`.
    if (uint64_t(at) + kLiteral + 1 > length || code[at] != kOpText || code[at + kLiteral] != kOpPop) return false;
    if (text) {
        const auto* item = static_cast<const WCHAR*>(PoolItem(*strings, int32_t(le::ReadU32(code + at + 1))));
        *text = item ? item : u"";
    }
    return true;
}

void PutU32(std::vector<uint8_t>& code, uint8_t op, uint32_t v) {
    code.push_back(op);
    code.resize(code.size() + 4);
    le::WriteU32(code.data() + code.size() - 4, v);
}

}  // namespace

int32_t AddKeptFormula(Session& session, std::u16string_view text, std::u16string_view arrayRange,
                       const CellValue& stored) {
    Pool& strings = session.stringPool;
    std::vector<int32_t> texts;  // the references the program owns
    auto literal = [&](std::u16string_view t) {
        // Each literal is pooled with one reference and its id recorded, so a later failure can
        // release every literal this call added.
        const int32_t id = PoolAddText(strings, t.data(), uint32_t(t.size()), 1);
        if (id >= 0) texts.push_back(id);
        return id;
    };
    std::vector<uint8_t> code;
    bool ok = true;
    // `ok` turns false on any failed literal, and a program built while it is false is never added
    // to the pool.
    auto drop = [&](std::u16string_view t) {
        const int32_t id = literal(t);
        ok = ok && id >= 0;
        PutU32(code, kOpText, uint32_t(id));
        code.push_back(kOpPop);
    };
    drop(text);
    if (!arrayRange.empty()) drop(arrayRange);
    uint8_t bytes[8];
    // Integers are written as op 1 numbers, so a stored integer reads back as a number; dates keep
    // op 33 so the value stays a date.
    switch (stored.Type()) {
        case kValueNumber:
        case kValueDate:
            code.push_back(stored.Type() == kValueDate ? kOpDate : kOpNumber);
            le::WriteF64(bytes, stored.Number());
            code.insert(code.end(), bytes, bytes + 8);
            break;
        case kValueInteger:
            code.push_back(kOpNumber);
            le::WriteF64(bytes, double(stored.Integer()));
            code.insert(code.end(), bytes, bytes + 8);
            break;
        case kValueBool:
            code.push_back(kOpBool);
            code.push_back(stored.Bool() ? 1 : 0);
            break;
        case kValueText: {
            const WCHAR* t = ValueText(session, stored);
            const int32_t id = literal(t ? std::u16string_view(t) : std::u16string_view());
            ok = ok && id >= 0;
            PutU32(code, kOpText, uint32_t(id));
            break;
        }
        case kValueError:
            code.push_back(kOpError);
            code.resize(code.size() + 2);
            le::WriteU16(code.data() + code.size() - 2, uint16_t(stored.ErrorCode()));
            break;
        // An empty stored value, or any type not listed, yields #NAME?. KeptFormulaHasValue tests
        // the extra high bit, and OpError keeps only the low byte when evaluating.
        default:
            code.push_back(kOpError);
            code.resize(code.size() + 2);
            le::WriteU16(code.data() + code.size() - 2, uint16_t(kKeptWithoutValue | kValueErrName));
            break;
    }
    code.push_back(kOpEnd);
    std::vector<uint8_t> blob(kCodeBlobHeader + code.size());
    le::WriteU32(blob.data(), uint32_t(code.size()));
    std::copy(code.begin(), code.end(), blob.begin() + kCodeBlobHeader);
    // When the pool add fails, or a literal failed earlier, the references of the pooled literals
    // are released and out-of-memory is recorded.
    const int32_t id = ok ? PoolAdd(session.formulaPool, blob.data(), uint32_t(blob.size()), 1) : -1;
    if (id < 0) {
        for (int32_t t : texts) PoolRelease(strings, t);
        SetAppError(kErrOutOfMemory);
    }
    return id;
}

bool IsKeptFormula(const uint8_t* blob) {
    return blob && DroppedLiteral(CodeBlobCode(blob), CodeBlobLength(blob), 0, nullptr, nullptr);
}

std::u16string KeptFormulaText(const Session& session, const uint8_t* blob) {
    std::u16string text;
    if (!blob || !DroppedLiteral(CodeBlobCode(blob), CodeBlobLength(blob), 0, &session.stringPool, &text)) return {};
    return text;
}

std::u16string KeptFormulaArrayRange(const Session& session, const uint8_t* blob) {
    std::u16string range;
    // The range literal, when present, sits right after the text's literal and pop at offset 6;
    // without one the result is empty.
    if (!IsKeptFormula(blob) ||
        !DroppedLiteral(CodeBlobCode(blob), CodeBlobLength(blob), kLiteral + 1, &session.stringPool, &range))
        return {};
    return range;
}

std::u16string KeptFormulaShownText(const Session& session, const uint8_t* blob) {
    if (!IsKeptFormula(blob)) return {};
    // Files name the functions of later versions with a prefix ("_xlfn.")
    // that no one types: it is shown without it, and written back with it.
    const std::u16string kept = KeptFormulaText(session, blob);
    std::u16string text = u"=";
    bool quoted = false;
    for (size_t i = 0; i < kept.size(); ++i) {
        // Each double quote flips `quoted`, so a doubled quote inside a string flips twice and
        // stays inside; prefixes are stripped only outside strings.
        if (kept[i] == u'"') quoted = !quoted;
        if (!quoted) {
            bool prefix = false;
            for (std::u16string_view p : {u"_xlfn.", u"_xlws.", u"_xludf."})
                if (kept.compare(i, p.size(), p) == 0 && (i == 0 || !IsNameCharacter(kept[i - 1]))) {
                    i += p.size() - 1;
                    prefix = true;
                    break;
                }
            if (prefix) continue;
        }
        text += kept[i];
    }
    return KeptFormulaArrayRange(session, blob).empty() ? text : u"{" + text + u"}";
}

bool KeptFormulaHasValue(const uint8_t* blob) {
    if (!IsKeptFormula(blob)) return false;
    const uint8_t* code = CodeBlobCode(blob);
    const uint32_t length = CodeBlobLength(blob);
    // Skips the text's literal and pop (6 bytes) and, for an array formula, the range's literal
    // and pop (6 more), landing on the constant.
    uint32_t at = kLiteral + 1;
    if (DroppedLiteral(code, length, at, nullptr, nullptr)) at += kLiteral + 1;
    // Only an error literal carrying the kKeptWithoutValue bit means no value. Without a range, op
    // 27 sits at offset 6 with the flagged code, so the result is false.
    return !(at + 3 <= length && code[at] == kOpError && (le::ReadU16(code + at + 1) & kKeptWithoutValue));
}

int32_t CountKeptFormulas(const WorkbookDoc& doc) {
    int32_t count = 0;
    for (int32_t s = 0; s < doc.sheets.size; ++s) {
        const Worksheet& sheet = *doc.sheets[s];
        for (int32_t r = 0; r < sheet.rows.size; ++r) {
            const RowRecord* row = sheet.rows[r];
            if (!row) continue;
            // A negative firstColumn starts the scan at column 0.
            for (int32_t c = std::max<int32_t>(row->firstColumn, 0); c < row->cells.size; ++c) {
                const CellValue& v = row->cells[c].value;
                if (v.Type() != kValueFormula || !v.Formula()) continue;
                const auto* blob =
                    static_cast<const uint8_t*>(PoolItem(doc.session->formulaPool, int32_t(v.Formula()->program)));
                if (IsKeptFormula(blob)) ++count;
            }
        }
    }
    return count;
}
