/*
 * Keeps subfunction programs as UTF-16LE text files in one folder: it lists the folder's .txt
 * files, checks a name before a save, writes a comment header and the program with a write-beside
 * save, and reads or deletes a file by the name the listing returned. Every path is
 * kSubFunctionFolder followed by a file name, so the fileName a listing gives is what
 * ReadSubFunction and DeleteSubFunction take; the reading itself is ReadSubFunctionFile's.
 */
#include "calculator/data/subfunction_store.h"

#include "calculator/engine/subfunction.h"
#include "platform/base/endian.h"
#include "platform/classlib/exceptions.h"
#include "platform/classlib/safe_save.h"
#include "platform/kernel/files.h"

namespace {

// Entries of the folder taken as files: read-only, hidden, system, archive,
// normal, temporary, compressed or offline.
constexpr DWORD kListedAttributes = 0x19A7;

}  // namespace

std::vector<SubFunctionEntry> ListSubFunctions() {
    std::vector<SubFunctionEntry> entries;
    WIN32_FIND_DATAW data;
    // The folder constant ends in its separator, so the pattern and the file names are appended to
    // it directly.
    HANDLE find = FindFirstFileW((std::u16string(kSubFunctionFolder) + u"*.txt").c_str(), &data);
    // A missing folder or no match gives an empty list.
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !(data.dwFileAttributes & kListedAttributes))
            continue;
        const std::u16string fileName = data.cFileName;
        // The shown name stops at the first '.', so "a.b.txt" lists as "a"; two files can show the
        // same name and still keep their own fileName.
        entries.push_back({fileName.substr(0, fileName.find(u'.')), fileName});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return entries;
}

bool IsSavableSubFunctionName(const std::u16string& name) {
    if (!IsValidSubFunctionName(name)) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u'<' || c == u'>' || c == u'|' || c == u'"') return false;
    return true;
}

bool WriteSubFunction(const std::u16string& name, const std::u16string& comment, const std::u16string& program) {
    if (!IsSavableSubFunctionName(name)) return false;
    const std::u16string text = u"/*" + comment + u"*/\r\n" + program;
    std::vector<BYTE> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) le::WriteU16(&bytes[2 * i], text[i]);
    // The program's folder is made on the first save where the device has
    // none yet.
    std::u16string folder = kSubFunctionFolder;
    // The trailing separator is removed so CreateDirectoryW gets the folder itself; its failure,
    // as when the folder exists, is ignored.
    folder.pop_back();
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::u16string path = std::u16string(kSubFunctionFolder) + name + u".txt";
    try {
        SaveFileBeside(path.c_str(), [&](CFile& file) { file.Write(bytes.data(), UINT(bytes.size())); });
    } catch (const CException&) {
        return false;
    }
    return true;
}

bool ReadSubFunction(const std::u16string& fileName, std::u16string* text) {
    return ReadSubFunctionFile(std::u16string(kSubFunctionFolder) + fileName, text);
}

bool DeleteSubFunction(const std::u16string& fileName) {
    return DeleteFileW((std::u16string(kSubFunctionFolder) + fileName).c_str()) != FALSE;
}
