// The .xlsx reader against packages made to hurt: zip bombs, lying sizes,
// document types and entities, paths that climb out, duplicated entries and
// sheets, missing parts, encrypted and foreign files. Each gets its clear
// error and nothing else happens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/workbook.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/xlsx_package.h"
#include "fileio/xlsx/xlsxread.h"
#include "platform/base/endian.h"

namespace {

class XlsxHostileTest : public FileTest {
protected:
    int32_t ErrorOf(const std::vector<uint8_t>& bytes) {
        WorkbookDoc* doc = NewWorkbookDoc();
        WorkbookNew(*doc, 0);
        LoadXlsxBytes(*doc, bytes.data(), bytes.size());
        const int32_t error = AppErrorPending();
        ClearAppError();
        DeleteWorkbookDoc(doc);
        return error;
    }
    static XlsxBook Plain() {
        XlsxBook book;
        book.sheets = {{"S", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"}};
        return book;
    }
    static std::vector<uint8_t> Replaced(XlsxParts parts, const std::string& part, const std::string& from,
                                         const std::string& to) {
        for (auto& [name, data] : parts)
            if (name == part && data.find(from) != std::string::npos) data.replace(data.find(from), from.size(), to);
        return ZipParts(parts);
    }
};

TEST_F(XlsxHostileTest, APlainPackageOpens) { EXPECT_EQ(ErrorOf(Plain().Zip()), 0); }

TEST_F(XlsxHostileTest, PartsThatUnpackBeyondTheBoundAreRefused) {
    // A few hundred kilobytes that unpack to 80 MB of XML.
    XlsxBook book = Plain();
    book.sheets[0].second += "<sheetData>" + std::string(80u << 20, ' ') + "</sheetData>";
    std::vector<uint8_t> bytes = book.Zip();
    ASSERT_LT(bytes.size(), size_t(1) << 20);
    EXPECT_EQ(ErrorOf(bytes), kErrXlsxTooLarge);
}

TEST_F(XlsxHostileTest, DocumentTypesAndEntitiesAreRefused) {
    const char* kDoctypes[] = {
        "<!DOCTYPE workbook>",
        "<!DOCTYPE workbook [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>",
        "<!DOCTYPE workbook [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>",
    };
    for (const char* doctype : kDoctypes) {
        SCOPED_TRACE(doctype);
        EXPECT_EQ(
            ErrorOf(Replaced(Plain().Parts(), "xl/workbook.xml", "<workbook", std::string(doctype) + "<workbook")),
            kErrXmlDoctype);
        // A worksheet is read by our own scanner: the same error.
        EXPECT_EQ(ErrorOf(Replaced(Plain().Parts(), "xl/worksheets/sheet1.xml", "<worksheet",
                                   std::string(doctype).replace(10, 8, "worksheet") + "<worksheet")),
                  kErrXmlDoctype);
    }
    // An entity used without a declaration is an XML error.
    EXPECT_EQ(ErrorOf(Replaced(Plain().Parts(), "xl/worksheets/sheet1.xml", "<v>1</v>", "<v>&x;</v>")),
              kErrNotXlsxFile);
}

// Bytes that are no UTF-8 get an error that says so, from our scanner (a
// worksheet) as from expat (the shared strings, the workbook); a
// well-formed character XML does not allow is other damage.
TEST_F(XlsxHostileTest, BytesThatAreNoUtf8GetTheirOwnError) {
    XlsxBook book = Plain();
    book.strings = {"<t>M\xC3\xBCller</t>"};
    book.sheets[0].second = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>";
    ASSERT_EQ(ErrorOf(book.Zip()), 0);
    struct Case {
        const char* part;
        const char* from;
        const char* to;
        int32_t error;
    };
    const Case cases[] = {
        {"xl/sharedStrings.xml", "M\xC3\xBCller", "M\xFCller", kErrXmlBadUtf8},       // Latin-1, not UTF-8
        {"xl/sharedStrings.xml", "M\xC3\xBCller", "M\xC0\xBCller", kErrXmlBadUtf8},   // overlong
        {"xl/sharedStrings.xml", "M\xC3\xBCller", "M\xED\xA0\x80", kErrXmlBadUtf8},   // a surrogate
        {"xl/sharedStrings.xml", "M\xC3\xBCller", "M\xEF\xBF\xBF", kErrNotXlsxFile},  // U+FFFF
        {"xl/worksheets/sheet1.xml", "<v>0</v>", "<v>0\x80</v>", kErrXmlBadUtf8},
        {"xl/worksheets/sheet1.xml", "<v>0</v>", "<v>\xF4\x90\x80\x80</v>", kErrXmlBadUtf8},
        {"xl/worksheets/sheet1.xml", "<v>0</v>", "<v>\x01</v>", kErrNotXlsxFile},
        {"xl/workbook.xml", "<workbook", "<workbook a=\"\xFF\"", kErrXmlBadUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + c.to);
        EXPECT_EQ(ErrorOf(Replaced(book.Parts(), c.part, c.from, c.to)), c.error);
    }
    EXPECT_NE(AppErrorText(kErrXmlBadUtf8), AppErrorText(kErrNotXlsxFile));
}

// A worksheet, read by our own scanner, that is no well-formed XML: the
// same clear error as any other part.
TEST_F(XlsxHostileTest, WorksheetsThatAreNoXmlGetAClearError) {
    // clang-format off
    const std::pair<const char*, const char*> kDamage[] = {
        {"<v>1</v></c>", "<v>1</v>"},                       // an element never closed
        {"</c></row>", "</c></rows>"},                      // closed by another name
        {"r=\"A1\"", "r=\"A1"},                             // an attribute never closed
        {"<v>1</v>", "<v>&#0;</v>"},                        // no character
        {"<v>1</v>", "<v>&#x110000;</v>"},                  // past Unicode
        {"<v>1</v>", "<v><![CDATA[1</v>"},                  // CDATA never closed
        {"<v>1</v>", "<v><!-- 1 -- 2 --></v>"},             // "--" in a comment
        {"</worksheet>", "</worksheet><worksheet/>"},       // a second root
    };
    // clang-format on
    for (const auto& [from, to] : kDamage) {
        SCOPED_TRACE(to);
        EXPECT_EQ(ErrorOf(Replaced(Plain().Parts(), "xl/worksheets/sheet1.xml", from, to)), kErrNotXlsxFile);
    }
    // Overlong UTF-8 is refused with the error of its own.
    EXPECT_EQ(ErrorOf(Replaced(Plain().Parts(), "xl/worksheets/sheet1.xml", "<v>1</v>", "<v>\xC0\xAF</v>")),
              kErrXmlBadUtf8);
    // Cut anywhere, the part is refused: its root is never closed.
    const XlsxParts parts = Plain().Parts();
    std::string sheet;
    for (const auto& [name, data] : parts)
        if (name == "xl/worksheets/sheet1.xml") sheet = data;
    for (size_t cut = 0; cut < sheet.size(); ++cut) {
        XlsxParts cutParts = parts;
        for (auto& [name, data] : cutParts)
            if (name == "xl/worksheets/sheet1.xml") data.resize(cut);
        EXPECT_EQ(ErrorOf(ZipParts(cutParts)), kErrNotXlsxFile) << "cut at " << cut;
    }
}

TEST_F(XlsxHostileTest, DamagedAndIncompletePackagesGetAClearError) {
    const XlsxParts plain = Plain().Parts();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t error;
    };
    std::vector<uint8_t> truncated = ZipParts(plain);
    truncated.resize(truncated.size() / 2);
    XlsxParts noWorkbook;
    for (const auto& p : plain)
        if (p.first != "xl/workbook.xml") noWorkbook.push_back(p);
    XlsxParts noSheet;
    for (const auto& p : plain)
        if (p.first != "xl/worksheets/sheet1.xml") noSheet.push_back(p);
    XlsxParts twice = plain;
    twice.push_back({"XL/Workbook.xml", "<workbook/>"});  // part names ignore case
    XlsxBook sameName = Plain();
    sameName.sheets.push_back({"s", "<sheetData/>"});
    XlsxBook samePart = Plain();
    samePart.sheets.push_back({"T", "<sheetData/>"});
    const uint8_t compound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0};
    const Case cases[] = {
        {"not a zip", {'h', 'e', 'l', 'l', 'o'}, kErrNotXlsxFile},
        {"empty", {}, kErrNotXlsxFile},
        {"truncated", truncated, kErrNotXlsxFile},
        {"no workbook part", ZipParts(noWorkbook), kErrNotXlsxFile},
        {"a sheet's part missing", ZipParts(noSheet), kErrNotXlsxFile},
        {"a sheet's part outside the package",
         Replaced(plain, "xl/_rels/workbook.xml.rels", "worksheets/sheet1.xml", "../../../../etc/passwd"),
         kErrNotXlsxFile},
        {"two entries of one name", ZipParts(twice), kErrNotXlsxFile},
        {"two sheets of one name", sameName.Zip(), kErrNotXlsxFile},
        {"two sheets of one part",
         Replaced(samePart.Parts(), "xl/_rels/workbook.xml.rels", "worksheets/sheet2.xml", "worksheets/sheet1.xml"),
         kErrNotXlsxFile},
        {"no sheets", Replaced(plain, "xl/workbook.xml", "<sheet ", "<notasheet "), kErrNotXlsxFile},
        {"unbalanced XML", Replaced(plain, "xl/worksheets/sheet1.xml", "</row>", ""), kErrNotXlsxFile},
        {"an encrypted workbook", std::vector<uint8_t>(std::begin(compound), std::end(compound)),
         kErrPasswordProtected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.bytes), c.error);
    }
}

// The sizes the zip declares for an entry are ignored: what the data really
// unpack to is counted, and a mismatch is an error, not a bigger buffer.
TEST_F(XlsxHostileTest, LyingSizesAreAnError) {
    const std::vector<uint8_t> plain = Plain().Zip();
    for (uint32_t declared : {0u, 5u, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
        SCOPED_TRACE(declared);
        std::vector<uint8_t> bytes = plain;
        // Every uncompressed size, in the local headers and the central directory.
        for (size_t i = 0; i + 46 <= bytes.size(); ++i) {
            const bool local = bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4;
            const bool central = bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2;
            if (!local && !central) continue;
            const size_t at = i + (local ? 22 : 24);
            for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = uint8_t(declared >> (8 * k));
        }
        const int32_t error = ErrorOf(bytes);
        EXPECT_TRUE(error == kErrNotXlsxFile || error == kErrXlsxTooLarge) << error;
    }
}

// A part is unpacked whole and checked against the CRC and the packed size
// its entry declares: data that do not match either are a damaged package.
TEST_F(XlsxHostileTest, APartThatDoesNotMatchItsCrcOrPackedSizeIsRefused) {
    const std::vector<uint8_t> plain = Plain().Zip();
    struct Case {
        const char* what;
        size_t localAt, centralAt;  // the field's offset in each header
        uint32_t value;             // what it is made; 0 flips its bits instead
    };
    const Case cases[] = {
        {"a CRC of other data", 14, 16, 0},
        {"a packed size one short", 18, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = plain;
        for (size_t i = 0; i + 46 <= bytes.size(); ++i) {
            const bool local = bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4;
            const bool central = bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2;
            if (!local && !central) continue;
            uint8_t* field = bytes.data() + i + (local ? c.localAt : c.centralAt);
            const uint32_t was =
                uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16 | uint32_t(field[3]) << 24;
            const uint32_t now = c.value == 0 ? ~was : c.value == 1 ? was - 1 : c.value;
            for (int k = 0; k < 4; ++k) field[k] = uint8_t(now >> (8 * k));
        }
        EXPECT_EQ(ErrorOf(bytes), kErrNotXlsxFile);
    }
}

// Parts stored without packing are read as they come.
TEST_F(XlsxHostileTest, StoredPartsAreRead) {
    XlsxBook book = Plain();
    EXPECT_EQ(ErrorOf(ZipParts(book.Parts(), /*stored=*/true)), 0);
}

// A large sheet is unpacked as it is read (on a second thread where there
// are two processors), so its checks come when the reader has already
// scanned much of it: damage anywhere still gets the error it gets in a
// small part, and a reader's own error stands only in a part that is intact.
TEST_F(XlsxHostileTest, LargePartsDamagedAnywhereGetTheErrorsOfSmallOnes) {
    constexpr int kRows = 16384;  // the grid's, with four cells each: some 1.8 MB of XML
    auto sheet = [](const std::string& first) {
        std::string data = "<sheetData>";
        for (int r = 1; r <= kRows; ++r) {
            const std::string n = std::to_string(r);
            data += "<row r=\"" + n + "\">";
            for (const char* column : {"A", "B", "C", "D"})
                data += std::string("<c r=\"") + column + n + "\"><v>" + (r == 1 ? first : n) + "</v></c>";
            data += "</row>";
        }
        return data + "</sheetData>";
    };
    XlsxBook book = Plain();
    book.sheets[0].second = sheet("1");
    const std::vector<uint8_t> intact = book.Zip();
    book.sheets[0].second = sheet("1\x80");
    const std::vector<uint8_t> badFirstCell = book.Zip();
    // The same in a sheet that declares ASCII, which goes to expat: its
    // error is recorded as the bytes are parsed, not when they end.
    XlsxParts ascii = book.Parts();
    for (auto& [name, data] : ascii)
        if (name == "xl/worksheets/sheet1.xml")
            data.replace(0, data.find("?>"), "<?xml version=\"1.0\" encoding=\"US-ASCII\"");
    const std::vector<uint8_t> badFirstCellToExpat = ZipParts(ascii);
    // The sheet's entry: where its local header and central record are.
    auto entry = [](const std::vector<uint8_t>& bytes, bool local) {
        const std::string name = "xl/worksheets/sheet1.xml";
        const uint8_t kind = local ? 3 : 1;
        const size_t nameAt = local ? 30 : 46;
        for (size_t i = 0; i + nameAt + name.size() <= bytes.size(); ++i)
            if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == kind && bytes[i + 3] == kind + 1 &&
                std::memcmp(bytes.data() + i + nameAt, name.data(), name.size()) == 0)
                return i;
        return bytes.size();
    };
    // The sheet's field at each header's offset made what `change` makes it.
    auto changed = [&](std::vector<uint8_t> bytes, size_t localAt, size_t centralAt, uint32_t (*change)(uint32_t)) {
        for (const bool local : {true, false}) {
            uint8_t* field = bytes.data() + entry(bytes, local) + (local ? localAt : centralAt);
            const uint32_t now = change(le::ReadU32(field));
            le::WriteU32(field, now);
        }
        return bytes;
    };
    constexpr size_t kCrc[] = {14, 16}, kPacked[] = {18, 20}, kSize[] = {22, 24};
    auto other = [](uint32_t v) { return ~v; };
    auto more = [](uint32_t v) { return v + 1; };
    auto less = [](uint32_t v) { return v - 1; };
    const size_t local = entry(intact, true);
    ASSERT_LT(local, intact.size());
    const uint8_t* header = intact.data() + local;
    std::vector<uint8_t> flipped = intact;
    flipped[local + 30 + le::ReadU16(header + 26) + le::ReadU16(header + 28) + le::ReadU32(header + 18) / 2] ^= 0x55;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t error;
    };
    const Case cases[] = {
        {"intact", intact, 0},
        {"a CRC of other data", changed(intact, kCrc[0], kCrc[1], other), kErrNotXlsxFile},
        {"a CRC of other data and a first cell that is no UTF-8", changed(badFirstCell, kCrc[0], kCrc[1], other),
         kErrNotXlsxFile},
        {"a first cell that is no UTF-8", badFirstCell, kErrXmlBadUtf8},
        {"a CRC of other data and a first cell that is no ASCII, parsed by expat",
         changed(badFirstCellToExpat, kCrc[0], kCrc[1], other), kErrNotXlsxFile},
        {"a first cell that is no ASCII, parsed by expat", badFirstCellToExpat, kErrXmlBadUtf8},
        {"an unpacked size one more", changed(intact, kSize[0], kSize[1], more), kErrNotXlsxFile},
        {"an unpacked size one less", changed(intact, kSize[0], kSize[1], less), kErrNotXlsxFile},
        {"a packed size one short", changed(intact, kPacked[0], kPacked[1], less), kErrNotXlsxFile},
        {"a packed byte changed halfway", flipped, kErrNotXlsxFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.bytes), c.error);
    }
    // What the intact sheet holds arrives whole.
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 0);
    LoadXlsxBytes(*doc, intact.data(), intact.size());
    ASSERT_EQ(AppErrorPending(), 0);
    const CellRecord* last = SheetGetCell(*doc->sheets[0], 3, kRows - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->value.Number(), double(kRows));
    DeleteWorkbookDoc(doc);
}

}  // namespace
