/*
 * Keeps mail messages as records of one CE database, each with a folder, subject, sender and
 * received time, sorted by folder. MsgOpenStore hands out numbered handles that map to open
 * database handles in one process-wide table under one mutex. A folder's messages are walked by
 * MsgFirstMessage, then MsgNextMessage, each filling a MSGRECORD whose strings the caller frees
 * with MsgFreeRecord. Errors are kept per handle, and in one shared slot for calls with a bad
 * handle, and read back through MsgLastError. Deliver adds a message; AllMessages walks every
 * folder into a vector.
 */
#include "platform/stores/msgstore.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/text.h"
#include "platform/kernel/fault.h"
#include "platform/stores/access.h"

namespace msgstore {
namespace {

constexpr char16_t kDatabase[] = u"\\msgstore";
// The folder is also the database's sort key, which lets Seek find a folder's messages by value.
constexpr CEPROPID kFolder = PROPID(1, CEVT_I4);
constexpr CEPROPID kSubject = PROPID(2, CEVT_LPWSTR);
constexpr CEPROPID kSender = PROPID(3, CEVT_LPWSTR);
constexpr CEPROPID kReceived = PROPID(4, CEVT_FILETIME);

struct FolderInfo {
    LONG id;
    const char16_t* name;
};
// This order is the order MsgNextFolder walks the folders in.
constexpr FolderInfo kFolders[] = {
    {MSGFOLDER_INBOX, u"Inbox"},
    {MSGFOLDER_OUTBOX, u"Outbox"},
    {MSGFOLDER_SENT, u"Sent Items"},
    {MSGFOLDER_DRAFTS, u"Drafts"},
};

struct Open {
    HANDLE db = nullptr;
    DWORD lastError = 0;
};

struct Stores {
    std::mutex mu;
    std::map<uintptr_t, Open> open;
    // Each open takes this value and adds 0x10, so the first handle is 0x4D530010 and the second
    // 0x4D530020.
    uintptr_t next = 0x4D530010;
    DWORD lastError = 0;  // of calls with a bad handle
};

Stores& S() {
    // Made once and never freed, so it stays usable until the process ends.
    static auto* s = new Stores;
    return *s;
}

// The messages' database, sorted by folder, created on first use.
HANDLE OpenDatabase() {
    CEGUID objectStore{};
    // The first pass opens the database or, if it is not found, creates it; the second pass opens
    // what was just made. ERROR_ALREADY_EXISTS counts as success, so a database made by someone
    // else in between is opened too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        CEOID oid = 0;
        HANDLE h = CeOpenDatabaseEx(&objectStore, &oid, kDatabase, kFolder, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
        CEDBASEINFO info{};
        info.dwFlags = CEDB_VALIDCREATE;
        std::u16string_view name = kDatabase;
        std::copy(name.begin(), name.end(), info.szDbaseName);
        info.wNumSortOrder = 1;
        info.rgSortSpecs[0] = SORTORDERSPEC{kFolder, 0};
        if (!CeCreateDatabaseEx(&objectStore, &info) && GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
    }
    return nullptr;
}

// The open store behind a handle, or null with the process's error set.
Open* Find(Stores& s, HANDLE store) {
    auto it = s.open.find(reinterpret_cast<uintptr_t>(store));
    if (it == s.open.end()) {
        s.lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return &it->second;
}

// malloc is used because MsgFreeRecord releases these strings with std::free; null comes back if
// the allocation fails.
LPWSTR Dup(const std::u16string& s) {
    const size_t bytes = (s.size() + 1) * sizeof(WCHAR);  // with the terminator
    auto* out = static_cast<LPWSTR>(std::malloc(bytes));
    if (out) std::memcpy(out, s.c_str(), bytes);
    return out;
}

// Fills the record from the handle's current message.
BOOL Fill(Open& o, CEOID oid, MSGRECORD* record) {
    stores::Record rec;
    DWORD err = ERROR_SUCCESS;
    if (!stores::ReadRecord(o.db, oid, &rec, &err)) {
        o.lastError = err;
        return FALSE;
    }
    auto text = [&](CEPROPID id) {
        const stores::PropValue* p = stores::Find(rec, id);
        return p ? p->text : std::u16string();
    };
    // Frees the strings of the previous fill before overwriting, so a walk leaks nothing; the
    // record's string fields must therefore start null or hold malloc'd text.
    MsgFreeRecord(record);
    record->messageId = oid;
    record->subject = Dup(text(kSubject));
    record->sender = Dup(text(kSender));
    const stores::PropValue* when = stores::Find(rec, kReceived);
    // A message with no received time gets the time for 0.
    record->received = timeconv::FromU64(when ? uint64_t(when->num) : 0);
    return TRUE;
}

BOOL Seek(HANDLE store, MSGRECORD* record, bool first) {
    Stores& s = S();
    std::lock_guard lock(s.mu);
    Open* o = Find(s, store);
    if (!o) return FALSE;
    if (!record) {
        o->lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    CEPROPVAL folder{};
    folder.propid = kFolder;
    folder.val.lVal = record->folderId;
    // For the next message, the database is first moved to the one returned last, so
    // record->messageId must still hold it.
    if (!first && !CeSeekDatabase(o->db, CEDB_SEEK_CEOID, record->messageId, nullptr)) {
        o->lastError = GetLastError();
        return FALSE;
    }
    // The folder is taken from record->folderId, which the caller sets before MsgFirstMessage.
    CEOID oid = CeSeekDatabase(o->db, first ? CEDB_SEEK_VALUEFIRSTEQUAL : CEDB_SEEK_VALUENEXTEQUAL, DWORD_PTR(&folder),
                               nullptr);
    // A zero object id means no matching message; the reason is kept on the handle.
    if (!oid) {
        o->lastError = GetLastError();
        return FALSE;
    }
    return Fill(*o, oid, record);
}

const char16_t* ErrorText(DWORD code) {
    switch (code) {
        case 0: return u"No error";
        case ERROR_INVALID_HANDLE: return u"The message store handle is not open";
        case ERROR_INVALID_PARAMETER: return u"No such folder or message";
        case ERROR_NO_MORE_ITEMS: return u"No more messages";
        default: return u"The message store could not be read";
    }
}

}  // namespace

CEOID Deliver(LONG folder, std::u16string_view subject, std::u16string_view sender, FILETIME received) {
    HANDLE db = OpenDatabase();
    if (!db) return 0;
    stores::PropValue f, sub, from, when;
    f.id = kFolder;
    f.num = folder;
    sub.id = kSubject;
    sub.text = subject;
    from.id = kSender;
    from.text = sender;
    when.id = kReceived;
    when.num = int64_t(timeconv::ToU64(received));
    DWORD err = ERROR_SUCCESS;
    // Object id 0 asks for a new record; the database is closed right after, so every delivery
    // opens its own handle.
    CEOID oid = stores::WriteRecord(db, 0, {{f, false}, {sub, false}, {from, false}, {when, false}}, true, &err);
    CloseHandle(db);
    if (!oid) SetLastError(err);
    return oid;
}

std::vector<Message> AllMessages() {
    std::vector<Message> out;
    HANDLE store = nullptr;
    // If the store can't be opened, the result is empty.
    if (!MsgOpenStore(&store, 1)) return out;
    for (const FolderInfo& f : kFolders) {
        MSGRECORD r{};
        r.cbSize = sizeof r;
        r.folderId = f.id;
        for (BOOL more = MsgFirstMessage(store, &r); more; more = MsgNextMessage(store, &r))
            out.push_back(
                Message{f.id, r.messageId, r.subject ? r.subject : u"", r.sender ? r.sender : u"", r.received});
        // Since each fill frees the one before, only the last message's strings are left to free
        // here.
        MsgFreeRecord(&r);
    }
    MsgCloseStore(store);
    return out;
}

}  // namespace msgstore

using namespace msgstore;

BOOL MsgOpenStore(HANDLE* store, DWORD) {
    Stores& s = S();
    if (!store) return FALSE;
    *store = nullptr;
    // A fault named "msgstore-open" forces failure, with ERROR_CANTOPEN in the shared slot.
    if (fault::Hit("msgstore-open")) {
        std::lock_guard lock(s.mu);
        s.lastError = ERROR_CANTOPEN;
        return FALSE;
    }
    HANDLE db = OpenDatabase();
    std::lock_guard lock(s.mu);
    if (!db) {
        // If the failed open left no error code, ERROR_CANTOPEN is reported instead.
        s.lastError = GetLastError() ? GetLastError() : ERROR_CANTOPEN;
        return FALSE;
    }
    const uintptr_t h = s.next;
    s.next += 0x10;
    s.open[h].db = db;
    *store = reinterpret_cast<HANDLE>(h);
    return TRUE;
}

BOOL MsgCloseStore(HANDLE store) {
    Stores& s = S();
    std::lock_guard lock(s.mu);
    Open* o = Find(s, store);
    if (!o) return FALSE;
    CloseHandle(o->db);
    s.open.erase(reinterpret_cast<uintptr_t>(store));
    return TRUE;
}

// Returns the message's length without writing when text is null or cch is not positive; otherwise
// copies at most cch-1 characters, e.g. cch 5 copies "No e" from "No error" and returns 4.
int MsgLastError(HANDLE store, LPWSTR text, int cch, LPDWORD code) {
    Stores& s = S();
    std::lock_guard lock(s.mu);
    auto it = s.open.find(reinterpret_cast<uintptr_t>(store));
    // An unknown handle reads the shared slot, where calls with bad handles leave their error.
    const DWORD err = it != s.open.end() ? it->second.lastError : s.lastError;
    if (code) *code = err;
    const std::u16string_view msg = ErrorText(err);
    if (!text || cch <= 0) return int(msg.size());
    const size_t n = std::min(msg.size(), size_t(cch - 1));
    std::copy(msg.begin(), msg.begin() + ptrdiff_t(n), text);
    text[n] = u'\0';
    return int(n);
}

// A folder id of 0 starts the walk; each call moves to the folder after the given one, e.g.
// MSGFOLDER_SENT gives MSGFOLDER_DRAFTS. After the last folder it returns 1 with id -1 and an
// empty name; an unknown folder id returns -1.
int MsgNextFolder(HANDLE store, LONG* folderId, int* nameLength, LPWSTR name) {
    Stores& s = S();
    std::lock_guard lock(s.mu);
    Open* o = Find(s, store);
    if (!o) {
        // The id turns negative too, so a walk "until the id is negative" ends
        // on a store that never opened.
        if (folderId) *folderId = -1;
        return -1;
    }
    if (!folderId) {
        o->lastError = ERROR_INVALID_PARAMETER;
        return -1;
    }
    size_t at = 0;  // index in kFolders of the folder to move to
    if (*folderId != 0) {
        size_t i = 0;
        while (i < std::size(kFolders) && kFolders[i].id != *folderId) ++i;
        if (i == std::size(kFolders)) {
            o->lastError = ERROR_INVALID_PARAMETER;
            *folderId = -1;
            return -1;
        }
        at = i + 1;
    }
    if (at == std::size(kFolders)) {
        *folderId = -1;
        if (nameLength) *nameLength = 0;
        if (name) name[0] = u'\0';
        return 1;
    }
    *folderId = kFolders[at].id;
    // On input *nameLength is the buffer's size in characters with the terminator; on output it is
    // the number copied. The name is written only when both pointers are given and the size is
    // positive.
    if (nameLength && name && *nameLength > 0) {
        std::u16string_view n = kFolders[at].name;
        const size_t len = std::min(n.size(), size_t(*nameLength - 1));
        std::copy(n.begin(), n.begin() + ptrdiff_t(len), name);
        name[len] = u'\0';
        *nameLength = int(len);
    }
    return 1;
}

BOOL MsgFirstMessage(HANDLE store, MSGRECORD* record) { return Seek(store, record, true); }

BOOL MsgNextMessage(HANDLE store, MSGRECORD* record) { return Seek(store, record, false); }

// The pointers are nulled, so freeing twice, or a later fill, does no harm.
void MsgFreeRecord(MSGRECORD* record) {
    if (!record) return;
    std::free(record->subject);
    std::free(record->sender);
    record->subject = nullptr;
    record->sender = nullptr;
}
