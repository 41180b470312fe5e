/*
 * Helpers shared by the fuzz targets. ResetEngineState comes first for each input: it tears down
 * the previous session and heap, checks that no formula record survived, and sets up a fresh
 * session with this host, the default locale and code page 1252. The other helpers build a
 * populated workbook, set selections, and paste clipboard bytes. They also open files while
 * checking that a refused file leaves the open workbook and heap untouched, write input files, and
 * turn raw bytes into UTF-16 text.
 */
#include "fuzz/fuzz.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/text/cellinput.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/edit/context.h"
#include "engine/model/heap.h"
#include "engine/model/host.h"
#include "engine/model/locale.h"
#include "engine/formula/namedefs.h"
#include "engine/model/names.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "fileio/native/native.h"
#include "fileio/streams/password.h"
#include "fileio/streams/stream.h"
#include "fileio/workbook_file.h"
#include "platform/base/codepage.h"
#include "platform/base/endian.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/testing.h"
#include "engine/model/session.h"

namespace fuzz {
namespace {

// Answers password questions with the one answer set, or cancels them.
class FuzzHost : public EngineHost {
public:
    // False stands for a cancelled prompt; with a password set, every prompt gets the same answer.
    bool PromptPassword(std::u16string& answer) override {
        if (!password) return false;
        answer = password;
        return true;
    }
    const char16_t* password = nullptr;
};

// Made once and never deleted.
FuzzHost& Host() {
    static FuzzHost* host = new FuzzHost;
    return *host;
}

}  // namespace

void ResetEngineState() {
    // Made on first use and left behind only when the process dies of a
    // finding; a normal exit removes it.
    static std::unique_ptr<device::ScopedTempDevice> root = std::make_unique<device::ScopedTempDevice>();
    // The compound file library's complaints about damaged files would
    // drown the fuzzer's output; its refusals are what matters.
    static const bool quiet =
        (g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr), true);
    (void)quiet;
    // Each input works in a session of its own; the last one's goes first,
    // and with it the heap, which no other session uses.
    static std::optional<SessionScope> session;
    session.reset();
    DestroyAppHeap();
    // Formula records live in an arena the leak checker cannot see into:
    // once every workbook and program is gone, none may be left.
    if (FormulaRec::Arena().Live() != 0) Broken("a formula record outlived its workbook and programs");
    session.emplace();
    SetEngineHost(&Host());
    // Cleared so a password that one input sets does not answer the next input's prompts.
    Host().password = nullptr;
    TheLocale() = LocaleInfo();
    SetACPForProcess(1252);
    InstallFormulaHooks();
    SetPasswordKeyCost(1, 8);
}

// A two-sheet workbook with the defined name Growth and six typed entries in rows 0 to 5 of column
// 1 of the first sheet. Inputs thus meet a number, a text, a percentage, and formulas using a
// name, a range and the other sheet.
WorkbookDoc& ReceivingBook() {
    WorkbookDoc* doc = NewWorkbookDoc();
    if (!doc) Broken("no workbook");
    WorkbookNew(*doc, 2);
    if (doc->sheets.size != 2) Broken("no workbook");
    DefineName(*doc->names, u"Growth", u"=7");
    Worksheet& sheet = *doc->sheets[0];
    const char16_t* entries[] = {u"1", u"text", u"=A1*Growth", u"=SUM(A1:A3)", u"25%", u"=Sheet2!B2"};
    for (int i = 0; i < int(std::size(entries)); ++i) {
        CellRecord cell;
        cell.style = 0;
        const CellPos at{int16_t(i), 1, 0};
        ParseCellInput(cell.value, entries[i], at, nullptr, false);
        SheetStoreCell(sheet, at.col, at.row, cell);
    }
    WorkbookSetActiveSheet(*doc, doc->sheets[0]);
    return *doc;
}

// The high nibble of extent adds rows and the low nibble adds columns, both clamped to the sheet:
// extent 0x23 from column 4, row 10 selects rows 10 to 12 and columns 4 to 7.
void SelectFrom(Worksheet& sheet, int column, int row, uint8_t extent) {
    sheet.selection.range = CellRange{int16_t(row), int16_t(column), int16_t(std::min(kLastRow, row + (extent >> 4))),
                                      int16_t(std::min(kLastColumn, column + (extent & 15)))};
}

void PasteClipboardBlock(const uint8_t* data, size_t size, const CellPos& at, bool withUndo,
                         const std::function<void(LoadContext&)>& paste) {
    // At least one byte, so an empty input still gets a block; the stream length below carries the
    // true size.
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, std::max<size_t>(size, 1));
    if (!block) Broken("no clipboard block");
    if (size) std::memcpy(LocalLock(block), data, size);
    LocalUnlock(block);
    MemoryStream stream(block);
    stream.length = uint32_t(size);
    CommandStream undo;
    LoadContext context;
    InitLoadContext(context, 1, &stream, &at, withUndo ? &undo : nullptr);
    paste(context);
    // The undo stream is finished and freed whether or not the paste wrote to it.
    FreeCodeBlob(FinishCommandStream(undo));
    ResetCommandStream(undo);
    LocalFree(block);
}

// The pointer is kept as given, so the text must outlive the prompts it answers.
void SetPassword(const char16_t* password) { Host().password = password; }

bool OpenOverWorkbook(const WCHAR* path, bool recalc, OpenNotes* notes) {
    WorkbookDoc* open = NewWorkbookDoc();
    if (!open) Broken("no workbook");
    WorkbookNew(*open, 1);
    // Counted before the open, so a refused file can be checked for blocks it left behind.
    const size_t blocks = AppHeapBlockCount();
    if (!WorkbookOpen(path, notes)) {
        if (CurrentSession().document != open) Broken("a refused file replaced the open workbook");
        if (AppHeapBlockCount() != blocks) Broken("a refused file left blocks on the private heap");
        return false;
    }
    if (recalc) RecalcAll(CurrentSession());
    return true;
}

void WriteDeviceFile(const WCHAR* path, const uint8_t* data, size_t size) {
    // A new file each time: truncating one in place costs a flush.
    DeleteFileW(path);
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) Broken("cannot write the input file");
    DWORD written = 0;
    if (size && (!WriteFile(h, data, DWORD(size), &written, nullptr) || written != size))
        Broken("cannot write the input file");
    CloseHandle(h);
}

void UseCommaDecimalLocale() {
    LocaleInfo& l = TheLocale();
    l.decimalSeparator = u',';
    // The list separator moves to a semicolon, since the comma is now the decimal mark.
    l.listSeparator = u';';
    l.thousandsSeparator = u'.';
    l.dateSeparator = u'.';
    l.shortDateOrder = l.longDateOrder = kOrderDMY;
    l.hour24 = 1;
    BuildLocalePatterns(l);
}

std::u16string Utf8(const uint8_t* data, size_t size) {
    std::u16string out;
    for (size_t i = 0; i < size;) {
        const uint8_t b = data[i];
        // Lead bytes F0 to F4 take three continuation bytes, E0 and up two, C2 and up one; any
        // other byte, ASCII included, takes the single-byte path below.
        const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
        uint32_t c = extra == 3 ? b & 7 : extra == 2 ? b & 15 : b & 31;
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= size || (data[i + k] & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (data[i + k] & 0x3F);
        }
        // A truncated or broken sequence, or one past U+10FFFF, yields only its first byte as a
        // code unit, and the bytes after it are read afresh: C3 28 gives U+00C3 then '('.
        if (!ok || c > 0x10FFFF) {
            out.push_back(char16_t(b));
            ++i;
            continue;
        }
        // Beyond the BMP a surrogate pair is emitted: U+1F600 gives D83D DE00.
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
        i += 1 + extra;
    }
    return out;
}

std::u16string Utf16(const uint8_t* data, size_t size) {
    // Read as little-endian pairs; an odd last byte is dropped.
    std::u16string out(size / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = char16_t(le::ReadU16(data + 2 * i));
    return out;
}

}  // namespace fuzz
