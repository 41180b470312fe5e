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

bool WriteWhole(const std::u16string& path, const std::u16string& text) {
    const std::vector<BYTE> bytes = Utf16Bytes(text);
    try {
        SaveFileBeside(path.c_str(), [&](CFile& file) { file.Write(bytes.data(), UINT(bytes.size())); });
    } catch (const CException&) {
        return false;
    }
    return true;
}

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

}  // namespace

std::optional<std::u16string> ReadDataFile(const std::u16string& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxFileBytes) {
        CloseHandle(file);
        return std::nullopt;
    }
    std::vector<BYTE> buffer(size_t(size) + 2, 0);
    DWORD total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data() + total, size - total, &got, nullptr) || got == 0) break;
        total += got;
    }
    CloseHandle(file);
    std::u16string text;
    for (size_t i = 0; i + 1 < size_t(total) + 2; i += 2) {
        const char16_t unit = char16_t(le::ReadU16(&buffer[i]));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

std::optional<std::u16string> ExtractSection(const std::u16string& text, const std::u16string& name) {
    const size_t open = text.find(u"%%" + name + u"%%");
    if (open == std::u16string::npos) return std::nullopt;
    const size_t lineEnd = text.find(u'\n', open);
    if (lineEnd == std::u16string::npos) return std::nullopt;
    const size_t bodyStart = lineEnd + 1;
    const size_t close = text.find(u"%%End " + name + u"%%", bodyStart);
    if (close == std::u16string::npos) return std::nullopt;
    std::u16string body = text.substr(bodyStart, close - bodyStart);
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
    const std::u16string openMarker = u"%%" + name + u"%%", closeMarker = u"%%End " + name + u"%%";
    const size_t open = text->find(openMarker);
    if (open == std::u16string::npos) return out;
    const size_t lineEnd = text->find(u'\n', open);
    if (lineEnd == std::u16string::npos) return out;
    const size_t close = text->find(closeMarker, lineEnd + 1);
    if (close == std::u16string::npos) return out;
    out.found = true;
    std::u16string before = text->substr(0, open);
    if (!before.empty() && (before.back() == u'\r' || before.back() == u'\n')) before.pop_back();
    const size_t afterClose = close + closeMarker.size();
    const size_t closeLineEnd = text->find(u'\n', afterClose);
    const std::u16string after =
        closeLineEnd == std::u16string::npos ? text->substr(afterClose) : text->substr(closeLineEnd + 1);
    out.rest = before + u"\r\n" + after;
    std::u16string body = text->substr(lineEnd + 1, close - lineEnd - 1);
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

void SaveSection(const std::u16string& path, const std::u16string& name, const std::vector<std::u16string>& lines,
                 EditedSection& read, SectionLayout layout) {
    std::u16string rest = read.rest;
    if (!read.found) {
        // Nothing to put the section in place of: it goes in front, and the
        // file's whole text stays behind it. A file that is there but cannot
        // be read is not overwritten.
        const std::optional<std::u16string> whole = ReadDataFile(path);
        if (whole)
            rest = *whole;
        else if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return;
        else
            rest.clear();
    }
    const std::u16string lead = layout == SectionLayout::Currencies ? u"\r\n" : u"";
    std::u16string text = lead + u"%%" + name + u"%%\r\n";
    for (const std::u16string& line : lines) text += line + u"\r\n";
    text += lead + u"%%End " + name + u"%%\r\n" + rest;
    if (!WriteWhole(path, text)) return;
    read.fileRead = read.found = true;
    read.rest = rest;
    read.lines = lines;
}

void InstallDefaultData() {
    if (GetFileAttributesW(kDataFolder) != INVALID_FILE_ATTRIBUTES) return;
    CreateDirectoryW(u"\\Program Files", nullptr);
    CreateDirectoryW(u"\\Program Files\\Numora", nullptr);
    if (!CreateDirectoryW(kDataFolder, nullptr)) return;
    const struct {
        const char16_t* name;
        UINT resource;
    } files[] = {
        {u"Data.txt", IDR_DATA_DEFAULT},          {u"UnitData.txt", IDR_UNITDATA_DEFAULT},
        {u"Data~0409.txt", IDR_DATA_DEFAULT},     {u"UnitData~0409.txt", IDR_UNITDATA_DEFAULT},
        {u"Data~0419.txt", IDR_DATA_RUSSIAN},     {u"UnitData~0419.txt", IDR_UNITDATA_RUSSIAN},
    };
    for (const auto& f : files) WriteWhole(std::u16string(kDataFolder) + u"\\" + f.name, DefaultText(f.resource));
}

}  // namespace data_files
