// Every reader of outside input on inputs of growing size in their worst
// shapes: many attributes or parameters on one element or line, deep
// nesting, one long line or value, one value cut into many pieces, many of one
// record. Each shape runs at sizes a factor of four apart; the time per unit
// of size ("per_unit") stays flat where the reader is linear and grows with
// the size where it is not, and Google Benchmark's fit ("_BigO", "_RMS")
// names the growth. A reader may refuse an input (a bound it keeps): that is
// timed too, and said in the "refused" counter. Run from a release build:
// build/release/bench/reader_scaling_bench (--benchmark_filter=vCard and the
// like for one reader).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/edit/context.h"
#include "engine/model/apperror.h"
#include "engine/model/fileutil.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/text/cellinput.h"
#include "fileio/fileformats.h"
#include "fileio/workbook_file.h"
#include "fileio/xlsx/xmlscan.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/registry_backup.h"
#include "platform/storage/storage.h"
#include "platform/stores/content_lines.h"
#include "platform/stores/icalendar.h"
#include "platform/stores/vcard.h"

namespace {

namespace fs = std::filesystem;

// ---- the readers ----------------------------------------------------------

// Each takes the input's bytes and says whether it took them (false: refused).
using Reader = std::function<bool(const std::string& bytes)>;

// Drops every scanner event, so only the scanning itself is timed.
class NoEvents : public XmlScanEvents {
public:
    void Start(std::string_view, const char**) override {}
    void End(std::string_view) override {}
    void Text(const char*, size_t) override {}
};

// The scanner takes the bytes in blocks of 65,536: a 200,000-byte input goes in at offsets 0,
// 65,536 and 131,072, then a last block of 3,392 bytes. A false from any Feed ends the read as a
// refusal before Finish is called.
bool ScanXml(const std::string& bytes) {
    NoEvents events;
    XmlScanner scanner(events);
    // In blocks, as the reader takes a part out of its archive.
    for (size_t at = 0; at < bytes.size(); at += 65536)
        if (!scanner.Feed(bytes.data() + at, std::min<size_t>(65536, bytes.size() - at))) return false;
    return scanner.Finish();
}

// The parsed cards and the error detail are thrown away; only whether the read succeeded is
// reported.
bool ReadVcard(const std::string& bytes) {
    vcard::ReadResult r;
    vformat::ReadError e;
    return vcard::Read(bytes, &r, &e);
}

// As with vCard, only the success of the read is kept; the calendar and error are discarded.
bool ReadCalendar(const std::string& bytes) {
    icalendar::Calendar c;
    vformat::ReadError e;
    return icalendar::Read(bytes, &c, &e);
}

// The string's bytes are viewed as a byte span for the decoder; any result other than
// ERROR_SUCCESS counts as a refusal.
bool ReadRegistryBackup(const std::string& bytes) {
    std::vector<registry::ImageKey> keys;
    return registry::DecodeBackup({reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()}, &keys) == ERROR_SUCCESS;
}

// A device folder of the benchmark's own, for the workbook files it reads.
const fs::path& DeviceDir() {
    // Built once on first use: a temporary folder named with the process id, made the device root
    // so that handheld paths such as "\rows.csv" resolve into it. main removes it at exit.
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("reader_scaling_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        device::SetRoot(d);
        return d;
    }();
    return dir;
}

// Workbook files are opened from the device as Lumo opens them (their
// bytes put there once, before the timing): the input is the handheld path.
bool OpenOnDevice(const std::string& path) {
    // Each open starts with no workbook state and no pending error, and clears the error again
    // afterwards, so one iteration's failure is not carried into the next.
    CloseWorkbookState();
    ClearAppError();
    const bool ok = WorkbookOpen(Utf8ToUtf16(path).c_str());
    ClearAppError();
    return ok;
}

// Writes the bytes into the device folder, replacing any earlier file of that name, and returns
// the handheld path. Calling DeviceDir first makes sure the device root is set before any open.
std::string PutOnDevice(const std::string& name, const std::string& bytes) {
    std::ofstream(DeviceDir() / name, std::ios::binary) << bytes;
    return "\\" + name;
}

// ---- the shapes -----------------------------------------------------------

std::string Repeat(const std::string& piece, int64_t n) {
    // Reserving the full size up front keeps the build itself from reallocating as the piece is
    // appended n times.
    std::string out;
    out.reserve(piece.size() * size_t(n));
    for (int64_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Each piece carries its index, so names stay distinct: Numbered("a", "=\"1\" ", 3) gives a0="1"
// a1="1" a2="1" .
std::string Numbered(const char* stem, const char* tail, int64_t n) {
    std::string out;
    for (int64_t i = 0; i < n; ++i) out += stem + std::to_string(i) + tail;
    return out;
}

// Content lines folded at 75 octets, as writers fold them.
std::string Folded(const std::string& line) {
    // Pieces of 74 octets, each after the first preceded by CRLF and a space, so every physical
    // line is at most 75 octets. A 200-octet line becomes pieces of 74, 74 and 52 octets. The
    // result always ends in CRLF.
    std::string out;
    for (size_t at = 0; at < line.size(); at += 74) {
        if (at) out += "\r\n ";
        out += line.substr(at, 74);
    }
    return out + "\r\n";
}

// A version 3.0 card with FN and N already present; the inside must be whole content lines ending
// in CRLF.
std::string Card(const std::string& inside) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:Ann;;;;\r\n" + inside + "END:VCARD\r\n";
}
// A version 2.1 card with only N, for the shapes that use 2.1 parameters such as ENCODING and
// CHARSET.
std::string Card21(const std::string& inside) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ann\r\n" + inside + "END:VCARD\r\n";
}
// One VTODO with UID and SUMMARY inside a calendar; version "1.0" is passed for the vCalendar
// shapes, which otherwise share this wrapper.
std::string Todo(const std::string& inside, const char* version = "2.0") {
    return std::string("BEGIN:VCALENDAR\r\nVERSION:") + version + "\r\nPRODID:-//b//b//EN\r\nBEGIN:VTODO\r\n" +
           "UID:u1\r\nSUMMARY:Call\r\n" + inside + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// ---- registry backups --------------------------------------------------------

std::vector<registry::ImageKey> Roots() {
    // The three root keys take positions 0 to 2, and the shapes below name a parent by its
    // position, so parent 2 is HKEY_LOCAL_MACHINE.
    return {{registry::kImageNoParent, u"HKEY_CLASSES_ROOT", {}},
            {registry::kImageNoParent, u"HKEY_CURRENT_USER", {}},
            {registry::kImageNoParent, u"HKEY_LOCAL_MACHINE", {}}};
}

// The encoded bytes are copied into a string to fit the Reader signature that all readers share.
std::string Backup(const std::vector<registry::ImageKey>& keys) {
    std::vector<BYTE> bytes;
    registry::EncodeBackup(keys, &bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Name16("v", 7) gives u"v7".
std::u16string Name16(const char* stem, int64_t i) { return Utf8ToUtf16(stem + std::to_string(i)); }

// ---- .xlsx packages -----------------------------------------------------------

constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char kPackageRels[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// A package of one sheet (the inside of <worksheet>), shared strings (each
// an <si>'s inside) and styles (the inside of <styleSheet>), zipped with libzip.
std::string Xlsx(const std::string& sheet, const std::vector<std::string>& strings = {},
                 const std::string& styles = {}) {
    // The fixed parts of a minimal package: content types, the package relationships pointing at
    // the workbook, a workbook naming one sheet by rId1, and the sheet wrapping the given inside.
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"") + kPackageRels +
                            "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" +
                                kRelNs +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml",
         std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kMainNs + "\">" + sheet + "</worksheet>"},
    };
    // The workbook's relationships grow with the optional parts: rId2 for shared strings and rId3
    // for styles are added only when those are given, and the list is closed and added last.
    std::string rels = std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"") + kPackageRels +
                       "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
                       "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!strings.empty()) {
        rels += std::string("<Relationship Id=\"rId2\" Type=\"") + kRelNs +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        std::string sst = std::string("<?xml version=\"1.0\"?><sst xmlns=\"") + kMainNs + "\">";
        for (const std::string& s : strings) sst += "<si>" + s + "</si>";
        parts.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
    }
    if (!styles.empty()) {
        rels += std::string("<Relationship Id=\"rId3\" Type=\"") + kRelNs + "/styles\" Target=\"styles.xml\"/>";
        parts.push_back({"xl/styles.xml", std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + kMainNs + "\">" +
                                              styles + "</styleSheet>"});
    }
    parts.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into an in-memory buffer source; keeping it lets the buffer outlive
    // zip_close, which would otherwise free it with the archive.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    // The buffers are passed without being copied or freed, so every string in parts must live
    // until zip_close, which it does since parts lasts to the end of the function.
    for (const auto& [name, data] : parts)
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, data.data(), data.size(), 0), ZIP_FL_OVERWRITE);
    std::string out;
    // After closing, the buffer holds the finished archive, read out whole by its size. If closing
    // or opening fails, the result is empty and the reader is handed an empty file.
    if (zip_close(zip) == 0 && zip_source_open(buffer) == 0) {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_source_stat(buffer, &st);
        out.resize(st.size);
        zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// ---- .xls (BIFF8 in a compound file) -----------------------------------------

class Biff {
public:
    // A record is its type and data length, both two bytes low byte first, followed by the data.
    void Rec(uint16_t type, const std::string& data) {
        U16(type);
        U16(uint16_t(data.size()));
        bytes += data;
    }
    // Low byte first: U16s(0x600) gives the bytes 0x00 then 0x06, and U32s writes the low half
    // before the high half.
    static std::string U16s(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
    static std::string U32s(uint32_t v) { return U16s(uint16_t(v)) + U16s(uint16_t(v >> 16)); }
    std::string bytes;

private:
    void U16(uint16_t v) { bytes += U16s(v); }
};

// A workbook of one sheet whose globals hold `globals` records after the
// fonts and first format, and whose sheet holds `cells`.
std::string BiffBook(const std::function<void(Biff&)>& globals, const std::function<void(Biff&)>& cells) {
    Biff r;
    // Each substream begins with a BOF record of version 0x600 and the given kind (5 for the
    // globals, 0x10 for the sheet), padded with 12 zero bytes.
    auto bof = [&](uint16_t kind) { r.Rec(0x809, Biff::U16s(0x600) + Biff::U16s(kind) + std::string(12, '\0')); };
    bof(5);
    // Five identical font records and one XF record, as fixed bytes, come before the caller's
    // globals records.
    for (int i = 0; i < 5; ++i) r.Rec(0x31, std::string("\xC8\0\0\0\xFF\x7F\x90\x01\0\0\0\0\0\0\x05\0Arial", 21));
    r.Rec(0xE0, std::string("\0\0\0\0\x01\0\x20\0\0\0\0\0\0\0\0\0\0\0\xC0\x20", 20));
    globals(r);
    // The offset of the sheet record's data, past its four-byte header; its first four bytes will
    // hold the stream position of the sheet's BOF, patched once that is known.
    const size_t offset = r.bytes.size() + 4;
    r.Rec(0x85, std::string("\0\0\0\0\0\0\x05\0Sheet", 13));
    r.Rec(0x0A, "");
    // The sheet's BOF is written right after the globals' EOF, so the current size is its
    // position, filled into the sheet record.
    const uint32_t at = uint32_t(r.bytes.size());
    r.bytes.replace(offset, 4, Biff::U32s(at));
    bof(0x10);
    cells(r);
    r.Rec(0x0A, "");
    return r.bytes;
}

// The stream in a compound file on the device; its handheld path.
std::string PutXls(const std::string& name, const std::string& stream) {
    // Called for its side effect of setting the device root before the storage call uses a
    // handheld path.
    DeviceDir();
    const std::u16string path = u"\\" + Utf8ToUtf16(name);
    IStorage* stg = nullptr;
    // The file is transacted, so the Commit below is what writes the stream. If creation fails,
    // the path is still returned and the open then fails on a missing file, counted as refused.
    if (SUCCEEDED(StgCreateDocfile(path.c_str(), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE,
                                   0, &stg))) {
        IStream* s = nullptr;
        if (SUCCEEDED(stg->CreateStream(u"Workbook", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s))) {
            s->Write(stream.data(), ULONG(stream.size()), nullptr);
            s->Release();
        }
        stg->Commit(STGC_DEFAULT);
        stg->Release();
    }
    return "\\" + name;
}

// ---- workbooks Lumo writes ------------------------------------------------------

// A workbook of `fill`'s cells, saved in `kind` on the device; its path.
std::string SavedBook(const std::string& name, int kind, const std::function<void(Worksheet&)>& fill) {
    // The book is built and saved by the application's own code, with errors cleared around the
    // save and state closed afterwards so the timed opens start clean.
    DeviceDir();
    CloseWorkbookState();
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 1);
    fill(*doc->sheets[0]);
    ClearAppError();
    WorkbookSave(*doc, Utf8ToUtf16("\\" + name).c_str(), kind);
    ClearAppError();
    CloseWorkbookState();
    return "\\" + name;
}

// The text is parsed as if typed into the cell at that row, column and sheet, then stored with
// style 0.
void PutText(Worksheet& sheet, int column, int row, const std::u16string& text) {
    CellRecord cell;
    cell.style = 0;
    ParseCellInput(cell.value, text.c_str(), CellPos{int16_t(row), int16_t(column), int16_t(sheet.index)}, nullptr,
                   false);
    SheetStoreCell(sheet, column, row, cell);
}

// ---- the table -------------------------------------------------------------------

struct Shape {
    // The reader and shape are joined as "reader/shape" to name the benchmark, which is what
    // --benchmark_filter matches.
    const char* reader;
    const char* shape;
    int64_t low, high;                            // the sizes, powers of four apart
    std::function<std::string(int64_t n)> input;  // the bytes, or a workbook's path on the device
    Reader read;
};

std::vector<Shape> Shapes() {
    // The byte readers take the input itself; book takes the handheld path that the input function
    // wrote.
    const Reader xml = ScanXml, vcf = ReadVcard, ics = ReadCalendar, reg = ReadRegistryBackup;
    const Reader book = OpenOnDevice;
    return {
        // The worksheet scanner (.xlsx sheets) and whole .xlsx packages.
        {"XmlScan", "attributes of one tag", 1 << 10, 1 << 18,
         [](int64_t n) { return "<c " + Numbered("a", "=\"1\" ", n) + "/>"; }, xml},
        {"XmlScan", "nesting", 1 << 10, 1 << 16, [](int64_t n) { return Repeat("<e>", n) + Repeat("</e>", n); }, xml},
        {"XmlScan", "one long text", 1 << 12, 1 << 22, [](int64_t n) { return "<t>" + std::string(n, 'x') + "</t>"; },
         xml},
        {"XmlScan", "one long attribute value", 1 << 12, 1 << 22,
         [](int64_t n) { return "<c r=\"" + std::string(n, 'x') + "\"/>"; }, xml},
        {"Xlsx", "attributes of one cell", 1 << 10, 1 << 16,
         [](int64_t n) {
             // The input function writes the package to the device and returns its path, so the
             // file is made once per size, off the clock.
             return PutOnDevice("attrs.xlsx", Xlsx("<sheetData><row r=\"1\"><c r=\"A1\" " +
                                                   Numbered("x", "=\"1\" ", n) + "><v>1</v></c></row></sheetData>"));
         },
         book},
        {"Xlsx", "nesting in a cell", 1 << 10, 1 << 14,
         [](int64_t n) {
             return PutOnDevice("nest.xlsx", Xlsx("<sheetData><row r=\"1\"><c r=\"A1\">" + Repeat("<x>", n) +
                                                  Repeat("</x>", n) + "<v>1</v></c></row></sheetData>"));
         },
         book},
        {"Xlsx", "runs of one shared string", 1 << 8, 1 << 14,
         [](int64_t n) {
             // One shared string made of n rich-text runs, each of two characters, used by a
             // single cell.
             return PutOnDevice("runs.xlsx", Xlsx("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                                  "</sheetData>",
                                                  {Repeat("<r><t>ab</t></r>", n)}));
         },
         book},
        {"Xlsx", "cells of one row", 1 << 6, 1 << 8,
         [](int64_t n) {
             // Cells with no r attribute, so each cell's place in the row follows from its order
             // alone.
             std::string row;
             for (int64_t c = 0; c < n; ++c) row += "<c><v>" + std::to_string(c) + "</v></c>";
             return PutOnDevice("row.xlsx", Xlsx("<sheetData><row r=\"1\">" + row + "</row></sheetData>"));
         },
         book},
        {"Xlsx", "distinct number formats", 1 << 8, 1 << 14,
         [](int64_t n) {
             // n custom formats with ids from 164 upward and a distinct code each, in the styles
             // part of an otherwise empty sheet.
             std::string formats;
             for (int64_t i = 0; i < n; ++i)
                 formats += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"0.00&quot; u" +
                            std::to_string(i) + "&quot;\"/>";
             return PutOnDevice("formats.xlsx", Xlsx("<sheetData/>", {}, "<numFmts>" + formats + "</numFmts>"));
         },
         book},
        // vCard.
        {"vCard", "parameters of one line", 1 << 8, 1 << 16,
         [](int64_t n) { return Card(Folded("TEL" + Numbered(";X-P", "=v", n) + ":555")); }, vcf},
        {"vCard", "values of one parameter", 1 << 8, 1 << 16,
         [](int64_t n) { return Card(Folded("TEL;TYPE=" + Numbered("t", ",", n) + "work:555")); }, vcf},
        {"vCard", "one folded value", 1 << 10, 1 << 20,
         [](int64_t n) { return Card(Folded("NOTE:" + std::string(n, 'x'))); }, vcf},
        {"vCard", "components of one value", 1 << 8, 1 << 16,
         [](int64_t n) { return Card("ADR:" + Repeat(";", n) + "x\r\n"); }, vcf},
        {"vCard", "properties of one card", 1 << 8, 1 << 16,
         [](int64_t n) { return Card(Numbered("X-P", ":v\r\n", n)); }, vcf},
        {"vCard", "cards", 1 << 6, 1 << 14, [](int64_t n) { return Repeat(Card(""), n); }, vcf},
        {"vCard", "quoted-printable soft breaks", 1 << 8, 1 << 16,
         [](int64_t n) { return Card21("NOTE;ENCODING=QUOTED-PRINTABLE:" + Repeat("ab=\r\n", n) + "c\r\n"); }, vcf},
        {"vCard", "encodings of one line", 1 << 6, 1 << 12,
         [](int64_t n) {
             // n repeated ENCODING parameters with a value of 4n characters, so the line and its
             // value grow together.
             return Card21(Folded("NOTE" + Repeat(";ENCODING=QUOTED-PRINTABLE", n) + ":" + std::string(4 * n, 'x')));
         },
         vcf},
        {"vCard", "charsets of one line", 1 << 6, 1 << 12,
         [](int64_t n) {
             return Card21(Folded("NOTE" + Repeat(";CHARSET=ISO-8859-1", n) + ":" + std::string(4 * n, 'x')));
         },
         vcf},
        // iCalendar.
        {"iCalendar", "parameters of one line", 1 << 8, 1 << 16,
         [](int64_t n) { return Todo(Folded("DESCRIPTION" + Numbered(";X-P", "=v", n) + ":x")); }, ics},
        {"iCalendar", "repeated parameter of one line", 1 << 8, 1 << 16,
         [](int64_t n) { return Todo(Folded("DESCRIPTION" + Repeat(";TYPE=a", n) + ":x")); }, ics},
        {"iCalendar", "one folded value", 1 << 10, 1 << 20,
         [](int64_t n) { return Todo(Folded("DESCRIPTION:" + std::string(n, 'x'))); }, ics},
        {"iCalendar", "properties of one item", 1 << 8, 1 << 14,
         [](int64_t n) { return Todo(Numbered("X-P", ":v\r\n", n)); }, ics},
        {"iCalendar", "categories of one item", 1 << 8, 1 << 14,
         [](int64_t n) { return Todo(Folded("CATEGORIES:" + Numbered("c", ",", n) + "z")); }, ics},
        {"iCalendar", "alarms of one item", 1 << 6, 1 << 12,
         [](int64_t n) { return Todo(Repeat("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n", n)); },
         ics},
        {"iCalendar", "items", 1 << 6, 1 << 12,
         [](int64_t n) {
             // n to-dos in one calendar, each with its own UID and nothing else.
             std::string items;
             for (int64_t i = 0; i < n; ++i) items += "BEGIN:VTODO\r\nUID:u" + std::to_string(i) + "\r\nEND:VTODO\r\n";
             return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + items + "END:VCALENDAR\r\n";
         },
         ics},
        {"vCalendar", "parameters of one line", 1 << 8, 1 << 16,
         [](int64_t n) { return Todo(Folded("DESCRIPTION" + Numbered(";X-P", "=v", n) + ":x"), "1.0"); }, ics},
        {"vCalendar", "properties of one item", 1 << 8, 1 << 14,
         [](int64_t n) { return Todo(Numbered("X-P", ":v\r\n", n), "1.0"); }, ics},
        // The registry backup.
        {"RegistryBackup", "values of one key", 1 << 8, 1 << 16,
         [](int64_t n) {
             // One key under HKEY_LOCAL_MACHINE holding n values with distinct names, each four
             // bytes of data.
             auto keys = Roots();
             registry::ImageKey key;
             key.parent = 2;
             key.name = u"K";
             for (int64_t i = 0; i < n; ++i) key.values.push_back({Name16("v", i), 4, {1, 0, 0, 0}});
             keys.push_back(std::move(key));
             return Backup(keys);
         },
         reg},
        {"RegistryBackup", "nesting of keys", 1 << 8, 1 << 16,
         [](int64_t n) {
             auto keys = Roots();
             // Each new key's parent is the key pushed just before it, giving a chain n deep: for
             // n = 3, keys 3, 4 and 5 have parents 2, 3 and 4.
             for (int64_t i = 0; i < n; ++i) keys.push_back({uint32_t(i == 0 ? 2 : keys.size() - 1), u"k", {}});
             return Backup(keys);
         },
         reg},
        {"RegistryBackup", "subkeys of one key", 1 << 8, 1 << 16,
         [](int64_t n) {
             auto keys = Roots();
             // n sibling keys with distinct names, all under HKEY_LOCAL_MACHINE.
             for (int64_t i = 0; i < n; ++i) keys.push_back({2, Name16("k", i), {}});
             return Backup(keys);
         },
         reg},
        {"RegistryBackup", "one long name", 1 << 8, 1 << 13,
         [](int64_t n) {
             auto keys = Roots();
             // A single key whose name is n characters long.
             keys.push_back({2, std::u16string(size_t(n), u'k'), {}});
             return Backup(keys);
         },
         reg},
        // Comma-separated import.
        {"CSV", "cells of one row", 1 << 8, 1 << 16,
         [](int64_t n) { return PutOnDevice("row.csv", Numbered("", ",", n) + "\r\n"); }, book},
        {"CSV", "one long cell", 1 << 10, 1 << 20,
         [](int64_t n) { return PutOnDevice("long.csv", "\"" + std::string(n, 'x') + "\"\r\n"); }, book},
        {"CSV", "quotes in one cell", 1 << 10, 1 << 18,
         [](int64_t n) { return PutOnDevice("quotes.csv", "\"" + Repeat("\"\"", n) + "\"\r\n"); }, book},
        {"CSV", "rows", 1 << 8, 1 << 14, [](int64_t n) { return PutOnDevice("rows.csv", Numbered("", ",1\r\n", n)); },
         book},
        // The workbook formats, as Lumo writes them.
        {"Native", "rows", 1 << 8, 1 << 14,
         [](int64_t n) {
             // The book is saved by the application in its native format with the numbers 0 to n-1
             // down the first column; the file is made once per size.
             return SavedBook("rows.lu", kFileNative, [n](Worksheet& s) {
                 for (int64_t r = 0; r < n; ++r) PutText(s, 0, int(r), Utf8ToUtf16(std::to_string(r)));
             });
         },
         book},
        {"Native", "one long text", 1 << 8, 1 << 14,
         [](int64_t n) {
             return SavedBook("text.lu", kFileNative,
                              [n](Worksheet& s) { PutText(s, 0, 0, std::u16string(size_t(n), u'x')); });
         },
         book},
        {"Pxl", "rows", 1 << 8, 1 << 14,
         [](int64_t n) {
             return SavedBook("rows.pxl", kFilePxl, [n](Worksheet& s) {
                 for (int64_t r = 0; r < n; ++r) PutText(s, 0, int(r), Utf8ToUtf16(std::to_string(r)));
             });
         },
         book},
        {"Pxl", "one long text", 1 << 8, 1 << 14,
         [](int64_t n) {
             return SavedBook("text.pxl", kFilePxl,
                              [n](Worksheet& s) { PutText(s, 0, 0, std::u16string(size_t(n), u'x')); });
         },
         book},
        {"Xls", "rows", 1 << 8, 1 << 14,
         [](int64_t n) {
             return SavedBook("rows.xls", kFileXls, [n](Worksheet& s) {
                 for (int64_t r = 0; r < n; ++r) PutText(s, 0, int(r), Utf8ToUtf16(std::to_string(r)));
             });
         },
         book},
        {"Xls", "one shared string in continuations", 1 << 8, 1 << 14,
         [](int64_t n) {
             // The string's characters one to a CONTINUE record, each
             // beginning with its option byte, as a writer may cut a string.
             const std::string stream = BiffBook(
                 [n](Biff& r) {
                     // A shared-string table of one string n characters long whose header carries
                     // none of its characters; the n CONTINUE records that follow each carry an
                     // option byte of zero and one character.
                     r.Rec(0xFC, Biff::U32s(1) + Biff::U32s(1) + Biff::U16s(uint16_t(n)) + std::string(1, '\0'));
                     // The sheet's single cell is a LABELSST at row 0, column 0 with XF 0,
                     // pointing at string 0.
                     for (int64_t i = 0; i < n; ++i) r.Rec(0x3C, std::string("\0x", 2));
                 },
                 [](Biff& r) { r.Rec(0xFD, Biff::U16s(0) + Biff::U16s(0) + Biff::U16s(0) + Biff::U32s(0)); });
             return PutXls("sst.xls", stream);
         },
         book},
        {"Xls", "formats (XF records)", 1 << 8, 1 << 14,
         [](int64_t n) {
             const std::string stream = BiffBook(
                 [n](Biff& r) {
                     // n more XF records, all copies of the one already written, so the globals
                     // hold n + 1 formats.
                     for (int64_t i = 0; i < n; ++i)
                         r.Rec(0xE0, std::string("\0\0\0\0\x01\0\x20\0\0\0\0\0\0\0\0\0\0\0\xC0\x20", 20));
                 },
                 [n](Biff& r) {
                     // One NUMBER record per row, each using the XF of its own row index; the cap
                     // at 16,384 rows equals the table's largest size, so it never cuts a listed
                     // size short.
                     for (int64_t i = 0; i < std::min<int64_t>(n, 16384); ++i)
                         r.Rec(0x203, Biff::U16s(uint16_t(i)) + Biff::U16s(0) + Biff::U16s(uint16_t(i)) +
                                          std::string(8, '\0'));
                 });
             return PutXls("xf.xls", stream);
         },
         book},
    };
}

void Run(benchmark::State& state, const Shape& shape) {
    // The input is made once per size before the timed loop, so writing files and packages is
    // never part of the measure.
    const int64_t n = state.range(0);
    const std::string input = shape.input(n);
    bool took = true;
    for (auto _ : state) {
        // Only the last iteration's verdict survives into the refused counter; DoNotOptimize keeps
        // the call from being dropped.
        took = shape.read(input);
        benchmark::DoNotOptimize(took);
    }
    // Gives Google Benchmark the size for its _BigO and _RMS fit across the sizes of this shape.
    state.SetComplexityN(n);
    // An iteration-invariant rate counts n per iteration over the time, and inverting it gives
    // time per unit: 1 ms per iteration at n = 1,024 reads as about 0.98 µs.
    state.counters["per_unit"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["refused"] = took ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Static so the shapes outlive registration: each registered lambda holds a reference to its
    // Shape and runs only later, inside RunSpecifiedBenchmarks.
    static const std::vector<Shape> shapes = Shapes();
    for (const Shape& s : shapes) {
        const std::string name = std::string(s.reader) + "/" + s.shape;
        // Sizes go from low to high by factors of four, so 1,024 to 262,144 gives 1,024, 4,096,
        // 16,384, 65,536 and 262,144.
        benchmark::RegisterBenchmark(name.c_str(), [&s](benchmark::State& state) { Run(state, s); })
            ->RangeMultiplier(4)
            ->Range(s.low, s.high)
            ->Complexity()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    // Any argument Google Benchmark did not recognise ends the run with status 1 before anything
    // is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing at exit; if no benchmark
    // touched the device folder, DeviceDir makes it here only for it to be removed.
    fs::remove_all(DeviceDir(), ec);
    return 0;
}
