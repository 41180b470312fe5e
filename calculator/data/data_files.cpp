#include "calculator/data/data_files.h"

#include <span>
#include <vector>

#include "calculator/res/ids.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/classlib/exceptions.h"
#include "platform/classlib/safe_save.h"
#include "platform/kernel/files.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/resource.h"

namespace data_files {

const char16_t kDataFolder[] = u"\\Program Files\\Numora\\Data";
const char16_t kDataFile[] = u"\\Program Files\\Numora\\Data\\Data.txt";
const char16_t kUnitDataFile[] = u"\\Program Files\\Numora\\Data\\UnitData.txt";

namespace {

constexpr DWORD kMaxFileBytes = 1u << 20;

// UTF-16LE bytes of a text.
std::vector<BYTE> Utf16Bytes(const std::u16string& text) {
    std::vector<BYTE> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) le::WriteU16(&bytes[2 * i], text[i]);
    return bytes;
}

bool WriteBytes(const std::u16string& path, const std::vector<BYTE>& bytes) {
    try {
        SaveFileBeside(path.c_str(), [&](CFile& file) { file.Write(bytes.data(), UINT(bytes.size())); });
    } catch (const CException&) {
        return false;
    }
    return true;
}

bool WriteWhole(const std::u16string& path, const std::u16string& text) { return WriteBytes(path, Utf16Bytes(text)); }

// A compiled-in default (UTF-8, LF line ends) as the device keeps it.
std::u16string DefaultText(UINT id) {
    const std::span<const BYTE> bytes = FindResourceBytes(AfxGetResourceHandle(), MAKEINTRESOURCEW(10), id);
    const std::u16string text = Utf8ToUtf16(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\n') out += u'\r';
        out += c;
    }
    return out;
}

// Every byte of a file (a handheld path), or nothing when it cannot be
// opened, is above the bound or cannot be read to its end.
std::optional<std::vector<BYTE>> ReadWholeFile(const std::u16string& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxFileBytes) {
        CloseHandle(file);
        return std::nullopt;
    }
    std::vector<BYTE> bytes(size);
    DWORD total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + total, size - total, &got, nullptr) || got == 0) break;
        total += got;
    }
    CloseHandle(file);
    if (total != size) return std::nullopt;
    return bytes;
}

// The units of the bytes (an odd last byte left out), or nothing when one
// of them is a NUL: the reader's text would end there, so the file was not
// read whole.
std::optional<std::u16string> UnitsWithoutNul(const std::vector<BYTE>& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(le::ReadU16(&bytes[i]));
        if (unit == 0) return std::nullopt;
        units.push_back(unit);
    }
    return units;
}

// Where a section lies in a text: its body runs from after the line feed
// that ends the opening marker's line up to the closing marker.
struct SectionPlace {
    size_t bodyStart;
    size_t bodyEnd;
};

std::optional<SectionPlace> FindSection(const std::u16string& text, const std::u16string& name) {
    const size_t open = text.find(u"%%" + name + u"%%");
    if (open == std::u16string::npos) return std::nullopt;
    const size_t lineEnd = text.find(u'\n', open);
    if (lineEnd == std::u16string::npos) return std::nullopt;
    const size_t close = text.find(u"%%End " + name + u"%%", lineEnd + 1);
    if (close == std::u16string::npos) return std::nullopt;
    return SectionPlace{lineEnd + 1, close};
}

}  // namespace

std::optional<std::u16string> ReadDataFile(const std::u16string& path) {
    const std::optional<std::vector<BYTE>> bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    std::u16string text;
    for (size_t i = 0; i < bytes->size(); i += 2) {
        // An odd last byte is a unit whose high byte is zero.
        const char16_t unit = i + 1 < bytes->size() ? char16_t(le::ReadU16(&(*bytes)[i])) : char16_t((*bytes)[i]);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

std::optional<std::u16string> ExtractSection(const std::u16string& text, const std::u16string& name) {
    const std::optional<SectionPlace> place = FindSection(text, name);
    if (!place) return std::nullopt;
    std::u16string body = text.substr(place->bodyStart, place->bodyEnd - place->bodyStart);
    if (body == u"FALSE") return std::nullopt;
    return body;
}

std::vector<Item> SplitItems(const std::u16string& body) {
    std::vector<Item> items;
    size_t at = 0;
    while (body.size() - at >= 3) {
        const size_t lineFeed = body.find(u'\n', at);
        std::u16string line;
        if (lineFeed == std::u16string::npos) {
            line = body.substr(at);  // the last item, taken whole
            at = body.size();
        } else {
            line = body.substr(at, lineFeed - at);
            if (!line.empty()) line.pop_back();  // the CR (one character, whatever it is)
            at = lineFeed + 1;
        }
        const size_t colon = line.find(u':');
        Item item;
        if (colon == std::u16string::npos) {
            item.value = line;
        } else {
            item.name = line.substr(0, colon);
            if (!item.name.empty()) item.name.pop_back();
            item.value = line.substr(colon + 1);
        }
        items.push_back(std::move(item));
    }
    return items;
}

EditedSection ReadSectionForEdit(const std::u16string& path, const std::u16string& name) {
    EditedSection out;
    const std::optional<std::u16string> text = ReadDataFile(path);
    if (!text) return out;
    out.fileRead = true;
    const std::optional<SectionPlace> place = FindSection(*text, name);
    if (!place) return out;
    out.found = true;
    const std::u16string body = text->substr(place->bodyStart, place->bodyEnd - place->bodyStart);
    size_t at = 0;
    while (body.size() - at >= 3) {
        const size_t lf = body.find(u'\n', at);
        std::u16string line = lf == std::u16string::npos ? body.substr(at) : body.substr(at, lf - at);
        if (lf != std::u16string::npos && !line.empty()) line.pop_back();
        out.lines.push_back(line);
        at = lf == std::u16string::npos ? body.size() : lf + 1;
    }
    return out;
}

SaveResult SaveSection(const std::u16string& path, const std::u16string& name, const std::vector<std::u16string>& lines,
                       SectionLayout layout) {
    std::vector<BYTE> bytes;
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::optional<std::vector<BYTE>> read = ReadWholeFile(path);
        if (!read) return SaveResult::NotWhole;
        bytes = std::move(*read);
    }
    const std::optional<std::u16string> units = UnitsWithoutNul(bytes);
    if (!units) return SaveResult::NotWhole;
    // The currencies keep a blank line before their closing marker.
    const std::u16string lead = layout == SectionLayout::Currencies ? u"\r\n" : u"";
    std::u16string body;
    for (const std::u16string& line : lines) body += line + u"\r\n";
    body += lead;
    std::vector<BYTE> out;
    if (const std::optional<SectionPlace> place = FindSection(*units, name)) {
        // Units are two bytes each from the start, so a unit index times
        // two is the byte where it starts.
        const std::vector<BYTE> newBody = Utf16Bytes(body);
        out.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(2 * place->bodyStart));
        out.insert(out.end(), newBody.begin(), newBody.end());
        out.insert(out.end(), bytes.begin() + std::ptrdiff_t(2 * place->bodyEnd), bytes.end());
    } else {
        out = Utf16Bytes(lead + u"%%" + name + u"%%\r\n" + body + u"%%End " + name + u"%%\r\n");
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return WriteBytes(path, out) ? SaveResult::Saved : SaveResult::NotWritten;
}

void InstallDefaultData() {
    if (GetFileAttributesW(kDataFolder) != INVALID_FILE_ATTRIBUTES) return;
    CreateDirectoryW(u"\\Program Files", nullptr);
    CreateDirectoryW(u"\\Program Files\\Numora", nullptr);
    if (!CreateDirectoryW(kDataFolder, nullptr)) return;
    // The files in use start in the interface language; Lexshift's switch
    // copies the other language's over them.
    const bool russian = PRIMARYLANGID(nls::InterfaceLanguage()) == PRIMARYLANGID(nls::kRussian);
    const struct {
        const char16_t* name;
        UINT resource;
    } files[] = {
        {u"Data.txt", UINT(russian ? IDR_DATA_RUSSIAN : IDR_DATA_DEFAULT)},
        {u"UnitData.txt", UINT(russian ? IDR_UNITDATA_RUSSIAN : IDR_UNITDATA_DEFAULT)},
        {u"Data~0409.txt", IDR_DATA_DEFAULT},
        {u"UnitData~0409.txt", IDR_UNITDATA_DEFAULT},
        {u"Data~0419.txt", IDR_DATA_RUSSIAN},
        {u"UnitData~0419.txt", IDR_UNITDATA_RUSSIAN},
    };
    for (const auto& f : files) WriteWhole(std::u16string(kDataFolder) + u"\\" + f.name, DefaultText(f.resource));
}

}  // namespace data_files
