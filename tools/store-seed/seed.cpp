/*
 * Reads fixture text into Lines, saves each Line to the device, and writes the device's stores
 * back out as lines of the same grammar. ParseFixture checks each line's shape and kind; Apply
 * opens one object-model Session and sends tasks, contacts and appointments through SaveItem with
 * a per-kind FieldOps table, messages to the message store and records straight into named
 * databases. Saves are grouped into batches unless a callback wants each oid as it comes. Ink
 * skips the object model both ways: it is written into the item's record after the save and read
 * from that record by DumpFolder. Dump walks the three item folders, the messages and every other
 * database.
 */
#include "tools/store-seed/seed.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/stores/access.h"
#include "platform/stores/batch.h"
#include "platform/stores/msgstore.h"
#include "platform/stores/poom.h"
#include "platform/stores/poom_fields.h"

namespace seed {
namespace {

// --- parsing --------------------------------------------------------------

bool ParseLine(const std::string& s, Line* line, std::string* error) {
    // Grammar: a kind word, then Key=value pairs separated by blanks; a value is either bare up to
    // the next blank or quoted, with a backslash taking the next character as it is. For example
    // task Subject="a \"b\"" Due=2024-01-02 gives kind task, Subject a "b" and Due 2024-01-02.
    size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    };
    skip();
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') line->kind += s[i++];
    for (skip(); i < s.size(); skip()) {
        Field f;
        while (i < s.size() && s[i] != '=' && s[i] != ' ') f.key += s[i++];
        // A word with no "=", or a pair like "=x" with an empty key, fails the whole line.
        if (i >= s.size() || s[i] != '=' || f.key.empty()) return (*error = "expected Key=value"), false;
        ++i;
        if (i < s.size() && s[i] == '"') {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                char c = s[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < s.size()) c = s[i++];
                f.value += c;
            }
            // The closing quote is required; a value running to the end of the line is an error
            // rather than taken as it stands.
            if (!closed) return (*error = "unterminated quoted value"), false;
        } else {
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') f.value += s[i++];
        }
        line->fields.push_back(std::move(f));
    }
    return true;
}

// Accepts "none", "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM" only: the extra %c makes any trailing
// character raise the match count to 6, and the length check refuses short forms like "2024-1-2"
// that still match three fields.
bool ParseDate(const std::string& s, DATE* out) {
    if (s == "none") {
        *out = poom::NoDate();
        return true;
    }
    int y = 0, m = 0, d = 0, hh = 0, mm = 0;
    char tail = 0;
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &m, &d, &hh, &mm, &tail);
    if (!(n == 3 && s.size() == 10) && !(n == 5 && s.size() == 16)) return false;
    SYSTEMTIME st = timeconv::MakeSystemTime(y, m, d, hh, mm);
    // Field values that parse but are refused by IsValidDateTime, such as a month of 13, fail
    // here.
    if (!timeconv::IsValidDateTime(st)) return false;
    return SystemTimeToVariantTime(&st, out) != 0;
}

// The store takes any time of the no-date's day as no date (Agendo writes
// it at noon).
bool IsNoDate(DATE d) { return std::isfinite(d) && std::floor(d) == std::floor(poom::NoDate()); }

// Inverse of ParseDate: the time appears only when hour or minute is nonzero, so
// "2024-03-01T00:00" comes back as "2024-03-01", and a value that cannot be converted prints
// "none".
std::string FormatDate(DATE d) {
    if (IsNoDate(d)) return "none";
    SYSTEMTIME st{};
    if (!VariantTimeToSystemTime(d, &st)) return "none";
    char buf[32];
    if (st.wHour || st.wMinute)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
    else std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
    return buf;
}

// At most 11 characters, enough for "-2147483648"; leading blanks are let through by strtol,
// trailing characters are not, and there is no range check beyond the length.
bool ParseLong(const std::string& s, long* out) {
    if (s.empty() || s.size() > 11) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end) return false;
    *out = v;
    return true;
}

// Needs an even length with both characters of each pair hex digits; the isxdigit checks matter
// because sscanf alone would accept a pair like "a " as 0x0a. An empty string gives empty bytes,
// and out is cleared first.
bool ParseHex(const std::string& s, std::string* out) {
    if (s.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int v = 0;
        if (std::sscanf(s.substr(i, 2).c_str(), "%2x", &v) != 1 || !std::isxdigit(uint8_t(s[i])) ||
            !std::isxdigit(uint8_t(s[i + 1])))
            return false;
        out->push_back(char(v));
    }
    return true;
}

// Two lowercase digits per byte, e.g. bytes 0x0a 0xff give "0aff", which ParseHex reads back.
std::string Hex(const std::string& b) {
    std::string out;
    char buf[3];
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// Inverse of ParseLine's quoted value: only quote and backslash are escaped, so a"b becomes
// "a\"b".
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// --- the object model's fields by name -------------------------------------

template <class T>
struct Ref {
    // Holds one reference and releases it at scope end; &p is passed as an out parameter, so it
    // must still be null when handed over.
    T* p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
};

// A BSTR copy of UTF-8 text that lives only as long as this object; in TextField that is the one
// put call.
struct Bstr {
    BSTR s;
    explicit Bstr(const std::string& utf8) {
        std::u16string t = Utf8ToUtf16(utf8);
        s = SysAllocStringLen(t.data(), UINT(t.size()));
    }
    ~Bstr() { SysFreeString(s); }
};

// Takes ownership of b and frees it; a null BSTR gives an empty string.
std::string Utf8Of(BSTR b) {
    std::string out = b ? Utf16ToUtf8(std::u16string(b, SysStringLen(b))) : std::string();
    SysFreeString(b);
    return out;
}

// One settable field of an item kind: how to put it from text and read it back.
template <class I>
struct FieldOps {
    // The key used both in fixture lines and in dump output.
    const char* name;
    std::function<HRESULT(I*, const std::string&)> put;
    std::function<std::string(I*)> get;  // empty when the field holds its default
};

// Text fields dump as "" when empty, so an empty text is left out of a dump.
template <class I>
FieldOps<I> TextField(const char* name, HRESULT (I::*put)(BSTR), HRESULT (I::*get)(BSTR*)) {
    return {name, [put](I* i, const std::string& v) { return (i->*put)(Bstr(v).s); },
            [get](I* i) {
                BSTR b = nullptr;
                (i->*get)(&b);
                return Utf8Of(b);
            }};
}
// A date the parser refuses becomes E_INVALIDARG, which PutFields reports as "bad value for"; a
// no-date reads back as "", so such a field is left out of a dump.
template <class I>
FieldOps<I> DateField(const char* name, HRESULT (I::*put)(DATE), HRESULT (I::*get)(DATE*)) {
    return {name,
            [put](I* i, const std::string& v) {
                DATE d = 0;
                return ParseDate(v, &d) ? (i->*put)(d) : E_INVALIDARG;
            },
            [get](I* i) {
                DATE d = 0;
                (i->*get)(&d);
                return IsNoDate(d) ? std::string() : FormatDate(d);
            }};
}
// initial is what a new item holds, and it reads back as "", so a fixture's Importance=1 saves but
// does not appear in the dump.
template <class I>
FieldOps<I> LongField(const char* name, HRESULT (I::*put)(long), HRESULT (I::*get)(long*), long initial) {
    return {name,
            [put](I* i, const std::string& v) {
                long n = 0;
                return ParseLong(v, &n) ? (i->*put)(n) : E_INVALIDARG;
            },
            [get, initial](I* i) {
                long n = 0;
                (i->*get)(&n);
                return n == initial ? std::string() : std::to_string(n);
            }};
}
// Any nonzero number sets the flag; reading back gives "1" or "", so a false flag is never dumped.
template <class I>
FieldOps<I> FlagField(const char* name, HRESULT (I::*put)(VARIANT_BOOL), HRESULT (I::*get)(VARIANT_BOOL*)) {
    return {name,
            [put](I* i, const std::string& v) {
                long n = 0;
                return ParseLong(v, &n) ? (i->*put)(n ? VARIANT_TRUE : VARIANT_FALSE) : E_INVALIDARG;
            },
            [get](I* i) {
                VARIANT_BOOL b = 0;
                (i->*get)(&b);
                return b ? std::string("1") : std::string();
            }};
}

// Built once on first call; the entry order is the order of keys in each dumped task line.
const std::vector<FieldOps<ITask>>& TaskFields() {
    static const std::vector<FieldOps<ITask>> f = {
        TextField("Subject", &ITask::put_Subject, &ITask::get_Subject),
        TextField("Categories", &ITask::put_Categories, &ITask::get_Categories),
        DateField("Start", &ITask::put_StartDate, &ITask::get_StartDate),
        DateField("Due", &ITask::put_DueDate, &ITask::get_DueDate),
        DateField("Reminder", &ITask::put_ReminderTime, &ITask::get_ReminderTime),
        LongField("Importance", &ITask::put_Importance, &ITask::get_Importance, 1),
        LongField("Sensitivity", &ITask::put_Sensitivity, &ITask::get_Sensitivity, 0),
        FlagField("Complete", &ITask::put_Complete, &ITask::get_Complete),
        FlagField("ReminderSet", &ITask::put_ReminderSet, &ITask::get_ReminderSet),
        TextField("Body", &ITask::put_Body, &ITask::get_Body),
    };
    return f;
}

const std::vector<FieldOps<IContact>>& ContactFields() {
    // One TextField per entry of POOM_CONTACT_TEXTS, named by the entry and bound to the put_ and
    // get_ members of that name, followed by the two dates and the body.
    static const std::vector<FieldOps<IContact>> f = [] {
        std::vector<FieldOps<IContact>> v;
#define SEED_TEXT(Name, id) v.push_back(TextField(#Name, &IContact::put_##Name, &IContact::get_##Name));
        POOM_CONTACT_TEXTS(SEED_TEXT)
#undef SEED_TEXT
        v.push_back(DateField("Birthday", &IContact::put_Birthday, &IContact::get_Birthday));
        v.push_back(DateField("Anniversary", &IContact::put_Anniversary, &IContact::get_Anniversary));
        v.push_back(TextField("Body", &IContact::put_Body, &IContact::get_Body));
        return v;
    }();
    return f;
}

// Exceptions can only be read: its put returns E_NOTIMPL, so a fixture line carrying Exceptions=
// fails with "bad value for Exceptions".
const std::vector<FieldOps<IAppointment>>& AppointmentFields() {
    static const std::vector<FieldOps<IAppointment>> f = {
        TextField("Subject", &IAppointment::put_Subject, &IAppointment::get_Subject),
        DateField("Start", &IAppointment::put_Start, &IAppointment::get_Start),
        DateField("End", &IAppointment::put_End, &IAppointment::get_End),
        TextField("Location", &IAppointment::put_Location, &IAppointment::get_Location),
        TextField("Body", &IAppointment::put_Body, &IAppointment::get_Body),
        // Shown, not seeded: "2025-01-08T10:00>2025-01-09T10:00..2025-01-09T11:30 Moved,
        // 2025-01-22T10:00 cancelled", each occurrence by its original start.
        {"Exceptions", [](IAppointment*, const std::string&) { return E_NOTIMPL; },
         [](IAppointment* a) {
             std::vector<poom::AppointmentException> list;
             std::string out;
             // A failed read yields "", so the field is dropped from the dump rather than breaking
             // it.
             if (FAILED(a->GetExceptions(&list))) return out;
             for (const poom::AppointmentException& x : list) {
                 out += (out.empty() ? "" : ", ") + FormatDate(x.original);
                 // A cancelled occurrence shows only its original start and the word cancelled; a
                 // moved one adds its new start, end and any subject.
                 if (x.cancelled) {
                     out += " cancelled";
                     continue;
                 }
                 out += ">" + FormatDate(x.start) + ".." + FormatDate(x.end);
                 if (!x.subject.empty()) out += " " + Utf16ToUtf8(x.subject);
             }
             return out;
         }},
    };
    return f;
}

// --- the session -------------------------------------------------------------

struct Session {
    // Set by Open; Open must succeed before Create or DumpFolder use it.
    IPOutlookApp* app = nullptr;
    bool Open(std::string* error) {
        CoInitializeEx(nullptr, 0);
        // If Logon fails, app is already set, so the destructor still logs off and releases it.
        if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                    reinterpret_cast<void**>(&app))) ||
            FAILED(app->Logon(nullptr))) {
            *error = "the object model did not start";
            return false;
        }
        return true;
    }
    ~Session() {
        if (app) {
            app->Logoff();
            app->Release();
        }
        CoUninitialize();
    }
    // The item is created as IDispatch and asked for the typed interface; Ref drops the IDispatch
    // reference and the caller owns *out.
    template <class I>
    HRESULT Create(int type, REFIID iid, I** out) {
        Ref<IDispatch> item;
        HRESULT hr = app->CreateItem(type, &item.p);
        if (FAILED(hr)) return hr;
        return item.p->QueryInterface(iid, reinterpret_cast<void**>(out));
    }
};

// Returns the first field with the key, so a repeated key's later values are not seen here.
const Field* FieldNamed(const Line& line, const char* key) {
    for (const Field& f : line.fields)
        if (f.key == key) return &f;
    return nullptr;
}

// Puts the line's fields into an item; the "Ink" field is kept for after the save.
template <class I>
bool PutFields(I* item, const std::vector<FieldOps<I>>& table, const Line& line, std::string* ink, std::string* error) {
    // Fields are put in fixture order and the first unknown key or refused value stops the line; a
    // repeated Ink replaces the earlier one since ParseHex clears its output.
    for (const Field& f : line.fields) {
        if (f.key == "Ink") {
            if (!ParseHex(f.value, ink)) return (*error = "Ink is not hex"), false;
            continue;
        }
        auto it = std::find_if(table.begin(), table.end(), [&](const auto& op) { return f.key == op.name; });
        if (it == table.end()) return (*error = "unknown field " + f.key), false;
        if (FAILED(it->put(item, f.value))) return (*error = "bad value for " + f.key), false;
    }
    return true;
}

// Ink goes straight into the item's record: the object model only reads it.
bool WriteInk(const char16_t* database, long oid, const std::string& ink, std::string* error) {
    // The item's database is opened by name and the blob is written into the existing record whose
    // oid the save returned.
    CEGUID objectStore{};
    CEOID dbOid = 0;
    HANDLE db = CeOpenDatabaseEx(&objectStore, &dbOid, database, 0, 0, nullptr);
    if (db == INVALID_HANDLE_VALUE) return (*error = "cannot open " + Utf16ToUtf8(database)), false;
    stores::PropValue v;
    v.id = PROPID(poom::kBodyInk, CEVT_BLOB);
    v.bytes = ink;
    DWORD err = 0;
    CEOID ok = stores::WriteRecord(db, CEOID(oid), {{v, false}}, false, &err);
    CloseHandle(db);
    if (!ok) *error = "cannot write the ink";
    return ok != 0;
}

// Create, put, save, then ink: the ink write needs the record's oid, which is read only after
// Save. The error keeps the low 16 bits of the HRESULT, e.g. 0x80070057 gives 87.
template <class I>
bool SaveItem(Session& s, int type, REFIID iid, const std::vector<FieldOps<I>>& table, const char16_t* database,
              const Line& line, long* oid, std::string* error) {
    Ref<I> item;
    if (FAILED(s.Create(type, iid, &item.p))) return (*error = "cannot create the item"), false;
    std::string ink;
    if (!PutFields(item.p, table, line, &ink, error)) return false;
    if (HRESULT hr = item.p->Save(); FAILED(hr))
        return (*error = "cannot save the item (error " + std::to_string(hr & 0xFFFF) + ")"), false;
    item.p->get_Oid(oid);
    return ink.empty() || WriteInk(database, *oid, ink, error);
}

// Keys have the form id:type with id from 1 to 65535, e.g. "12:i4" with value "-5" gives
// PROPID(12, CEVT_I4) holding -5; integer types share one strtoll parse with no narrower range
// check, and an unknown type fails.
bool TypedValue(const std::string& key, const std::string& value, stores::PropValue* out) {
    unsigned id = 0;
    char type[16] = {};
    if (std::sscanf(key.c_str(), "%u:%15s", &id, type) != 2 || id == 0 || id > 0xFFFF) return false;
    const std::string t = type;
    long n = 0;
    if (t == "i2" || t == "ui2" || t == "i4" || t == "ui4" || t == "bool") {
        char* end = nullptr;
        long long v = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end) return false;
        // clang-format off
        const WORD vt = t == "i2" ? CEVT_I2 : t == "ui2" ? CEVT_UI2 : t == "i4" ? CEVT_I4 : t == "ui4" ? CEVT_UI4 : CEVT_BOOL;
        // clang-format on
        out->id = PROPID(WORD(id), vt);
        out->num = v;
        (void)n;
        return true;
    }
    if (t == "r8") {
        char* end = nullptr;
        out->id = PROPID(WORD(id), CEVT_R8);
        out->real = std::strtod(value.c_str(), &end);
        // The id is already set when the number is malformed, but the false result makes the
        // caller drop the value.
        return !value.empty() && !*end;
    }
    if (t == "filetime") {
        char* end = nullptr;
        out->id = PROPID(WORD(id), CEVT_FILETIME);
        out->num = int64_t(std::strtoull(value.c_str(), &end, 10));
        return !value.empty() && !*end;
    }
    if (t == "lpwstr") {
        out->id = PROPID(WORD(id), CEVT_LPWSTR);
        out->text = Utf8ToUtf16(value);
        return true;
    }
    if (t == "blob") {
        out->id = PROPID(WORD(id), CEVT_BLOB);
        return ParseHex(value, &out->bytes);
    }
    return false;
}

// Opens the named database, creating it with Type (0 when absent) only when the open fails, so an
// existing database keeps its own type. Every other field must be a typed property, and all are
// written together as one new record.
bool SaveRecord(const Line& line, std::string* error) {
    const Field* name = FieldNamed(line, "Database");
    if (!name) return (*error = "a record needs Database="), false;
    std::u16string dbName = Utf8ToUtf16(name->value);
    CEGUID objectStore{};
    CEOID oid = 0;
    HANDLE db = CeOpenDatabaseEx(&objectStore, &oid, dbName.c_str(), 0, 0, nullptr);
    if (db == INVALID_HANDLE_VALUE) {
        CEDBASEINFO info{};
        info.dwFlags = CEDB_VALIDCREATE;
        // The name is copied into a fixed array, so its length is checked before the copy.
        if (dbName.empty() || dbName.size() > CEDB_MAXDBASENAMELEN) return (*error = "bad database name"), false;
        std::copy(dbName.begin(), dbName.end(), info.szDbaseName);
        long type = 0;
        if (const Field* t = FieldNamed(line, "Type"); t && !ParseLong(t->value, &type))
            return (*error = "bad Type"), false;
        info.dwDbaseType = DWORD(type);
        if (!CeCreateDatabaseEx(&objectStore, &info)) return (*error = "cannot create the database"), false;
        db = CeOpenDatabaseEx(&objectStore, &oid, dbName.c_str(), 0, 0, nullptr);
        if (db == INVALID_HANDLE_VALUE) return (*error = "cannot open the database"), false;
    }
    std::vector<std::pair<stores::PropValue, bool>> writes;
    for (const Field& f : line.fields) {
        if (f.key == "Database" || f.key == "Type") continue;
        stores::PropValue v;
        if (!TypedValue(f.key, f.value, &v)) {
            // The handle is closed on this early return too, since the database is already open.
            CloseHandle(db);
            return (*error = "bad property " + f.key), false;
        }
        writes.emplace_back(std::move(v), false);
    }
    DWORD err = 0;
    CEOID rec = stores::WriteRecord(db, 0, writes, true, &err);
    CloseHandle(db);
    if (!rec) *error = "cannot write the record";
    return rec != 0;
}

bool SaveMessage(const Line& line, std::string* error) {
    // Folder defaults to the inbox, and without Received the time stays a zero FILETIME.
    long folder = MSGFOLDER_INBOX;
    std::string subject, from;
    DATE received = 0;
    FILETIME ft{};
    for (const Field& f : line.fields) {
        if (f.key == "Folder") {
            if (!ParseLong(f.value, &folder)) return (*error = "bad Folder"), false;
        } else if (f.key == "Subject") {
            subject = f.value;
        } else if (f.key == "From") {
            from = f.value;
        } else if (f.key == "Received") {
            SYSTEMTIME st;
            // The date goes from ParseDate's variant time through SYSTEMTIME to FILETIME, and a
            // failure at any step is reported as bad Received.
            if (!ParseDate(f.value, &received) || !VariantTimeToSystemTime(received, &st) ||
                !SystemTimeToFileTime(&st, &ft))
                return (*error = "bad Received"), false;
        } else {
            return (*error = "unknown field " + f.key), false;
        }
    }
    // A message yields no oid, so Apply's callback is never called for it.
    if (!msgstore::Deliver(folder, Utf8ToUtf16(subject), Utf8ToUtf16(from), ft))
        return (*error = "cannot deliver the message"), false;
    return true;
}

}  // namespace

// Numbers count every text line, blank and # lines included, so errors name the line in the file;
// lines parsed before an error stay appended to out.
bool ParseFixture(const std::string& text, std::vector<Line>* out, std::string* error) {
    std::istringstream in(text);
    std::string s;
    for (int number = 1; std::getline(in, s); ++number) {
        size_t first = s.find_first_not_of(" \t\r");
        // A line whose first non-blank character is # is a comment.
        if (first == std::string::npos || s[first] == '#') continue;
        Line line;
        line.number = number;
        std::string why;
        if (!ParseLine(s, &line, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        static const char* kinds[] = {"task", "contact", "appointment", "message", "record"};
        if (std::find(std::begin(kinds), std::end(kinds), line.kind) == std::end(kinds)) {
            *error = "line " + std::to_string(number) + ": unknown kind " + line.kind;
            return false;
        }
        out->push_back(std::move(line));
    }
    return true;
}

// One session serves all lines. Without a callback a new batch starts every 4096 lines after
// committing the last: 10000 lines commit at 4096, at 8192 and the remaining 1808 at the end. With
// a callback no batch is made and commit() just returns true.
bool Apply(const std::vector<Line>& lines, std::string* error, const std::function<void(long)>& onSaved) {
    Session s;
    if (!s.Open(error)) return false;
    // Unless each save is reported as it returns, the saves are kept a few
    // thousand at a time, one durable commit each: a hundred thousand
    // generated items take seconds instead of one commit each.
    constexpr size_t kBatchLines = 4096;
    std::unique_ptr<stores::ObjectStoreBatch> batch;
    auto commit = [&] {
        // With no batch open there is nothing to keep, so the first pass at i = 0 succeeds before
        // the first batch exists.
        const bool kept = !batch || batch->Commit();
        batch.reset();
        if (!kept) *error = "cannot keep the saved items";
        return kept;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (!onSaved && i % kBatchLines == 0) {
            if (!commit()) return false;
            batch = std::make_unique<stores::ObjectStoreBatch>();
        }
        std::string why;
        long oid = 0;
        // "record" is the only kind left for the last branch once ParseFixture has checked the
        // kinds.
        bool ok = line.kind == "task"
                      ? SaveItem(s, olTaskItem, IID_ITask, TaskFields(), poom::kTaskDatabase, line, &oid, &why)
                  : line.kind == "contact"     ? SaveItem(s, olContactItem, IID_IContact, ContactFields(),
                                                          poom::kContactDatabase, line, &oid, &why)
                  : line.kind == "appointment" ? SaveItem(s, olAppointmentItem, IID_IAppointment, AppointmentFields(),
                                                          poom::kAppointmentDatabase, line, &oid, &why)
                  : line.kind == "message"     ? SaveMessage(line, &why)
                                               : SaveRecord(line, &why);
        if (!ok) {
            *error = "line " + std::to_string(line.number) + ": " + why;
            return false;
        }
        // Only SaveItem sets oid, so only tasks, contacts and appointments are reported.
        if (oid && onSaved) onSaved(oid);
    }
    return commit();
}

// The whole text is parsed before anything is saved, so a malformed line saves nothing.
bool ApplyFixture(const std::string& text, std::string* error) {
    std::vector<Line> lines;
    return ParseFixture(text, &lines, error) && Apply(lines, error);
}

namespace {

template <class I>
void DumpFolder(Session& s, int folder, REFIID iid, const char* kind, const std::vector<FieldOps<I>>& table,
                const char16_t* database, std::string* out) {
    // Ink is read from the records: the object model hands out text in its place.
    CEGUID objectStore{};
    // If the database cannot be opened, the folder is still dumped, only without Ink.
    CEOID dbOid = 0;
    HANDLE db = CeOpenDatabaseEx(&objectStore, &dbOid, database, 0, 0, nullptr);
    Ref<IFolder> f;
    Ref<IPOutlookItemCollection> items;
    if (FAILED(s.app->GetDefaultFolder(folder, &f.p)) || FAILED(f.p->get_Items(&items.p))) return;
    int count = 0;
    items.p->get_Count(&count);
    // The collection is indexed from 1, and items that cannot be fetched or cast are skipped.
    for (int i = 1; i <= count; ++i) {
        Ref<IDispatch> d;
        Ref<I> item;
        if (FAILED(items.p->Item(i, &d.p)) || FAILED(d.p->QueryInterface(iid, reinterpret_cast<void**>(&item.p))))
            continue;
        std::string line = kind;
        for (const auto& op : table) {
            std::string v = op.get(item.p);
            // Fields reading back as "" are left out, and every value is quoted so ParseLine reads
            // it back whole.
            if (!v.empty()) line += std::string(" ") + op.name + "=" + Quote(v);
        }
        long oid = 0;
        stores::Record rec;
        DWORD err = 0;
        if (db != INVALID_HANDLE_VALUE && SUCCEEDED(item.p->get_Oid(&oid)) &&
            stores::ReadRecord(db, CEOID(oid), &rec, &err))
            if (const stores::PropValue* ink = stores::Find(rec, PROPID(poom::kBodyInk, CEVT_BLOB)))
                line += " Ink=" + Hex(ink->bytes);
        *out += line + "\n";
    }
    if (db != INVALID_HANDLE_VALUE) CloseHandle(db);
}

}  // namespace

// Emits tasks, contacts, appointments, messages and then the other databases, each line in the
// fixture grammar. If the session cannot start, the result is empty, with none of the stores
// listed.
std::string Dump() {
    std::string out;
    Session s;
    std::string error;
    if (!s.Open(&error)) return out;
    DumpFolder(s, olFolderTasks, IID_ITask, "task", TaskFields(), poom::kTaskDatabase, &out);
    DumpFolder(s, olFolderContacts, IID_IContact, "contact", ContactFields(), poom::kContactDatabase, &out);
    DumpFolder(s, olFolderCalendar, IID_IAppointment, "appointment", AppointmentFields(), poom::kAppointmentDatabase,
               &out);
    for (const msgstore::Message& m : msgstore::AllMessages())
        out += "message Folder=" + std::to_string(m.folder) + " Subject=" + Quote(Utf16ToUtf8(m.subject)) +
               " From=" + Quote(Utf16ToUtf8(m.sender)) + "\n";
    // Databases of other programs, record by record.
    CEGUID objectStore{};
    // Type 0 enumerates every database; the three item databases already dumped and names starting
    // with a backslash are skipped below.
    HANDLE e = CeFindFirstDatabaseEx(&objectStore, 0);
    for (CEOID dbOid; e != INVALID_HANDLE_VALUE && (dbOid = CeFindNextDatabaseEx(e, nullptr));) {
        CEOIDINFO info;
        if (!CeOidGetInfoEx(&objectStore, dbOid, &info)) continue;
        const std::u16string name = info.infDatabase.szDbaseName;
        if (name == poom::kTaskDatabase || name == poom::kContactDatabase || name == poom::kAppointmentDatabase ||
            name.starts_with(u"\\"))
            continue;
        CEOID oid = dbOid;
        // With a null name the database is opened by the oid found in the enumeration.
        HANDLE db = CeOpenDatabaseEx(&objectStore, &oid, nullptr, 0, 0, nullptr);
        if (db == INVALID_HANDLE_VALUE) continue;
        // Seeks to the first record, then forward one at a time; a zero oid ends the walk.
        for (CEOID rec = CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, nullptr); rec;
             rec = CeSeekDatabase(db, CEDB_SEEK_CURRENT, 1, nullptr)) {
            stores::Record r;
            DWORD err = 0;
            if (!stores::ReadRecord(db, rec, &r, &err)) continue;
            std::string line =
                "record Database=" + Quote(Utf16ToUtf8(name)) + " Type=" + std::to_string(info.infDatabase.dwDbaseType);
            for (const stores::PropValue& p : r) {
                // The high 16 bits are the property's id, giving the same id:type key TypedValue
                // reads; types outside the switch add nothing to the line.
                const std::string key = " " + std::to_string(p.id >> 16) + ":";
                switch (TypeFromPropID(p.id)) {
                    case CEVT_I2: line += key + "i2=" + std::to_string(p.num); break;
                    case CEVT_UI2: line += key + "ui2=" + std::to_string(p.num); break;
                    case CEVT_I4: line += key + "i4=" + std::to_string(p.num); break;
                    case CEVT_UI4: line += key + "ui4=" + std::to_string(p.num); break;
                    case CEVT_BOOL: line += key + "bool=" + std::to_string(p.num); break;
                    case CEVT_R8: {
                        char buf[40];
                        // Seventeen significant digits let strtod give back the same double when
                        // the line is read again.
                        std::snprintf(buf, sizeof buf, "%.17g", p.real);
                        line += key + "r8=" + buf;
                        break;
                    }
                    case CEVT_FILETIME: line += key + "filetime=" + std::to_string(uint64_t(p.num)); break;
                    case CEVT_LPWSTR: line += key + "lpwstr=" + Quote(Utf16ToUtf8(p.text)); break;
                    case CEVT_BLOB: line += key + "blob=" + Hex(p.bytes); break;
                }
            }
            out += line + "\n";
        }
        CloseHandle(db);
    }
    // Closes the enumeration handle, which stays open while the loop above goes through every
    // database.
    if (e != INVALID_HANDLE_VALUE) CloseHandle(e);
    return out;
}

}  // namespace seed
