// One vdir exchange round over what a folder and the exchange's own state
// bring: an item file as another tool or a person left it, and the state
// record that names it as a killed round or a damaged store left it. Each
// input gets a device and a folder of its own.
//
// The input:
//   byte 0   flags: 1 a contacts folder (else a calendar); 2 a state record
//            names a file; 4 that record's file stat is the file's own (the
//            round takes the file as unchanged); 8 the store holds an item of
//            the record's uid; 16 the state's folder is another one;
//            32 an empty folder is allowed
//   then four fields, each a length byte and its bytes: the record's uid,
//   its item hash, its file stat, and the file's name (in the record as it
//   is; on disk only where it is a plain name, else "item")
//   then the file's bytes.
//
// A round must end with success, or with a failure that says why; after a
// round that succeeded, a second one changes nothing, and where every file
// read, the store holds exactly one item for each.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/testing.h"
#include "platform/stores/access.h"
#include "platform/stores/icalendar.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/poom.h"
#include "platform/stores/vcard.h"
#include "tools/pim-vdir/exchange.h"

namespace {

namespace fs = std::filesystem;

enum Flag : uint8_t {
    kContacts = 1,
    kStateRow = 2,
    kStatMatches = 4,
    kStoreHasUid = 8,
    kOtherFolder = 16,
    kAllowEmpty = 32,
};

constexpr CEPROPID kStateName = (CEPROPID(1) << 16) | CEVT_LPWSTR;
constexpr CEPROPID kStateUid = (CEPROPID(2) << 16) | CEVT_LPWSTR;
constexpr CEPROPID kStateItem = (CEPROPID(3) << 16) | CEVT_BLOB;
constexpr CEPROPID kStateFile = (CEPROPID(4) << 16) | CEVT_BLOB;

std::string Field(fuzz::Input& in) {
    const size_t n = std::min<size_t>(in.U8(), in.RestSize());
    std::string out(reinterpret_cast<const char*>(in.Rest()), n);
    for (size_t i = 0; i < n; ++i) in.U8();
    return out;
}

bool PlainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
    for (char c : name)
        if (c == '/' || c == '\0') return false;
    return true;
}

stores::PropValue Prop(CEPROPID id, std::u16string text, std::string bytes) {
    stores::PropValue v;
    v.id = id;
    v.text = std::move(text);
    v.bytes = std::move(bytes);
    return v;
}

void WriteState(const fs::path& dir, char letter, const std::string& name, const std::string& uid,
                const std::string& item, std::string file) {
    CEGUID store{};
    CEOID oid = 0;
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    std::u16string_view(vdir::kStateDatabase).copy(info.szDbaseName, CEDB_MAXDBASENAMELEN);
    CeCreateDatabaseEx(&store, &info);
    HANDLE db = CeOpenDatabaseEx(&store, &oid, vdir::kStateDatabase, 0, 0, nullptr);
    if (db == INVALID_HANDLE_VALUE) fuzz::Broken("the state database does not open");
    DWORD err = 0;
    const std::u16string letterText(1, char16_t(letter));
    stores::WriteRecord(
        db, 0,
        {{Prop(kStateName, u"dir:" + letterText, {}), false}, {Prop(kStateUid, Utf8ToUtf16(dir.string()), {}), false}},
        true, &err);
    stores::WriteRecord(
        db, 0,
        {{Prop(kStateName, letterText + u":" + fuzz::Utf8(reinterpret_cast<const uint8_t*>(name.data()), name.size()),
               {}),
          false},
         {Prop(kStateUid, fuzz::Utf8(reinterpret_cast<const uint8_t*>(uid.data()), uid.size()), {}), false},
         {Prop(kStateItem, {}, item), false},
         {Prop(kStateFile, {}, std::move(file)), false}},
        true, &err);
    CloseHandle(db);
}

// The items of the store of the folder's kinds.
int64_t StoreItems(bool contacts) {
    int64_t n = 0;
    for (const char16_t* name : {poom::kContactDatabase, poom::kTaskDatabase, poom::kAppointmentDatabase}) {
        if ((name == poom::kContactDatabase) != contacts) continue;
        CEGUID store{};
        CEOID oid = 0;
        HANDLE db = CeOpenDatabaseEx(&store, &oid, name, 0, 0, nullptr);
        if (db == INVALID_HANDLE_VALUE) continue;
        n += stores::RecordCount(db);
        CloseHandle(db);
    }
    return n;
}

// The files of the folder that read as an item.
int64_t ItemFiles(const fs::path& dir, bool contacts) {
    int64_t n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(".") || !name.ends_with(contacts ? ".vcf" : ".ics") || !e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        vformat::ReadError error;
        if (contacts) {
            vcard::ReadResult r;
            n += vcard::Read(text, &r, &error) && !r.contacts.empty();
        } else {
            icalendar::Calendar cal;
            n += icalendar::Read(text, &cal, &error) && (!cal.tasks.empty() || !cal.appointments.empty());
        }
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t flags = in.U8();
    const std::string uid = Field(in), item = Field(in);
    std::string fileSeen = Field(in);
    const std::string name = Field(in);
    const std::string text(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
    const bool contacts = flags & kContacts;
    const char letter = contacts ? 'c' : 'k';
    const char* ext = contacts ? ".vcf" : ".ics";

    device::ScopedTempDevice dev;
    const fs::path folder = dev.dir() / "vdir";
    fs::create_directories(folder);
    const std::string onDisk = PlainName(name) && !name.starts_with(".") ? name : std::string("item") + ext;
    const fs::path file = folder / onDisk;
    std::ofstream(file, std::ios::binary) << text;

    if (flags & kStatMatches) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) {
            fileSeen.resize(32, '\0');
            BYTE* b = reinterpret_cast<BYTE*>(fileSeen.data());
            le::WriteU64(b, uint64_t(st.st_mtim.tv_sec) * 1000000000ull + uint64_t(st.st_mtim.tv_nsec));
            le::WriteU64(b + 8, uint64_t(st.st_size));
            le::WriteU64(b + 16, uint64_t(st.st_ino));
        }
    }
    if (flags & kStoreHasUid) {
        IPOutlookApp* app = nullptr;
        CoInitializeEx(nullptr, 0);
        if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                    reinterpret_cast<void**>(&app))) ||
            FAILED(app->Logon(nullptr)))
            fuzz::Broken("the store does not open");
        const std::string line = "UID:" + std::string(uid.begin(), std::find(uid.begin(), uid.end(), '\n'));
        pimfiles::ImportReport report;
        pimfiles::ImportText(app, contacts ? pimfiles::FileKind::Contacts : pimfiles::FileKind::Calendar,
                             contacts ? "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A;B\r\n" + line + "\r\nEND:VCARD\r\n"
                                      : "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:s\r\n" + line +
                                            "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
                             &report);
        app->Logoff();
        app->Release();
    }
    if (flags & kStateRow)
        WriteState((flags & kOtherFolder) ? dev.dir() / "elsewhere" : folder, letter, name, uid, item, fileSeen);

    vdir::Folders folders;
    (contacts ? folders.contacts : folders.calendar) = folder;
    folders.allowEmpty = flags & kAllowEmpty;
    vdir::Outcome first;
    if (!vdir::Exchange(folders, &first)) {
        if (first.error.empty()) fuzz::Broken("a round failed without saying why");
        return 0;
    }
    vdir::Outcome second;
    if (!vdir::Exchange(folders, &second)) fuzz::Broken("a round after one that succeeded fails");
    if (second.filesWritten + second.filesDeleted + second.itemsTaken + second.itemsDeleted + second.conflicts != 0)
        fuzz::Broken("a second round changes something");
    // A file that does not read is left alone, and with it the item it names.
    if (second.warnings.empty() && StoreItems(contacts) != ItemFiles(folder, contacts))
        fuzz::Broken("the store and the folder do not hold the same number of items");
    return 0;
}
