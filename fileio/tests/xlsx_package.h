// Small .xlsx packages made in memory for the reader's tests: a workbook of
// given sheet XML, or any set of parts, zipped with libzip.
#pragma once
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

using XlsxParts = std::vector<std::pair<std::string, std::string>>;

// The parts zipped (deflated, or stored without packing); empty when libzip
// fails.
inline std::vector<uint8_t> ZipParts(const XlsxParts& parts, bool stored = false) {
    // The error record is set up before any libzip call and finished at the end on every path,
    // since failing create and open calls fill it in.
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source is made to be written into: zip_close stores the finished archive in
    // this buffer, and the bytes are read back from it afterwards.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // If the buffer could not be made, zip stays null, every later step is skipped, and an empty
    // vector comes back.
    zip_t* zip = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    std::vector<uint8_t> out;
    // A source that zip_open_from_source refused still belongs to the caller, so it is freed here
    // and not left to the archive.
    if (!zip && buffer) zip_source_free(buffer);
    if (zip) {
        // The extra reference keeps the buffer alive after zip_close, which drops the archive's
        // hold on its source. The matching free near the end releases this reference once the
        // bytes are read.
        zip_source_keep(buffer);
        for (const auto& [name, data] : parts) {
            // The buffer source points at the part's string with no free function, so libzip reads
            // it from the string when zip_close writes. The const parts must stay unchanged until
            // then, which holds for the length of this call.
            zip_source_t* s = zip_source_buffer(zip, data.data(), data.size(), 0);
            // With ZIP_FL_OVERWRITE, a later part of the same name replaces an earlier one instead
            // of failing, so duplicate names end with the last part's data. A null source gives
            // index -1, and that part is dropped.
            const zip_int64_t index = s ? zip_file_add(zip, name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
            // A source that zip_file_add refused is not owned by the archive, so it is freed here.
            // The part is left out and the loop goes on with the rest.
            if (s && index < 0) zip_source_free(s);
            // Compression is set for each entry after it is added. When stored is false, nothing
            // is set, and each entry keeps libzip's default deflate.
            if (index >= 0 && stored) zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        // If zip_close fails, the archive stays open and must be discarded. out is then left
        // empty, which is how callers see the failure.
        if (zip_close(zip) != 0) {
            zip_discard(zip);
        } else if (zip_source_open(buffer) == 0) {  // an archive of no parts has no bytes to open
            zip_stat_t st;
            zip_stat_init(&st);
            // The stat of the buffer gives the size of the archive zip_close wrote, and out is
            // sized to hold it.
            if (zip_source_stat(buffer, &st) == 0) {
                out.resize(st.size);
                // A short or failed read clears out, so callers get either the whole archive or
                // nothing.
                if (zip_source_read(buffer, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
            }
            zip_source_close(buffer);
        }
        // This releases the reference taken by zip_source_keep, so the buffer is freed on both the
        // failed and the successful close.
        zip_source_free(buffer);
    }
    zip_error_fini(&error);
    return out;
}

// One part of a package held in memory; empty when it is not there.
inline std::string UnzipPart(const std::string& package, const char* name) {
    zip_error_t error;
    zip_error_init(&error);
    // The source wraps the package's bytes with no free function, so package must outlive the
    // archive. It does, because it is held by reference for the call and the archive is discarded
    // before returning.
    zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
    // The package is opened read-only, and the discard below then closes it without writing
    // anything back.
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!zip && source) zip_source_free(source);
    std::string out;
    // When the package could not be opened, count is 0, the loop does nothing, and an empty string
    // is returned.
    const zip_int64_t count = zip ? zip_get_num_entries(zip, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(zip, zip_uint64_t(i), 0);
        // Each entry's name is compared exactly with the one asked for, and every entry is
        // scanned. If two entries share the name, their contents are appended one after the other.
        zip_file_t* f = entry && std::string(entry) == name ? zip_fopen_index(zip, zip_uint64_t(i), 0) : nullptr;
        if (!f) continue;
        char block[4096];
        // Data is read in 4096-byte blocks until zip_fread returns 0 at the end or -1 on an error.
        // After an error, out keeps what was read so far.
        for (zip_int64_t n; (n = zip_fread(f, block, sizeof block)) > 0;) out.append(block, size_t(n));
        zip_fclose(f);
    }
    // Discarding the archive also frees the source that wraps package.
    if (zip) zip_discard(zip);
    zip_error_fini(&error);
    return out;
}

// This namespace is written on the workbook, each worksheet, the styles and the shared strings, so
// that the reader finds their elements.
constexpr char kXlsxMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// The relationships namespace is bound to the r prefix in the workbook and sheets, which is what
// lets sheet XML use r:id, as the hyperlink test does. It also prefixes each relationship Type
// written below.
constexpr char kXlsxRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of the given sheets (name, the sheetData and anything else
// inside <worksheet>), with optional styles, shared strings and workbook
// extras (workbookPr, definedNames, ...).
struct XlsxBook {
    // Each pair holds a sheet name, written unescaped into the name attribute, and XML pasted as
    // is inside <worksheet>. The vector's order gives the sheets' ids and part numbers.
    std::vector<std::pair<std::string, std::string>> sheets;
    std::string styles;                // the inside of <styleSheet>, or empty for none
    // Each string is wrapped in <si> without escaping, and its place in the vector is the index a
    // t="s" cell gives. For example, <v>1</v> reads the second string.
    std::vector<std::string> strings;  // <si> contents
    std::string workbookExtra;         // before <sheets>
    std::string namesXml;              // after </sheets>
    std::string themeColors;           // the inside of the theme's <clrScheme>, or empty for no theme part

    // Parts are listed in this order: content types, the root relationships, each sheet, then any
    // styles, strings and theme. The workbook and its relationships come last, because both are
    // built up while the sheets and optional parts are added.
    XlsxParts Parts() const {
        XlsxParts p;
        p.push_back(
            {"[Content_Types].xml",
             "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
        // The root relationship points the reader at xl/workbook.xml, from which every other part
        // is reached.
        p.push_back(
            {"_rels/.rels",
             "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
             "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
             "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
        // workbookExtra is pasted between the workbook's start tag and <sheets>, where elements
        // such as workbookPr are placed.
        std::string wb = std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + kXlsxMainNs + "\" xmlns:r=\"" +
                         kXlsxRelNs + "\">" + workbookExtra + "<sheets>";
        std::string rels =
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
            "2006/relationships\">";
        // Sheet i gets sheetId and relationship id i+1. The second sheet, for example, is sheetId
        // 2 with r:id rId2, and its target worksheets/sheet2.xml is relative to xl/.
        for (size_t i = 0; i < sheets.size(); ++i) {
            const std::string id = "rId" + std::to_string(i + 1);
            wb += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id +
                  "\"/>";
            rels += "<Relationship Id=\"" + id + "\" Type=\"" + kXlsxRelNs + "/worksheet\" Target=\"worksheets/sheet" +
                    std::to_string(i + 1) + ".xml\"/>";
            p.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                         std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kXlsxMainNs + "\" xmlns:r=\"" +
                             kXlsxRelNs + "\">" + sheets[i].second + "</worksheet>"});
        }
        wb += "</sheets>" + namesXml + "</workbook>";
        // The optional parts use the fixed ids rIdS, rIdT and rIdH, which cannot clash with the
        // numbered rIdN given to sheets.
        if (!styles.empty()) {
            rels += std::string("<Relationship Id=\"rIdS\" Type=\"") + kXlsxRelNs + "/styles\" Target=\"styles.xml\"/>";
            p.push_back({"xl/styles.xml", std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + kXlsxMainNs +
                                              "\">" + styles + "</styleSheet>"});
        }
        if (!strings.empty()) {
            rels += std::string("<Relationship Id=\"rIdT\" Type=\"") + kXlsxRelNs +
                    "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
            std::string sst = std::string("<?xml version=\"1.0\"?><sst xmlns=\"") + kXlsxMainNs + "\">";
            for (const std::string& s : strings) sst += "<si>" + s + "</si>";
            p.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
        }
        if (!themeColors.empty()) {
            rels += std::string("<Relationship Id=\"rIdH\" Type=\"") + kXlsxRelNs +
                    "/theme\" Target=\"theme/theme1.xml\"/>";
            p.push_back({"xl/theme/theme1.xml",
                         "<?xml version=\"1.0\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/"
                         "main\" name=\"T\"><a:themeElements><a:clrScheme name=\"T\">" +
                             themeColors + "</a:clrScheme></a:themeElements></a:theme>"});
        }
        // The relationships are closed only after the optional parts have appended theirs.
        rels += "</Relationships>";
        p.push_back({"xl/workbook.xml", wb});
        p.push_back({"xl/_rels/workbook.xml.rels", rels});
        return p;
    }
    // The package is zipped with deflate, since ZipParts is called without stored.
    std::vector<uint8_t> Zip() const { return ZipParts(Parts()); }
};
