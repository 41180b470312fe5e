/*
 * Implements the shared BIFF helpers: a bounded little-endian cursor; conversion between code-page
 * bytes, BIFF8 Unicode strings and UTF-16; sheet naming and visibility after a load; RK number
 * decoding; the map from Excel format indexes to workbook number formats; and a lazily built table
 * from BIFF function numbers to function table rows. Every string reader takes its bytes through
 * BiffCursor::Take, so a short record leaves the cursor failed instead of reading past its end.
 * StartExcelFormatMap seeds the built-in indexes that ExcelFormatOf and DefineExcelFormat then
 * look up.
 */
#include "fileio/xls/biff.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/workbook.h"
#include "platform/base/codepage.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"

// ---- Cursor ------------------------------------------------------------------

uint16_t BiffCursor::U16() {
    // Take has already marked the cursor failed and moved it to the end, so a short read yields 0
    // and every later read of one or more bytes fails too.
    const uint8_t* p = Take(2);
    return p ? le::ReadU16(p) : 0;
}

uint32_t BiffCursor::U32() {
    const uint8_t* p = Take(4);
    return p ? le::ReadU32(p) : 0;
}

double BiffCursor::F64() {
    const uint8_t* p = Take(8);
    return p ? le::ReadF64(p) : 0.0;
}

// Short() keeps the asserted invariant by snapping p_ to end_. Take(0) succeeds even at the end
// and returns the current position.
const uint8_t* BiffCursor::Take(size_t n) {
    assert(p_ <= end_);
    if (!Has(n)) {
        Short();
        return nullptr;
    }
    const uint8_t* p = p_;
    p_ += n;
    return p;
}

// ---- Text --------------------------------------------------------------------

std::u16string MbToWide(const uint8_t* bytes, size_t count, UINT codePage) {
    // An empty source returns early, so the Latin-1 fallback below never treats it as an unknown
    // code page.
    if (count == 0) return {};
    std::u16string out = DecodeCodePage(codePage, std::string_view(reinterpret_cast<const char*>(bytes), count));
    // An unknown page decodes nothing: show the bytes as Latin-1 rather than lose the text.
    if (out.empty()) out.assign(bytes, bytes + count);
    // The cut comes after the fallback so that both paths obey kBiffTextMax; 5000 bytes in a
    // single-byte page give 3000 characters.
    if (out.size() > kBiffTextMax) out.resize(kBiffTextMax);
    return out;
}

std::string WideToMb(std::u16string_view text, UINT codePage) {
    std::string out = EncodeCodePage(codePage, text);
    if (out.size() > kBiffTextMax) out.resize(kBiffTextMax);
    return out;
}

// When fewer than count bytes are left, out is left untouched and the cursor is failed.
bool ReadCountedBytes(BiffCursor& in, size_t count, UINT codePage, std::u16string& out) {
    const uint8_t* p = in.Take(count);
    if (!p) return false;
    out = MbToWide(p, count, codePage);
    return true;
}

bool ReadByteString(BiffCursor& in, UINT codePage, std::u16string& out) {
    size_t n = in.U8();
    // A missing count byte reads as 0, which would otherwise pass as a valid empty string, so
    // Failed() is tested first.
    return !in.Failed() && ReadCountedBytes(in, n, codePage, out);
}

bool ReadByteString16(BiffCursor& in, UINT codePage, std::u16string& out) {
    size_t n = in.U16();
    return !in.Failed() && ReadCountedBytes(in, n, codePage, out);
}

// The header is the option byte, then a u16 run count if flag 0x08 is set, then a u32 extension
// length if flag 0x04 is set. Only that header is checked against available. For example, count 5
// with flags 0x09 and 2 runs gives 1 + 2 + 5*2 + 4*2 = 21.
size_t Biff8StringSize(uint32_t count, const uint8_t* option, size_t available) {
    if (available < 1) return 0;
    uint8_t flags = option[0];
    size_t size = 1, runs = 0, extension = 0;
    if (flags & 0x08) {
        if (available < size + 2) return 0;
        runs = le::ReadU16(option + size);
        size += 2;
    }
    if (flags & 0x04) {
        if (available < size + 4) return 0;
        extension = le::ReadU32(option + size);
        size += 4;
    }
    return size + size_t(count) * ((flags & 0x01) ? 2 : 1) + 4 * runs + extension;
}

bool ReadBiff8String(BiffCursor& in, uint32_t count, std::u16string& out, size_t keep) {
    // Writers leave the option byte out of an empty string that ends its
    // record.
    if (count == 0 && !in.Has(1)) {
        out.clear();
        return !in.Failed();
    }
    // Fields are read in the same order Biff8StringSize measures them. If one is short, the cursor
    // sits at its end and the Take of a non-empty string below fails as well.
    uint8_t flags = in.U8();
    size_t runs = (flags & 0x08) ? in.U16() : 0;
    size_t extension = (flags & 0x04) ? in.U32() : 0;
    const size_t width = (flags & 0x01) ? 2 : 1;
    const uint8_t* chars = in.Take(size_t(count) * width);
    if (!chars) return false;
    // All count characters were consumed by Take even when fewer are kept, so the cursor stays
    // aligned for the runs and for whatever follows the string.
    keep = std::min<size_t>(count, keep);
    out.resize(keep);
    for (size_t i = 0; i < keep; ++i) out[i] = width == 2 ? le::ReadU16(chars + 2 * i) : char16_t(chars[i]);
    in.Skip(4 * runs);
    in.Skip(extension);
    return !in.Failed();
}

size_t WriteByteString(std::u16string_view text, UINT codePage, std::vector<uint8_t>& out) {
    std::string bytes = WideToMb(text, codePage);
    // WideToMb caps at 3000 bytes, but a u8 count holds at most 255.
    if (bytes.size() > 255) bytes.resize(255);
    out.push_back(uint8_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return bytes.size();
}

size_t WriteByteString16(std::u16string_view text, UINT codePage, std::vector<uint8_t>& out) {
    std::string bytes = WideToMb(text, codePage);
    // The count is written low byte first; WideToMb's 3000-byte cap keeps it within 16 bits.
    out.push_back(uint8_t(bytes.size()));
    out.push_back(uint8_t(bytes.size() >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return bytes.size();
}

Worksheet* AddFileSheet(WorkbookDoc& doc, std::u16string name) {
    // Control characters are removed before the length cut, so they never use up kSheetNameMax.
    name.erase(std::remove_if(name.begin(), name.end(), [](char16_t c) { return c < 32; }), name.end());
    if (name.size() > size_t(kSheetNameMax)) name.resize(kSheetNameMax);
    // For an empty or already-used name, null is passed and the name is left to WorkbookAddSheet.
    const bool usable = !name.empty() && WorkbookFindSheet(doc, name.c_str()) < 0;
    return WorkbookAddSheet(doc, usable ? name.c_str() : nullptr);
}

void ShowActiveSheet(WorkbookDoc& doc) {
    Worksheet* active = doc.activeSheet;
    // Nothing changes when there is no active sheet or when it is already visible.
    if (!active || active->visibility == kSheetVisible) return;
    for (int32_t i = 0; i < doc.sheets.size; ++i)
        if (doc.sheets[i]->visibility == kSheetVisible) {
            WorkbookSetActiveSheet(doc, doc.sheets[i]);
            return;
        }
    // Reached only when no sheet at all is visible.
    active->visibility = kSheetVisible;
}

// ---- Numbers -------------------------------------------------------------------

double RkToDouble(uint32_t rk) {
    double v;
    // With bit 1 set, the upper 30 bits are a signed integer, and the shift keeps the sign: 0x192
    // gives 100 and 0xFFFFFFFE gives -1. Otherwise they are the top 30 bits of a double whose low
    // 32 bits are zero.
    if (rk & 2) v = double(int32_t(rk) >> 2);
    else
        v = le::ReadF64(std::array<uint8_t, 8>{0, 0, 0, 0, uint8_t(rk & 0xFC), uint8_t(rk >> 8), uint8_t(rk >> 16),
                                               uint8_t(rk >> 24)}
                            .data());
    // Bit 0 divides by 100: 0x193 gives 1.
    return (rk & 1) ? v / 100 : v;
}

// ---- Format map -------------------------------------------------------------------

bool FormatMapSet(FormatMap& map, int32_t index, int16_t value) {
    // A negative index is refused without setting an application error, unlike a failure to grow.
    if (index < 0) return false;
    if (!ShortArraySetAtGrow(map.entries, index, value)) {
        SetAppError(kErrOutOfMemory);
        return false;
    }
    return true;
}

int32_t FormatMapGet(const FormatMap& map, int32_t index) {
    // An index outside the map reads 0, which callers take as unmapped.
    return map.entries.InRange(index) ? map.entries[index] : 0;
}

void FormatMapClear(FormatMap& map) {
    ArrayFree(map.entries);
    map.index.Reset();
}

namespace {

// Excel's built-in format indexes -> the workbook's built-in formats.
constexpr struct {
    uint8_t excel;
    uint8_t own;
} kBuiltInFormats[] = {
    {0, kFmtGeneral},    {1, kFmtInteger},          {2, kFmtFixed2},     {5, kFmtCurrency0},
    {6, kFmtCurrency0},  {7, kFmtCurrency2},        {8, kFmtCurrency2},  {10, kFmtPercent},
    {14, kFmtShortDate}, {15, kFmtDayMonthYear},    {16, kFmtDayMonth},  {17, kFmtMonthYear},
    {18, kFmtTimeAmPm},  {19, kFmtTimeSecondsAmPm}, {20, kFmtTime24},    {21, kFmtTimeSeconds24},
    {22, kFmtDateTime},  {42, kFmtCurrency0},       {44, kFmtCurrency2}, {49, kFmtText},
};

// Excel's built-in formats that none of ours says as the file does: made
// from their codes, which they keep, when a file uses them without defining
// them.
constexpr struct {
    uint8_t excel;
    const char16_t* code;
} kBuiltInCodes[] = {
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {9, u"0%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/?\?"},
    {37, u"#,##0 ;(#,##0)"},
    {38, u"#,##0 ;[Red](#,##0)"},
    {39, u"#,##0.00;(#,##0.00)"},
    {40, u"#,##0.00;[Red](#,##0.00)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mmss.0"},
    {48, u"##0.0E+0"},
};

}  // namespace

void StartExcelFormatMap(FormatMap& map) {
    // Failures are not checked here. Several Excel indexes map to one workbook format, such as 5
    // and 6, or 7, 8 and 44.
    for (const auto& f : kBuiltInFormats) FormatMapSet(map, f.excel, int16_t(f.own));
}

int32_t ExcelFormatOf(WorkbookDoc& doc, FormatMap& map, int32_t excel) {
    int32_t own = FormatMapGet(map, excel);
    // An index that is already mapped is returned directly, with nothing interned again.
    if (own != 0) return own;
    NumberFormatRec rec;
    switch (excel) {
        // 41 and 43 have no entry in kBuiltInCodes; they are made by MakeNumberFormat and differ
        // only in the 0 or 2 argument.
        case 41: MakeNumberFormat(rec, false, true, 0, nullptr, nullptr, u"(", u")"); break;
        case 43: MakeNumberFormat(rec, false, true, 2, nullptr, nullptr, u"(", u")"); break;
        default: {
            const auto* known = std::find_if(std::begin(kBuiltInCodes), std::end(kBuiltInCodes),
                                             [&](const auto& b) { return b.excel == excel; });
            // An unknown index returns 0 and leaves the map unchanged.
            if (known == std::end(kBuiltInCodes)) return 0;
            CodeToNumberFormat(known->code, rec);
        }
    }
    // Passing -1 asks Intern for a format found or added; DefineExcelFormat passes an existing
    // index instead to replace that format.
    own = map.index.Intern(doc.numberFormats, rec, -1);
    // Map entries are int16, so a format index above INT16_MAX is neither mapped nor returned, and
    // a later call interns it again.
    if (own > 0 && own <= INT16_MAX) FormatMapSet(map, excel, int16_t(own));
    return own > INT16_MAX ? 0 : own;
}

void DefineExcelFormat(WorkbookDoc& doc, FormatMap& map, int32_t index, std::u16string_view code) {
    NumberFormatRec rec;
    CodeToNumberFormat(code, rec);
    if (index >= 49) {
        int32_t own = map.index.Intern(doc.numberFormats, rec, -1);
        if (own > 0 && own <= INT16_MAX) FormatMapSet(map, index, int16_t(own));
        return;
    }
    int32_t own = FormatMapGet(map, index);
    // The file's code is interned over the workbook format this index already maps to.
    if (own != 0) {
        map.index.Intern(doc.numberFormats, rec, own);
    } else if (index > 0) {
        // A built-in one none of ours says, as the file spells it.
        own = map.index.Intern(doc.numberFormats, rec, -1);
        if (own > 0 && own <= INT16_MAX) FormatMapSet(map, index, int16_t(own));
    } else {
        // For index 0 or below with no mapping, nothing takes rec, so its texts are freed here.
        FreeNumberFormatTexts(rec);
    }
}

int32_t FormatsShownAsGeneral(const WorkbookDoc& doc) {
    int32_t count = 0;
    for (int32_t i = 0; i < doc.numberFormats.size; ++i) {
        const NumberFormatRec& f = doc.numberFormats[i];
        // Formats without a code and text-kind formats are never counted.
        if (f.code && f.kind != kFormatText && !CodeShownWhole(f.code)) ++count;
    }
    return count;
}

uint8_t StyleValueKind(const WorkbookDoc& doc, int32_t style) {
    const CellStyle& s = StyleAt(doc.styles, style);
    int32_t format = StyleNumberFormat(s);
    // A format index outside the workbook's list counts as a plain number.
    if (doc.numberFormats.InRange(format) && doc.numberFormats[format].kind == kFormatDateTime) return kValueDate;
    return kValueNumber;
}

// ---- Function map -----------------------------------------------------------------

namespace {

struct FunctionMap {
    BiffFunction byNumber[kBiffFunctionCount];
};

// Built once, on first use, from the function table's rows.
const FunctionMap& TheFunctionMap() {
    // The static local is initialized once, on the first call; C++ makes that initialization
    // thread-safe.
    static const FunctionMap map = [] {
        FunctionMap m;
        // Every slot starts unsupported, so a number that no row names reads as kBiffNoFunction.
        for (BiffFunction& f : m.byNumber) f = BiffFunction{kBiffNoFunction, 0, 0, 0, 0, 0};
        for (int32_t id = 0; id < kFunctionCount; ++id) {
            const FunctionEntry& e = FunctionTable[id];
            // Only worksheet functions with a BIFF number are entered. If two rows share a number,
            // the later row wins.
            if (e.kind != FunctionKind::WorksheetFunction || e.biffNumber == kNoBiffNumber) continue;
            m.byNumber[e.biffNumber] = BiffFunction{uint16_t(id),
                                                    e.minArgs,
                                                    e.maxArgs,
                                                    uint8_t((e.biffRefs & kBiffRefFirst) != 0),
                                                    uint8_t((e.biffRefs & kBiffRefSecond) != 0),
                                                    uint8_t((e.biffRefs & kBiffRefRest) != 0)};
        }
        return m;
    }();
    return map;
}

}  // namespace

const BiffFunction& BiffFunctionOf(int number) {
    static constexpr BiffFunction kNone{kBiffNoFunction, 0, 0, 0, 0, 0};
    // The range check comes before indexing. kNone is static, so the returned reference stays
    // valid after the call.
    return number >= 0 && number < kBiffFunctionCount ? TheFunctionMap().byNumber[number] : kNone;
}

int BiffNumberOfFunction(int32_t ownId) {
    const FunctionEntry* e = FunctionEntryAt(ownId);
    // A null entry or a kind other than worksheet function gives -1.
    return e && e->kind == FunctionKind::WorksheetFunction ? e->biffNumber : -1;
}
