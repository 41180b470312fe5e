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
