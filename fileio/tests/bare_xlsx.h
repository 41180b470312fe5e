// An .xlsx package with its formulas' stored values taken out, as a program
// that never calculated writes it: whoever opens it must compute every
// formula itself. The function checks give such files to the peers and to
// our own reader.
#pragma once
#include <zip.h>

#include <string>

#include "fileio/tests/xlsx_package.h"

// Every part of a package held in memory, in order.
inline XlsxParts ReadParts(const std::string& package) {
    XlsxParts parts;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!zip && source) zip_source_free(source);
    const zip_int64_t count = zip ? zip_get_num_entries(zip, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, zip_uint64_t(i), 0);
        if (name) parts.emplace_back(name, UnzipPart(package, name));
    }
    if (zip) zip_discard(zip);
    zip_error_fini(&error);
    return parts;
}

// A worksheet part's cells that hold a formula without their stored value:
// no <v> after the <f>, no value type on the <c>. Linear in the part.
inline std::string FormulaCellsWithoutValues(const std::string& xml) {
    std::string out;
    out.reserve(xml.size());
    size_t i = 0;
    for (;;) {
        size_t c = xml.find("<c ", i);
        if (c == std::string::npos) break;
        const size_t tagEnd = xml.find('>', c);
        if (tagEnd == std::string::npos) break;
        out.append(xml, i, c - i);
        std::string tag = xml.substr(c, tagEnd + 1 - c);
        i = tagEnd + 1;
        if (tag.size() >= 2 && tag[tag.size() - 2] == '/') {
            out += tag;
            continue;
        }
        const size_t close = xml.find("</c>", i);
        if (close == std::string::npos) {
            out += tag;
            break;
        }
        std::string body = xml.substr(i, close - i);
        i = close + 4;
        if (body.find("<f") != std::string::npos) {
            if (const size_t t = tag.find(" t=\""); t != std::string::npos) {
                const size_t end = tag.find('"', t + 4);
                if (end != std::string::npos) tag.erase(t, end + 1 - t);
            }
            const size_t v = body.find("<v>"), vEnd = body.find("</v>");
            if (v != std::string::npos && vEnd != std::string::npos && vEnd > v) body.erase(v, vEnd + 4 - v);
            if (const size_t empty = body.find("<v/>"); empty != std::string::npos) body.erase(empty, 4);
        }
        out += tag;
        out += body;
        out += "</c>";
    }
    out.append(xml, i, std::string::npos);
    return out;
}

// The package with its worksheets' formula cells so.
inline std::string WithoutFormulaValues(const std::string& package) {
    XlsxParts parts = ReadParts(package);
    for (auto& [name, data] : parts)
        if (name.rfind("xl/worksheets/", 0) == 0) data = FormulaCellsWithoutValues(data);
    std::vector<uint8_t> zipped = ZipParts(parts);
    return std::string(zipped.begin(), zipped.end());
}
