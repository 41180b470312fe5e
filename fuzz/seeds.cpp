// fuzz-seeds OUT [XLS_FOLDER...]: writes the seed inputs of every target into
// OUT/<target>/, made by the project's own writers (workbooks, clipboard
// data, task lists, compiled programs, OBEX packets) from random workbooks and the formula
// fixtures, and, for the BIFF target, the workbook streams of the .xls files
// under the folders given (read in place). The storage and xls targets take
// .xls files as they are and need nothing here.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/text/cellinput.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/model/fileutil.h"
#include "engine/formula/functable.h"
#include "engine/model/heap.h"
#include "engine/formula/namedefs.h"
#include "engine/model/names.h"
#include "engine/model/sheet.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "fileio/native/native.h"
#include "fileio/streams/stream.h"
#include "fileio/tests/random_book.h"
#include "fileio/text/textio.h"
#include "fileio/workbook_file.h"
#include "fuzz/fuzz.h"
#include "platform/stores/record.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/obex/protocol.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/registry_backup.h"
#include "platform/storage/storage.h"
#include "platform/user/user.h"

namespace fs = std::filesystem;

namespace {

// Output root taken from the first command-line argument; main sets it before any writer runs, and
// each Put places its file under it.
fs::path g_out;

// Makes the target's folder on every call, so the writers need no setup. A second seed with the
// same target and name replaces the first.
void Put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(g_out / target);
    std::ofstream(g_out / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Copies the string's chars byte for byte, with no terminator and no re-encoding, so UTF-8 text
// stays UTF-8.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two bytes per UTF-16 unit through le::WriteU16, with no terminator; callers that need one append
// u'\0' to the string first.
std::vector<uint8_t> Utf16Bytes(const std::u16string& s) {
    std::vector<uint8_t> out(2 * s.size());
    for (size_t i = 0; i < s.size(); ++i) le::WriteU16(&out[2 * i], s[i]);
    return out;
}

// Returns an empty vector when the file cannot be opened. Otherwise it reads in 64 KiB chunks
// until ReadFile fails or reports zero bytes, so a read error ends the data early.
std::vector<uint8_t> ReadDeviceFile(const WCHAR* path) {
    std::vector<uint8_t> out;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    uint8_t buf[65536];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.insert(out.end(), buf, buf + n);
    CloseHandle(h);
    return out;
}

// Takes ownership: the stream's buffer is freed once copied, so the caller must not touch the
// stream again.
std::vector<uint8_t> StreamBytes(MemoryStream& stream) {
    std::vector<uint8_t> out(stream.Data(), stream.Data() + stream.length);
    MemoryStreamFree(stream);
    return out;
}

// Workbooks as files, their selections as clipboard data and clipboard text,
// and their tasks as the registry keeps them.
void Workbooks() {
    // A fixed seed per book, so every run writes the same twelve books.
    for (int seed = 1; seed <= 12; ++seed) {
        fuzz::ResetEngineState();
        std::mt19937 rng(seed);
        randombook::Options o;
        // Every third seed (3, 6, 9, 12) builds a small book, which gives short seeds next to the
        // large ones.
        if (seed % 3 == 0) o.cellsPerSheet = 8, o.maxRows = 6, o.maxColumns = 4;
        // Only seed 12 is saved with a password.
        o.password = seed == 12;
        WorkbookDoc* doc = NewWorkbookDoc();
        randombook::Build(rng, *doc, o);
        WorkbookSave(*doc, u"\\seed.lu", kFileNative);
        const std::string name = "book" + std::to_string(seed);
        // A failed save leaves an error pending and writes no seed; ClearAppError below keeps that
        // error from blocking the next save.
        if (!AppErrorPending()) {
            Put("native", name, ReadDeviceFile(u"\\seed.lu"));
            if (!o.password) Put("native_password", name, ReadDeviceFile(u"\\seed.lu"));
        }
        ClearAppError();
        // Pocket Excel files, once its writer is there (nothing is written before).
        WorkbookSave(*doc, u"\\seed.pxl", kFilePxl);
        if (!AppErrorPending()) Put("pxl", name, ReadDeviceFile(u"\\seed.pxl"));
        ClearAppError();

        // The selection is saved from the first sheet, so it must be active before SaveNative runs
        // in Selection mode.
        WorkbookSetActiveSheet(*doc, doc->sheets[0]);
        // The box grows with the seed; for example, seed 5 gives the values {2, 0, 11, 3}.
        const CellRange range{int16_t(seed % 3), 0, int16_t(6 + seed), int16_t(2 + seed % 4)};
        MemoryStream clip;
        SaveContext save;
        save.mode = SaveMode::Selection;
        save.stream = &clip;
        save.selection = &range;
        SaveNative(*doc, save);
        // Options, column, row (two bytes), selection extent.
        const std::vector<uint8_t> how = {uint8_t(0x43 | (seed & 1) << 3), uint8_t(seed), uint8_t(seed * 3), 0,
                                          uint8_t(seed % 2 ? 0x11 : 0)};
        // The five-byte prefix matches what the paste target reads: options, column, two row
        // bytes, extent. For seed 3 it is 0x4B (contents, formats, results only, bit 6), column 3,
        // row byte 9, then 0, and extent 0x11. Bit 5 stays clear, so the paste lands on sheet 0.
        if (!AppErrorPending()) Put("paste", "clip" + std::to_string(seed), Cat(how, StreamBytes(clip)));
        ClearAppError();

        MemoryStream text;
        SheetRange copied;
        copied.firstSheet = copied.lastSheet = 0;
        copied.range = range;
        // When the text writer fails, the stream is still freed, by the else branch.
        if (WriteRangeText(*doc, copied, text))
            Put("text_paste", "text" + std::to_string(seed), Cat({uint8_t(seed), 2, 0, 0x21}, StreamBytes(text)));
        else MemoryStreamFree(text);
        ClearAppError();

        // Every task is marked global before the global block list is written.
        for (int32_t i = 0; i < doc->tasks->size; ++i) (*doc->tasks)[i].global = 1;
        if (doc->tasks->size) Put("tasks", "tasks" + std::to_string(seed), WriteGlobalTaskBlockList(*doc->tasks));
    }
}

// Shapes that once hung or stalled a reader: 31 names that each use the
// next twice (the work doubled per level), in a file and as the same names
// over several levels; and a valid header followed by a long run of zeros,
// as a huge sparse file holds.
void HostileShapes() {
    // Two depths of the same chain: 31 levels for the doubling blow-up and 8 for a shallow copy.
    for (int levels : {31, 8}) {
        fuzz::ResetEngineState();
        WorkbookDoc* doc = NewWorkbookDoc();
        WorkbookNew(*doc, 1);
        // Defined from the deepest name up. Each k_i is k_(i+1)+k_(i+1), and the deepest is NOW().
        // With 8 levels, k_1 expands to 2^7 = 128 calls of NOW().
        for (int i = levels; i >= 1; --i) {
            const std::u16string name = u"k_" + Utf8ToUtf16(std::to_string(i));
            const std::u16string next = u"k_" + Utf8ToUtf16(std::to_string(i + 1));
            const std::u16string text = i == levels ? u"=NOW()" : u"=" + next + u"+" + next;
            DefineName(*doc->names, name.c_str(), text.c_str());
        }
        CellRecord cell;
        // A single cell A1 on the first sheet refers to the top of the chain, so opening the book
        // reaches every level.
        ParseCellInput(cell.value, u"=k_1", CellPos{0, 0, 0}, nullptr, false);
        SheetStoreCell(*doc->sheets[0], 0, 0, cell);
        ClearAppError();
        WorkbookSave(*doc, u"\\seed.lu", kFileNative);
        if (!AppErrorPending()) {
            const std::vector<uint8_t> book = ReadDeviceFile(u"\\seed.lu");
            Put("native", "fanout" + std::to_string(levels), book);
            if (levels == 31 && book.size() > 4) {
                // Takes bytes 2 and 3 as a little-endian length after a 4-byte lead. For example,
                // 0x10 and 0x01 give 4 + 16 + 256 = 276 bytes kept, capped at the file's size by
                // the min below.
                const size_t header = 4 + size_t(book[2]) + 256 * size_t(book[3]);
                std::vector<uint8_t> sparse(book.begin(), book.begin() + std::min(header, book.size()));
                sparse.resize(sparse.size() + 60000, 0);  // within the target's longest input
                Put("native", "sparse", sparse);
            }
        }
        ClearAppError();
    }
}

void CommaSeparated() {
    const std::string files[] = {
        "  a,\"b,c\",\"d\"\"e\",=1\r\n1,,2.5\n\"\"\"q\"\"\",3/4/2001,10:30 PM,12%,$5,TRUE\n",
        "x;y;1,5;\"a;b\"\n2;3\n",
        "\xEF\xBB\xBFnaïve,日本語,Привет\n",
        "\"unterminated,1\n2\n",
        std::string("nul\0byte,\x01\x7f\n", 12),
    };
    const uint8_t how[] = {1, 0x40, 1, 2, 0};  // UTF-8, 1252 with ";", UTF-8, 932, 1252
    // Each file goes out behind its own option byte, taken from how[] at the same index.
    for (size_t i = 0; i < std::size(files); ++i) Put("csv", "csv" + std::to_string(i), Cat({how[i]}, Bytes(files[i])));
}

// Formula texts: the fixture's, the random workbooks', one call of every
// function, and task texts.
std::vector<std::string> FormulaTexts(const fs::path& source) {
    std::vector<std::string> out;
    std::ifstream fixture(source / "fileio/tests/fixtures/formulas.txt");
    std::string line;
    while (std::getline(fixture, line)) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') continue;
        // Only the text after the last tab is kept; a line without a tab adds nothing.
        const size_t tab = line.rfind('\t');
        if (tab != std::string::npos) out.push_back(line.substr(tab + 1));
    }
    // A fixed seed, so the same 20 random formulas come out on every run.
    std::mt19937 rng(1);
    for (int i = 0; i < 20; ++i) out.push_back(Utf16ToUtf8(randombook::RandomFormula(rng)));
    for (int32_t id = 0; id < kFunctionCount; ++id) {
        const FunctionEntry* f = FunctionEntryAt(id);
        // Table slots with no entry or no name are skipped.
        if (!f || !f->name) continue;
        std::string call = "=" + Utf16ToUtf8(f->name) + "(";
        // The call is given exactly the minimum number of arguments: none gives "=NAME()", and
        // three gives "=NAME(1,A1,A1)".
        for (int a = 0; a < f->minArgs; ++a) call += a ? ",A1" : "1";
        out.push_back(call + ")");
    }
    for (const char* t : {"12.5", "-1e308", "3/4/2001", "10:30:15 PM", "25%", "$1,234.50", "TRUE", "'=text", "=1+",
                          "=((1)", "=\"a\"\"b\"&C3", "=Sheet2!A1:B2", "=$A$1:A$3", "=!!NA"})
        out.push_back(t);
    return out;
}

const char* const kTaskTexts[] = {
    "x = 0 while x < 3 do x = x + 1 end",
    "if A1 > 2 then MsgBox(\"big\") elsif A2 then y = 1 else y = 2 end",
    "x = Sum(A1:B4) y = If(x, 1, 0)",
};

// libFuzzer's dictionary for the formula target: function names, operators
// and the words of the task language.
void FormulaDictionary() {
    std::ofstream dict(g_out / "formula.dict");
    // Writes one quoted entry per line, with '"' and '\' escaped by a backslash, as libFuzzer
    // dictionaries require.
    auto entry = [&](const std::string& word) {
        dict << '"';
        for (char c : word) {
            if (c == '"' || c == '\\') dict << '\\';
            dict << c;
        }
        dict << "\"\n";
    };
    for (int32_t id = 0; id < kFunctionCount; ++id)
        if (const FunctionEntry* f = FunctionEntryAt(id); f && f->name) entry(Utf16ToUtf8(f->name) + "(");
    for (const char* w :
         {"=",       "+",  "-",    "*",      "/",   "^",      "&",       "<>",     "<=",    ">=",     "%",    "(",
          ")",       ",",  ":",    "!",      "$",   "'",      "\"",      "!!NA",   "!!Ref", "!!Div0", "TRUE", "FALSE",
          "Sheet2!", "A1", "$B$2", "1E+308", "if ", " then ", " elsif ", " else ", " end",  "while ", " do ", "x = "})
        entry(w);
}

void Formulas(const fs::path& source) {
    fuzz::ResetEngineState();
    // Gives the compiler below a workbook to compile against, as the formula target has.
    fuzz::ReceivingBook();
    int n = 0;
    // A single counter names both seeds, so the validate seed "f7" is the compiled form of the
    // formula seed "f7".
    auto put = [&](uint8_t flags, const std::string& text) {
        const std::string name = "f" + std::to_string(n++);
        // The formula seed is written for every text, even one that does not compile.
        Put("formula", name, Cat({flags, 4, 0, 2}, Bytes(text)));
        // The compiled program, with limits that fit it, for the validator.
        CommandStream stream;
        ClearAppError();
        const std::u16string wide = fuzz::Utf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        // A text becomes a validator seed only when CompileText returns -1 and no error is
        // pending. Bit 0 of flags is passed as the last argument.
        if (CompileText(wide.c_str(), stream, CellPos{4, 2, 0}, flags & 1) == -1 && !AppErrorPending()) {
            if (uint8_t* blob = FinishCommandStream(stream)) {
                const uint8_t kind = flags & 1 ? 2 : 0;  // task or cell
                std::vector<uint8_t> limits = {kind, 1, 255, 255, 255, 0};
                Put("validate", name,
                    Cat(limits, std::vector<uint8_t>(CodeBlobCode(blob), CodeBlobCode(blob) + CodeBlobLength(blob))));
                // The code bytes are copied out before the blob is freed.
                HeapFreeBlock(blob);
            }
        }
        // Resetting on every call keeps one text's program out of the next.
        ResetCommandStream(stream);
        ClearAppError();
    };
    for (const std::string& t : FormulaTexts(source)) put(0, t);
    // Flag values 4 and 2 are fed the texts shown.
    put(4, "=Sum(1,5;2)");
    put(4, "3.4.2001");
    put(2, "=A1");
    for (const char* t : kTaskTexts) put(1, t);
}

// One request of each kind; window 0 stands for the target's own window.
void Requests() {
    // A 40-byte header: a magic number at 0, kind at 4, msg at 16, wParam at 20, lParam at 28 and
    // the data length at 36, then the data. Bytes 8 to 15 stay zero.
    auto request = [](uint32_t kind, UINT msg, uint64_t wParam, int64_t lParam, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> r(40);
        le::WriteU32(&r[0], 0x314D5748);
        le::WriteU32(&r[4], kind);
        le::WriteU32(&r[16], msg);
        le::WriteU64(&r[20], wParam);
        le::WriteI64(&r[28], lParam);
        le::WriteU32(&r[36], uint32_t(data.size()));
        return Cat(r, data);
    };
    // The path carries its terminating null, as UTF-16 bytes.
    const std::vector<uint8_t> path = Utf16Bytes(std::u16string(u"\\My Documents\\book.lu") + u'\0');
    Put("copydata", "open", request(3, WM_COPYDATA, 0, 23456, path));
    Put("copydata", "foreground-data", request(3, WM_COPYDATA, 0, 23457, {}));
    Put("copydata", "setting", request(3, WM_SETTINGCHANGE, 0, 0, Utf16Bytes(u"intl")));
    Put("copydata", "post", request(1, WM_USER + 5, 123, -456, {}));
    Put("copydata", "send", request(2, WM_COMMAND, 40, 0, {}));
    Put("copydata", "come-forward", request(4, 0, 0, 0, {}));
}

// OBEX sessions as a sender makes them (for the server, after the byte 0) and
// a receiver's answers (for the client, after the byte 1), built by our own
// packet writer.
void ObexSessions() {
    using obex::PacketWriter;
    // One side byte, 0 or 1, then the packets laid end to end.
    auto packets = [](uint8_t side, std::initializer_list<std::vector<uint8_t>> list) {
        std::vector<uint8_t> out = {side};
        for (const auto& p : list) out = Cat(out, p);
        return out;
    };
    // Name and length headers go in only when a name is given. The body is size bytes of 'b' under
    // the header id passed in.
    auto put = [](uint8_t opcode, std::u16string name, size_t size, uint8_t bodyId) {
        PacketWriter w(opcode);
        if (!name.empty()) w.Text(obex::kHdrName, name).Quad(obex::kHdrLength, uint32_t(size));
        return w.Bytes(bodyId, std::vector<uint8_t>(size, 'b')).Finish();
    };
    const auto connect = PacketWriter(obex::kOpConnect).ConnectFields(1024).Finish();
    const auto disconnect = PacketWriter(obex::kOpDisconnect).Finish();
    // A 900-byte first part, then a final 100-byte end of body with no name.
    Put("obex", "server-push",
        packets(0, {connect, put(obex::kOpPut, u"a.txt", 900, obex::kHdrBody),
                    put(obex::kOpPut | obex::kFinal, u"", 100, obex::kHdrEndOfBody), disconnect}));
    Put("obex", "server-two-objects",
        packets(0, {connect, put(obex::kOpPut | obex::kFinal, u"..\\x.exe", 10, obex::kHdrBody),
                    put(obex::kOpPut | obex::kFinal, u"x.exe", 0, obex::kHdrEndOfBody), disconnect}));
    Put("obex", "server-abort",
        packets(0, {connect, put(obex::kOpPut, u"b.bin", 500, obex::kHdrBody), PacketWriter(obex::kOpAbort).Finish(),
                    PacketWriter(0x83).Text(obex::kHdrName, u"get").Finish(), disconnect}));
    // A put with no connect and no disconnect.
    Put("obex", "server-broken-off", packets(0, {put(obex::kOpPut, u"c.bin", 2000, obex::kHdrBody)}));

    // Success with connect fields and a connection id of 1, used to open the client sessions.
    const auto accept = PacketWriter(obex::kRspSuccess).ConnectFields(1024).Quad(obex::kHdrConnectionId, 1).Finish();
    const auto more = PacketWriter(obex::kRspContinue).Finish();
    const auto done = PacketWriter(obex::kRspSuccess).Finish();
    std::vector<uint8_t> answers = packets(1, {accept});
    for (int i = 0; i < 12; ++i) answers = Cat(answers, more);  // 12,000 bytes in 1024-byte packets
    answers = Cat(answers, done);
    for (int i = 0; i < 12; ++i) answers = Cat(answers, more);  // the aborted object
    // Two more successes close the session after the aborted object.
    Put("obex", "client-small-packets", Cat(Cat(answers, done), done));
    Put("obex", "client-large-packets",
        packets(1, {PacketWriter(obex::kRspSuccess).ConnectFields(0xFFFF).Finish(), done, done, done}));
    Put("obex", "client-refused", packets(1, {PacketWriter(obex::kRspUnauthorized).ConnectFields(255).Finish()}));
    Put("obex", "client-too-large", packets(1, {accept, PacketWriter(obex::kRspEntityTooLarge).Finish(), done}));
}

// Registry backups: the three roots alone, and a small tree with values of
// several types, an empty value and Cyrillic names, also unsealed.
void RegistryBackups() {
    using registry::ImageKey;
    // Marks a key with no parent; the three roots take it.
    const uint32_t none = registry::kImageNoParent;
    std::vector<ImageKey> keys = {
        {none, u"HKEY_CLASSES_ROOT", {}}, {none, u"HKEY_CURRENT_USER", {}}, {none, u"HKEY_LOCAL_MACHINE", {}}};
    std::vector<BYTE> bytes;
    // The status is not checked here, and the bytes are written as they come.
    registry::EncodeBackup(keys, &bytes);
    Put("regbackup", "roots", bytes);
    keys[2].values.push_back({u"AtRoot", REG_DWORD, {1, 0, 0, 0}});
    // The first field is the index of an earlier key in this list: ControlPanel hangs from index 1
    // (HKEY_CURRENT_USER), and Владелец from index 3 (ControlPanel itself).
    keys.push_back({1, u"ControlPanel", {{u"Contrast", REG_DWORD, {31, 0, 0, 0}}, {u"", REG_BINARY, {}}}});
    keys.push_back({3, u"Владелец", {{u"Имя", REG_SZ, Utf16Bytes(std::u16string(u"Анна") + u'\0')}}});
    keys.push_back({2, u"Software", {{u"m", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0b\0\0", 5))}}});
    keys.push_back({0, u".lu", {{u"", REG_SZ, Utf16Bytes(u"Lumo.Workbook")}}});
    // The vector is encoded again; bytes is expected to hold the tree afterwards.
    registry::EncodeBackup(keys, &bytes);
    Put("regbackup", "tree", bytes);
    // The same without its digest, for the target to seal (an odd first byte).
    std::vector<uint8_t> unsealed = {1};
    // Drops the last 64 bytes, the size of the digest the regbackup target appends
    // (crypto_generichash_BYTES_MAX). The min keeps a backup shorter than that from underflowing.
    unsealed.insert(unsealed.end(), bytes.begin(), bytes.end() - std::ptrdiff_t(std::min<size_t>(64, bytes.size())));
    Put("regbackup", "tree-to-seal", unsealed);
}

// Handheld paths: a flag byte (bit 0: follow a final link, bit 1: UTF-16),
// then the path; names the fuzz target's device holds, links among them.
void HandheldPaths() {
    const char* paths[] = {
        // clang-format off
        "\\My Documents\\book.lu", "\\my documents\\up\\SD Card\\out", "\\My Documents\\to-sd\\df",
        "\\Storage Card\\device\\book.lu", "\\storage card\\in", "\\Docs\\book.lu.~sav",
        "\\SD Card\\d\\..\\root\\.system", "/Docs/Sub/../in", "\\My Documents\\card\\a.txt",
        "\\SD Card\\self\\self\\df", "\\My Documents\\same.lu",
        // clang-format on
    };
    int n = 0;
    for (const char* path : paths) {
        // Three seeds per path: UTF-8 with flags 0 and 1, then UTF-16 with flags 3 (follow and
        // UTF-16). The eleven paths give p0 to p32.
        for (uint8_t flags : {0, 1}) Put("paths", "p" + std::to_string(n++), Cat({flags}, Bytes(path)));
        Put("paths", "p" + std::to_string(n++), Cat({3}, Utf16Bytes(Utf8ToUtf16(path))));
    }
}

// The workbook stream of each .xls file under the folders, after a version
// byte (0 BIFF8 "Workbook", 1 BIFF5 "Book").
void BiffStreams(const std::vector<fs::path>& folders) {
    // The counter runs across all folders, so two files with the same stem still get distinct
    // names.
    int n = 0;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        // A folder that cannot be read sets ec and yields no entries, so it is skipped without an
        // error.
        for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
            if (!e.is_regular_file() || e.path().extension() != ".xls") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            fuzz::ResetEngineState();
            fuzz::WriteDeviceFile(u"\\seed.xls", file.data(), file.size());
            IStorage* storage = nullptr;
            // A file that does not open as a compound file is skipped.
            if (FAILED(StgOpenStorage(u"\\seed.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage)))
                continue;
            // "Workbook" is tried before "Book"; the break below keeps only the first stream
            // found.
            for (uint8_t version : {0, 1}) {
                IStream* stream = nullptr;
                if (FAILED(storage->OpenStream(version ? u"Book" : u"Workbook", nullptr,
                                               STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
                    continue;
                std::vector<uint8_t> bytes = {version};
                uint8_t buf[65536];
                ULONG got = 0;
                while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got) bytes.insert(bytes.end(), buf, buf + got);
                stream->Release();
                Put("biff", e.path().stem().string() + "-" + std::to_string(n++), bytes);
                break;
            }
            // Released only after the streams, which were opened through it.
            storage->Release();
        }
    }
}

// Record images of every property type, as volumes hold them.
void Records() {
    stores::Record rec;
    const WORD types[] = {CEVT_I2, CEVT_UI2,      CEVT_I4,     CEVT_UI4, CEVT_BOOL,
                          CEVT_R8, CEVT_FILETIME, CEVT_LPWSTR, CEVT_BLOB};
    WORD id = 1;
    for (WORD t : types) {
        stores::PropValue p;
        // Ids 1 to 9, one per type in the order listed. Every value field is filled, so whichever
        // one a type uses holds data.
        p.id = PROPID(id++, t);
        p.num = -2;
        p.real = 0.5;
        p.text = u"Текст";
        p.bytes = std::string("\x00\xff\x10", 3);
        rec.push_back(p);
    }
    auto put = [](const char* name, const stores::Record& r) {
        auto image = stores::Encode(r);
        if (image) Put("record", name, std::vector<uint8_t>(image->begin(), image->end()));
    };
    put("every-type", rec);
    // A record with no properties.
    put("empty", {});
    // Keeps the first two properties, the I2 and UI2 ones.
    rec.resize(2);
    put("two", rec);
}

constexpr char kUsage[] = "usage: fuzz-seeds OUT [XLS_FOLDER...]\n";

constexpr char kHelp[] =
    "\n"
    "Writes the seed inputs of every fuzz target into OUT/<target>/, made by the\n"
    "project's own writers, and for the BIFF target the workbook streams of the\n"
    ".xls files under each XLS_FOLDER (read in place).\n"
    "  -h, --help   this text; nothing else is done\n"
    "Exit status: 0 done, 2 bad usage.\n";

}  // namespace

// Help is checked before any other argument, so "-h" anywhere prints help and writes nothing.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s%s", kUsage, kHelp);
            return 0;
        }
    // OUT is a folder name, never an option mistyped.
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    g_out = argv[1];
    std::vector<fs::path> xls;
    for (int i = 2; i < argc; ++i) xls.push_back(argv[i]);
    // The source tree, from the SUITE_SOURCE_DIR macro, where FormulaTexts finds the fixture.
    const fs::path source = SUITE_SOURCE_DIR;
    // Writers that build workbooks reset the engine themselves, so the order here changes only
    // which files appear first.
    Workbooks();
    HostileShapes();
    CommaSeparated();
    Formulas(source);
    FormulaDictionary();
    Requests();
    ObexSessions();
    RegistryBackups();
    HandheldPaths();
    Records();
    BiffStreams(xls);
    // Leaves the engine reset once all seeds are written.
    fuzz::ResetEngineState();
    return 0;
}
