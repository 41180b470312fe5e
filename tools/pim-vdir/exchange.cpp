#include "tools/pim-vdir/exchange.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <variant>

#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/paths.h"
#include "platform/stores/access.h"
#include "platform/stores/batch.h"
#include "platform/stores/icalendar.h"
#include "platform/stores/kept_text.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/pim_values.h"
#include "platform/stores/poom.h"
#include "platform/stores/poom_fields.h"
#include "platform/stores/vcard.h"

namespace vdir {
namespace {

namespace fs = std::filesystem;

enum class Kind { Task, Contact, Appointment };
constexpr Kind kKinds[] = {Kind::Task, Kind::Contact, Kind::Appointment};

struct KindInfo {
    const char16_t* database;
    int folder, type;
    REFIID iid;
    char collection;  // 'c' contacts, 'k' calendar
};
const KindInfo& Info(Kind k) {
    static const KindInfo kInfo[] = {
        {poom::kTaskDatabase, olFolderTasks, olTaskItem, IID_ITask, 'k'},
        {poom::kContactDatabase, olFolderContacts, olContactItem, IID_IContact, 'c'},
        {poom::kAppointmentDatabase, olFolderCalendar, olAppointmentItem, IID_IAppointment, 'k'},
    };
    return kInfo[int(k)];
}

constexpr CEPROPID kStateName = (CEPROPID(1) << 16) | CEVT_LPWSTR;
constexpr CEPROPID kStateUid = (CEPROPID(2) << 16) | CEVT_LPWSTR;
constexpr CEPROPID kStateItem = (CEPROPID(3) << 16) | CEVT_BLOB;
constexpr CEPROPID kStateFile = (CEPROPID(4) << 16) | CEVT_BLOB;
constexpr CEPROPID kStateBefore = (CEPROPID(5) << 16) | CEVT_BLOB;

uint64_t Hash(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (char c : bytes) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h ^ bytes.size();
}

// A file as a stat shows it, and the hash of its bytes.
struct FileSeen {
    uint64_t mtime = 0, size = 0, inode = 0, hash = 0;
    bool SameStat(const FileSeen& o) const { return mtime == o.mtime && size == o.size && inode == o.inode; }
};

std::string EncodeSeen(const FileSeen& f) {
    std::string out(32, '\0');
    le::WriteU64(reinterpret_cast<BYTE*>(&out[0]), f.mtime);
    le::WriteU64(reinterpret_cast<BYTE*>(&out[8]), f.size);
    le::WriteU64(reinterpret_cast<BYTE*>(&out[16]), f.inode);
    le::WriteU64(reinterpret_cast<BYTE*>(&out[24]), f.hash);
    return out;
}
FileSeen DecodeSeen(const std::string& b) {
    FileSeen f;
    if (b.size() != 32) return f;
    auto at = [&](size_t i) { return le::ReadU64(reinterpret_cast<const BYTE*>(b.data() + i)); };
    return {at(0), at(8), at(16), at(24)};
}

// One state record.
struct Row {
    CEOID oid = 0;  // of the state record; 0 for one not written yet
    std::u16string uid;
    uint64_t item = 0;  // the item's hash as last exchanged
    FileSeen file;
    // A file about to be written (file.hash what it was to hold, no stat
    // yet): the hash of the file that was there before, if one was.
    bool writing = false;
    std::optional<uint64_t> before;
    bool unsent = false;  // the item is newer than the file, whatever its hash says
};

// One item of the store.
struct Item {
    Kind kind;
    CEOID oid = 0;
    std::u16string uid;
    uint64_t hash = 0;
    double modified = 0;     // UTC seconds; 0 for an item saved before it was kept
    bool exchanged = false;  // a state record names it
};

// One file of a folder.
struct File {
    FileSeen seen;
    double mtime = 0;
    bool linked = false;   // a state record names it
    bool special = false;  // no regular file (a pipe, a link...): never opened, left alone
};

// An item read from a file.
using Values = std::variant<pim::TaskValues, pim::ContactValues, pim::AppointmentValues>;
Kind KindOf(const Values& v) { return Kind(v.index()); }
std::u16string& UidOf(Values& v) {
    return std::visit([](auto& x) -> std::u16string& { return x.uid; }, v);
}

// An item of the store: its values and the text it last came in as.
struct Stored {
    Values values;
    std::string text;
};

// The text of an item's file: the text it came in as with the device's
// changes merged in, or, for an item made on the device, written from its
// values. The same for the same item (the stamp is the item's save time).
// A calendar's files are iCalendar: an item that came in as vCalendar 1.0
// (a beam, a .vcs) is written from its values, and *leftOut gets what of
// its text they do not hold.
std::string Render(const Stored& s, double modified, kept::LeftOut* leftOut = nullptr) {
    const time_t stamp = time_t(modified);
    kept::LeftOut untold;
    kept::LeftOut* lost = leftOut ? leftOut : &untold;
    if (const auto* c = std::get_if<pim::ContactValues>(&s.values))
        return kept::Contact(s.text, *c, vcard::Version::V30, stamp);
    if (const auto* t = std::get_if<pim::TaskValues>(&s.values))
        return kept::Task(s.text, *t, icalendar::Format::ICalendar, stamp, lost);
    return kept::Appointment(s.text, std::get<pim::AppointmentValues>(s.values), icalendar::Format::ICalendar, stamp,
                             lost);
}

// Texts past what the store's field holds are cut to it, and named: what was
// cut stays in the item's kept text, and goes back out while the field is
// not changed on the device.
void CutLongTexts(Values* v, std::vector<std::string>* cut) {
    auto fit = [&](std::u16string& text, const char* name) {
        if (text.size() <= pim::kMaxText) return;
        text.resize(pim::kMaxText);
        cut->push_back(name);
    };
    if (auto* c = std::get_if<pim::ContactValues>(v)) {
        for (std::u16string& text : c->texts) fit(text, "a contact's text");
        fit(c->body, "NOTE");
    } else if (auto* t = std::get_if<pim::TaskValues>(v)) {
        fit(t->subject, "SUMMARY");
        fit(t->body, "DESCRIPTION");
        fit(t->categories, "CATEGORIES");
    } else {
        pim::AppointmentValues& e = std::get<pim::AppointmentValues>(*v);
        fit(e.subject, "SUMMARY");
        fit(e.location, "LOCATION");
        fit(e.body, "DESCRIPTION");
        fit(e.categories, "CATEGORIES");
    }
}

// The first item of a file's text; false with *why when it holds none.
bool Parse(char collection, const std::string& text, Values* out, std::string* why) {
    if (collection == 'c') {
        // The first card is read straight into the item, the rest only
        // read through: a file that is not vCard to its end is still refused
        // (as vcard::Read refuses it), without a list of every card made,
        // and moved, for the one that is wanted.
        vcard::Cards cards(text);
        pim::ContactValues& first = out->emplace<pim::ContactValues>();
        if (cards.Next(&first))
            for (pim::ContactValues rest; cards.Next(&rest);) {}
        if (cards.failed()) return (*why = cards.error().Text()), false;
        return true;
    }
    vformat::ReadError error;
    icalendar::Calendar cal;
    if (!icalendar::Read(text, &cal, &error)) return (*why = error.Text()), false;
    if (!cal.tasks.empty()) *out = std::move(cal.tasks.front());
    else if (!cal.appointments.empty()) *out = std::move(cal.appointments.front());
    else return (*why = "no task or event in it"), false;
    return true;
}

bool ReadWhole(const fs::path& p, std::string* out) {
    // Without waiting: a pipe put at the name since the folder was read
    // would hold the round until a writer came.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out->clear();
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        out->append(buf, size_t(n));
        if (out->size() > pimfiles::kMaxImportBytes) break;
    }
    ::close(fd);
    return n == 0;
}

FileSeen StatOf(const struct stat& st) {
    return {uint64_t(st.st_mtim.tv_sec) * 1000000000ull + uint64_t(st.st_mtim.tv_nsec), uint64_t(st.st_size),
            uint64_t(st.st_ino), 0};
}

// Writes a file's temporary form, whole (WriteFiles syncs and renames it).
bool WriteTemp(const fs::path& temp, const std::string& text) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    return ok;
}

// Whether a name is one of a collection's item files: a plain name in the
// folder (no path, not hidden) with the collection's extension. What a state
// record names is held to it too: a damaged record must not lead a write
// outside the folder, or to a file the next scan passes over.
bool IsItemName(std::string_view name, char collection) {
    const std::string_view ext = collection == 'c' ? ".vcf" : ".ics";
    return name.size() > ext.size() && name.ends_with(ext) && !name.starts_with(".") &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A file name for a uid: the uid itself where it is a plain name, else a hash of it.
std::string NameFor(const std::u16string& uid, char collection, const std::set<std::string>& taken) {
    const std::string u = Utf16ToUtf8(uid);
    bool plain = !u.empty() && u.size() <= 200 && u[0] != '.';
    for (char c : u) plain = plain && (std::isalnum(uint8_t(c)) || c == '-' || c == '_' || c == '.' || c == '@');
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Hash(u)));
    const std::string stem = plain ? u : std::string("uid-") + hex;
    const char* ext = collection == 'c' ? ".vcf" : ".ics";
    std::string name = stem + ext;
    for (int i = 2; taken.count(name); ++i) name = stem + "-" + std::to_string(i) + ext;
    return name;
}

template <class T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

// The object model, for what goes through items: reading and writing values.
class Pim {
public:
    bool Open() {
        CoInitializeEx(nullptr, 0);
        return SUCCEEDED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                          reinterpret_cast<void**>(&app_.p))) &&
               SUCCEEDED(app_.p->Logon(nullptr));
    }
    ~Pim() {
        if (app_.p) app_.p->Logoff();
    }

    // The item `oid` of a kind; null when it is gone.
    IDispatch* Find(Kind k, CEOID oid) {
        Released<IFolder> f;
        Released<IPOutlookItemCollection> items;
        if (FAILED(app_.p->GetDefaultFolder(Info(k).folder, &f.p)) || FAILED(f.p->get_Items(&items.p))) return nullptr;
        const std::u16string find = u"[Oid] = " + Utf8ToUtf16(std::to_string(oid));
        BSTR r = SysAllocStringLen(find.data(), UINT(find.size()));
        IDispatch* d = nullptr;
        items.p->Find(r, &d);
        SysFreeString(r);
        return d;
    }

    bool Get(Kind k, CEOID oid, Stored* out) {
        Released<IDispatch> d{Find(k, oid)};
        if (!d.p) return false;
        switch (k) {
            case Kind::Task:
                return WithItem<ITask>(d.p, k,
                                       [&](ITask* i) { return GetInto<pim::TaskValues>(i, out, &pim::GetTask); });
            case Kind::Contact:
                return WithItem<IContact>(
                    d.p, k, [&](IContact* i) { return GetInto<pim::ContactValues>(i, out, &pim::GetContact); });
            case Kind::Appointment:
                return WithItem<IAppointment>(d.p, k, [&](IAppointment* i) {
                    return GetInto<pim::AppointmentValues>(i, out, &pim::GetAppointment);
                });
        }
        return false;
    }

    // Every item of a kind by oid, in one walk (a Find each costs more when many are wanted).
    bool GetAll(Kind k, std::map<CEOID, Stored>* out) {
        Released<IFolder> f;
        Released<IPOutlookItemCollection> items;
        if (FAILED(app_.p->GetDefaultFolder(Info(k).folder, &f.p)) || FAILED(f.p->get_Items(&items.p))) return false;
        int n = 0;
        if (FAILED(items.p->get_Count(&n))) return false;
        for (int i = 1; i <= n; ++i) {
            Released<IDispatch> d;
            if (FAILED(items.p->Item(i, &d.p))) return false;
            Stored v;
            long oid = 0;
            bool ok = false;
            switch (k) {
                case Kind::Task:
                    ok = WithItem<ITask>(d.p, k, [&](ITask* t) {
                        return SUCCEEDED(t->get_Oid(&oid)) && GetInto<pim::TaskValues>(t, &v, &pim::GetTask);
                    });
                    break;
                case Kind::Contact:
                    ok = WithItem<IContact>(d.p, k, [&](IContact* c) {
                        return SUCCEEDED(c->get_Oid(&oid)) && GetInto<pim::ContactValues>(c, &v, &pim::GetContact);
                    });
                    break;
                case Kind::Appointment:
                    ok = WithItem<IAppointment>(d.p, k, [&](IAppointment* a) {
                        return SUCCEEDED(a->get_Oid(&oid)) &&
                               GetInto<pim::AppointmentValues>(a, &v, &pim::GetAppointment);
                    });
                    break;
            }
            if (ok) (*out)[CEOID(oid)] = std::move(v);
        }
        return true;
    }

    // Puts the values, and the text they were read from (with `text`), into
    // the item `oid` (0: a new item) and saves it; its oid, 0 on failure.
    // *uid gets the uid it was saved with (its first save gives it one).
    CEOID Put(const Values& v, CEOID oid, const std::string* text = nullptr, std::u16string* uid = nullptr) {
        const Kind k = KindOf(v);
        Released<IDispatch> d;
        if (oid) d.p = Find(k, oid);
        if (!d.p && FAILED(app_.p->CreateItem(Info(k).type, &d.p))) return 0;
        long saved = 0;
        auto put = [&](auto* item, auto putValues, const auto& values) {
            if (FAILED(putValues(values, item)) || (text && FAILED(item->PutKeptText(*text))) || FAILED(item->Save()))
                return false;
            item->get_Oid(&saved);
            if (uid) {
                BSTR b = nullptr;
                if (FAILED(item->get_Uid(&b))) return false;
                uid->assign(b ? b : u"", b ? SysStringLen(b) : 0);
                SysFreeString(b);
            }
            return true;
        };
        bool ok = false;
        switch (k) {
            case Kind::Task:
                ok = WithItem<ITask>(d.p, k,
                                     [&](ITask* i) { return put(i, &pim::PutTask, std::get<pim::TaskValues>(v)); });
                break;
            case Kind::Contact:
                ok = WithItem<IContact>(
                    d.p, k, [&](IContact* i) { return put(i, &pim::PutContact, std::get<pim::ContactValues>(v)); });
                break;
            case Kind::Appointment:
                ok = WithItem<IAppointment>(d.p, k, [&](IAppointment* i) {
                    return put(i, &pim::PutAppointment, std::get<pim::AppointmentValues>(v));
                });
                break;
        }
        return ok ? CEOID(saved) : 0;
    }

    bool Delete(Kind k, CEOID oid) {
        Released<IDispatch> d{Find(k, oid)};
        if (!d.p) return true;
        auto del = [](auto* i) { return SUCCEEDED(i->Delete()); };
        switch (k) {
            case Kind::Task: return WithItem<ITask>(d.p, k, del);
            case Kind::Contact: return WithItem<IContact>(d.p, k, del);
            case Kind::Appointment: return WithItem<IAppointment>(d.p, k, del);
        }
        return false;
    }

private:
    template <class I, class F>
    static bool WithItem(IDispatch* d, Kind k, F f) {
        Released<I> item;
        if (FAILED(d->QueryInterface(Info(k).iid, reinterpret_cast<void**>(&item.p)))) return false;
        return f(item.p);
    }
    template <class V, class I>
    static bool GetInto(I* item, Stored* out, HRESULT (*get)(I*, V*)) {
        V v;
        if (FAILED(get(item, &v)) || FAILED(item->GetKeptText(&out->text))) return false;
        out->values = std::move(v);
        return true;
    }

    Released<IPOutlookApp> app_;
};

// A handle on a database of the object store, closed with the holder.
struct Db {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Db() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

bool OpenDatabase(const char16_t* name, bool create, Db* out) {
    CEGUID store{};
    CEOID oid = 0;
    out->h = CeOpenDatabaseEx(&store, &oid, name, 0, 0, nullptr);
    if (out->h != INVALID_HANDLE_VALUE || !create) return out->h != INVALID_HANDLE_VALUE;
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    std::u16string_view(name).copy(info.szDbaseName, CEDB_MAXDBASENAMELEN);
    CeCreateDatabaseEx(&store, &info);
    out->h = CeOpenDatabaseEx(&store, &oid, name, 0, 0, nullptr);
    return out->h != INVALID_HANDLE_VALUE;
}

stores::PropValue Text(CEPROPID id, std::u16string t) {
    stores::PropValue v;
    v.id = id;
    v.text = std::move(t);
    return v;
}
stores::PropValue Blob(CEPROPID id, std::string b) {
    stores::PropValue v;
    v.id = id;
    v.bytes = std::move(b);
    return v;
}
std::string U64(uint64_t x) {
    std::string b(8, '\0');
    le::WriteU64(reinterpret_cast<BYTE*>(b.data()), x);
    return b;
}

// One collection (a folder and the kinds it holds) through a round.
struct Collection {
    char letter;
    fs::path dir;
    std::map<std::string, Row> rows;    // by file name
    std::map<std::string, File> files;  // by file name
    CEOID dirRow = 0;
    std::u16string dirSaved;
};

class Round {
public:
    Round(const Folders& folders, Outcome* out) : out_(out), allowEmpty_(folders.allowEmpty) {
        if (!folders.contacts.empty()) cols_.push_back({'c', folders.contacts, {}, {}, 0, {}});
        if (!folders.calendar.empty()) cols_.push_back({'k', folders.calendar, {}, {}, 0, {}});
    }

    bool Run() {
        if (cols_.empty()) return Fail("no folder to exchange with was given");
        for (Collection& c : cols_) {
            std::error_code ec;
            c.dir = fs::absolute(c.dir, ec);
            if (!fs::is_directory(c.dir, ec)) return Fail("the folder " + c.dir.string() + " is not there");
        }
        if (!pim_.Open()) return Fail("the device's store cannot be opened");
        if (!OpenDatabase(kStateDatabase, true, &state_)) return Fail("the exchange's state cannot be opened");
        if (!ReadState() || !ReadStore(&items_)) return Fail("the device's store cannot be read");
        for (Collection& c : cols_)
            if (!ScanFolder(&c)) return false;
        if (!TakeFiles()) return false;
        return WriteFiles();
    }

private:
    bool Fail(std::string why) {
        out_->error = std::move(why);
        return false;
    }
    void Warn(const std::string& file, const std::string& why) { out_->warnings.push_back(file + ": " + why); }
    Collection* Of(char letter) {
        for (Collection& c : cols_)
            if (c.letter == letter) return &c;
        return nullptr;
    }

    bool ReadState() {
        std::vector<stores::StoredRecord> all;
        uint64_t stamp = 0;
        DWORD err = 0;
        if (!stores::ReadAllInOidOrder(state_.h, &all, &stamp, &err)) return false;
        for (const stores::StoredRecord& r : all) {
            if (!r.record) continue;
            const stores::PropValue* name = stores::Find(*r.record, kStateName);
            const stores::PropValue* uid = stores::Find(*r.record, kStateUid);
            if (!name || !uid) continue;
            const std::string n = Utf16ToUtf8(name->text);
            if (n.size() == 5 && n.starts_with("dir:")) {
                if (Collection* c = Of(n[4])) c->dirRow = r.oid, c->dirSaved = uid->text;
                continue;
            }
            if (n.size() < 3 || n[1] != ':') continue;
            Collection* c = Of(n[0]);
            if (!c) continue;
            if (!IsItemName(std::string_view(n).substr(2), c->letter)) {
                dropped_.push_back(r.oid);  // names no file of the folder: its items are met afresh
                continue;
            }
            Row row;
            row.oid = r.oid;
            row.uid = uid->text;
            if (const stores::PropValue* item = stores::Find(*r.record, kStateItem); item && item->bytes.size() == 8)
                row.item = le::ReadU64(reinterpret_cast<const BYTE*>(item->bytes.data()));
            if (const stores::PropValue* file = stores::Find(*r.record, kStateFile)) row.file = DecodeSeen(file->bytes);
            if (const stores::PropValue* before = stores::Find(*r.record, kStateBefore)) {
                row.writing = true;
                if (before->bytes.size() == 8)
                    row.before = le::ReadU64(reinterpret_cast<const BYTE*>(before->bytes.data()));
            }
            c->rows[n.substr(2)] = row;
        }
        // A collection now kept in another folder starts afresh: what the old
        // folder held says nothing of the new one's files.
        for (Collection& c : cols_) {
            if (c.dirSaved == Utf8ToUtf16(c.dir.string())) continue;
            for (auto& [name, row] : c.rows) dropped_.push_back(row.oid);
            c.rows.clear();
            newDir_.push_back(&c);
        }
        return true;
    }

    bool ReadStore(std::vector<Item>* out) {
        for (Kind k : kKinds) {
            if (!Of(Info(k).collection)) continue;
            Db db;
            if (!OpenDatabase(Info(k).database, false, &db)) continue;  // none yet
            std::vector<stores::StoredRecord> all;
            uint64_t stamp = 0;
            DWORD err = 0;
            if (!stores::ReadAllInOidOrder(db.h, &all, &stamp, &err)) return false;
            for (const stores::StoredRecord& r : all) {
                if (!r.record) continue;
                Item it{k, r.oid, {}, 0, 0};
                if (const stores::PropValue* uid = stores::Find(*r.record, poom::PropOf(poom::kUid)))
                    it.uid = uid->text;
                if (const stores::PropValue* m = stores::Find(*r.record, poom::PropOf(poom::kModified)))
                    it.modified = m->real;
                if (const std::optional<std::string> image = stores::Encode(*r.record)) it.hash = Hash(*image);
                out->push_back(std::move(it));
            }
        }
        return true;
    }

    bool ScanFolder(Collection* c) {
        std::error_code ec;
        fs::directory_iterator it(c->dir, ec);
        if (ec) return Fail("the folder " + c->dir.string() + " cannot be read: " + ec.message());
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) return Fail("the folder " + c->dir.string() + " cannot be read: " + ec.message());
            const std::string name = it->path().filename().string();
            if (name.starts_with(".") && name.ends_with(".part")) {
                ::unlink(it->path().c_str());  // a temporary file a killed round left
                continue;
            }
            if (!IsItemName(name, c->letter)) continue;
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) != 0) continue;
            File f;
            // Something other than a file where an item's file was is not
            // the item deleted: it is noted and left alone, as is the item.
            f.special = !S_ISREG(st.st_mode);
            f.seen = StatOf(st);
            f.mtime = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
            c->files[name] = f;
        }
        // A folder emptied whole while it held items is more likely a folder
        // lost than every item deleted: refused, so nothing is deleted.
        if (c->files.empty() && c->rows.size() > 1 && !allowEmpty_)
            return Fail("the folder " + c->dir.string() + " is empty although it held " +
                        std::to_string(c->rows.size()) +
                        " items; nothing was changed (restore the folder, or allow an empty folder to delete them)");
        return true;
    }

    // Reads a file; false with a warning when it holds no item.
    bool ReadFile(Collection& c, const std::string& name, File* f, Values* v) {
        if (f->special) {
            Warn((c.dir / name).string(), "is not a regular file; it and its item are left alone");
            return false;
        }
        std::string text, why;
        if (!ReadWhole(c.dir / name, &text)) {
            Warn((c.dir / name).string(), "cannot be read");
            return false;
        }
        f->seen.hash = Hash(text);
        if (!Parse(c.letter, text, v, &why)) {
            Warn((c.dir / name).string(), why);
            return false;
        }
        file_text_ = std::move(text);
        return true;
    }

    // The store's item and the file hold the same (the file was written from
    // this item by a round killed before it kept its state).
    bool Same(const Item& it) {
        Stored now;
        return pim_.Get(it.kind, it.oid, &now) && Render(now, it.modified) == file_text_;
    }

    // ---- files into the store, with the state they leave, in one batch ----
    bool TakeFiles() {
        std::map<std::u16string, Item*> byUid;
        std::unordered_set<std::u16string> linked;
        std::vector<Item*> fresh;                    // items without a uid, or with one another item has
        std::unordered_set<std::u16string> arrived;  // uids new files brought in this round
        for (Item& it : items_) {
            if (it.uid.empty() || !byUid.emplace(it.uid, &it).second) fresh.push_back(&it);
        }
        for (Collection& c : cols_)
            for (auto& [name, row] : c.rows) linked.insert(row.uid);

        // The store's writes go into one batch as they are decided, so that
        // no file's item is held until the end: every one is kept, or none.
        // What a write finds in the store is what the writes before it left;
        // each item of the store is met by one file at most.
        stores::ObjectStoreBatch batch;
        size_t writes = 0;
        bool stored = true;  // every write so far was taken
        auto write = [&](auto&& w) {
            ++writes;
            if (stored && !w()) stored = false;
        };
        auto keep = [&](Collection& c, const std::string& name, const Row& row) {
            pendingRows_.push_back({&c, name, row});
        };
        // A file's item into the store, with the file's text; an item the
        // store cannot hold even with its long texts cut is left out, named,
        // and the round goes on.
        auto takeInto = [&](Values v, CEOID oid, const std::u16string& uid, Collection& c, const std::string& name,
                            const File& f) {
            if (!uid.empty()) UidOf(v) = uid;
            std::vector<std::string> cut;
            CutLongTexts(&v, &cut);
            for (const std::string& what : cut)
                Warn((c.dir / name).string(), what + " longer than the device holds: cut to " +
                                                  std::to_string(pim::kMaxText) +
                                                  " characters on the device, whole in the file");
            write([&]() {
                Row row;
                const CEOID saved = pim_.Put(v, oid, &file_text_, &row.uid);
                if (!saved) {
                    Warn((c.dir / name).string(), "the device's store cannot hold this item; left alone");
                    return true;
                }
                taken_.insert(saved);
                row.file = f.seen;
                row.item = HashAfterSave(KindOf(v), saved);
                ++out_->itemsTaken;
                pendingRows_.push_back({&c, name, row});
                return true;
            });
        };
        // The losing side of a conflict, kept as a new item of its own.
        auto keepCopy = [&](Stored s) {
            UidOf(s.values).clear();
            ++out_->conflicts;
            std::vector<std::string> cut;
            CutLongTexts(&s.values, &cut);
            write([&]() { return pim_.Put(s.values, 0, &s.text) != 0; });
        };

        for (Collection& c : cols_) {
            for (auto& [name, row] : c.rows) {
                auto fit = c.files.find(name);
                if (row.writing) Landed(c, name, fit == c.files.end() ? nullptr : &fit->second, &row);
                auto iit = byUid.find(row.uid);
                Item* item =
                    iit != byUid.end() && Info(iit->second->kind).collection == c.letter ? iit->second : nullptr;
                if (item) item->exchanged = true;
                const bool itemChanged = item && (item->hash != row.item || row.unsent);
                if (fit == c.files.end()) {
                    if (!item) {
                        dropped_.push_back(row.oid);
                    } else if (!itemChanged) {
                        const Kind k = item->kind;
                        const CEOID oid = item->oid;
                        write([&]() {
                            ++out_->itemsDeleted;
                            return pim_.Delete(k, oid);
                        });
                        dropped_.push_back(row.oid);
                    } else {
                        toWrite_.push_back({&c, name, item, row.oid});  // the edit wins over the deletion
                    }
                    continue;
                }
                File& f = fit->second;
                f.linked = true;
                bool fileChanged = !f.seen.SameStat(row.file);
                Values v;
                if (fileChanged) {
                    if (!ReadFile(c, name, &f, &v)) continue;  // left alone until it reads
                    fileChanged = f.seen.hash != row.file.hash;
                    // Touched, not changed: its stat is kept, unless the item
                    // is still to reach it (the record of that write stays).
                    if (!fileChanged && !row.unsent) {
                        Row r = row;
                        r.file = f.seen;
                        keep(c, name, r);
                    }
                }
                if (!item) {
                    if (!fileChanged) {
                        toDelete_.push_back({&c, name, nullptr, row.oid});
                    } else {
                        takeInto(std::move(v), 0, row.uid, c, name, f);  // the edit wins over the deletion
                    }
                    continue;
                }
                if (!fileChanged) {
                    if (itemChanged) toWrite_.push_back({&c, name, item, row.oid});
                    continue;
                }
                if (!itemChanged) {
                    takeInto(std::move(v), item->oid, item->uid, c, name, f);
                    continue;
                }
                Conflict(c, name, f, item, std::move(v), row.oid, takeInto, keepCopy);
            }
            // Files the state does not know.
            for (auto& [name, f] : c.files) {
                if (f.linked) continue;
                Values v;
                if (!ReadFile(c, name, &f, &v)) continue;
                const std::u16string uid = UidOf(v);
                auto iit = uid.empty() ? byUid.end() : byUid.find(uid);
                Item* item = iit != byUid.end() && iit->second->kind == KindOf(v) && !linked.count(uid) &&
                                     !iit->second->exchanged
                                 ? iit->second
                                 : nullptr;
                if (!item) {
                    // A new item; a uid another item holds already, or another
                    // file of this round, names a copy with a uid of its own
                    // (the file stays as it is).
                    if (iit != byUid.end() || linked.count(uid) || !arrived.insert(uid).second) UidOf(v).clear();
                    takeInto(std::move(v), 0, {}, c, name, f);
                    continue;
                }
                item->exchanged = true;
                linked.insert(uid);
                arrived.insert(uid);
                if (Same(*item)) {
                    Row r;
                    r.uid = uid;
                    r.item = item->hash;
                    r.file = f.seen;
                    keep(c, name, r);
                } else {
                    Conflict(c, name, f, item, std::move(v), 0, takeInto, keepCopy);
                }
            }
        }
        // Items of the store that no file holds yet (they were not exchanged).
        for (Item& it : items_) {
            if (it.exchanged || std::find(fresh.begin(), fresh.end(), &it) != fresh.end()) continue;
            if (linked.count(it.uid)) continue;
            toWrite_.push_back({Of(Info(it.kind).collection), {}, &it, 0});
        }
        // Items without a uid, or sharing one, get a uid of their own first.
        for (Item* it : fresh) {
            write([&]() {
                Stored s;
                if (!pim_.Get(it->kind, it->oid, &s)) return true;  // gone meanwhile
                UidOf(s.values) = poom::NewUid();
                if (!pim_.Put(s.values, it->oid)) return false;
                newItems_.insert(it->oid);
                return true;
            });
        }
        if (writes == 0 && pendingRows_.empty() && dropped_.empty() && newDir_.empty()) return true;
        if (!stored) return Fail("the device's store did not take the changes; nothing was changed");
        if (!KeepState()) return Fail("the exchange's state cannot be written; nothing was changed");
        if (!batch.Commit()) return Fail("the device's store did not take the changes; nothing was changed");
        return true;
    }

    // A round stopped between writing a file and keeping its state left the
    // record of the write: the file holds what was written (the device's
    // own version, not a change of the other side), or the write did not
    // land and the file is as it was, or gone, or changed since; then the
    // item has not reached the file, and counts as changed.
    void Landed(Collection& c, const std::string& name, const File* f, Row* row) {
        std::string text;
        if (f && !f->special && ReadWhole(c.dir / name, &text) && Hash(text) == row->file.hash) return;
        row->unsent = true;
        row->file = FileSeen{};
        if (row->before) row->file.hash = *row->before;
    }

    template <class Take, class Copy>
    void Conflict(Collection& c, const std::string& name, const File& f, Item* item, Values v, CEOID rowOid, Take& take,
                  Copy& copy) {
        if (Same(*item)) {
            Row r;
            r.oid = rowOid;
            r.uid = item->uid;
            r.item = item->hash;
            r.file = f.seen;
            pendingRows_.push_back({&c, name, r});
            return;
        }
        // The newer change by the items' own times: the file's stamp
        // (LAST-MODIFIED, DTSTAMP, REV) against the device's save. A file
        // without one is taken as the newer: the server's side is what the
        // other devices see.
        const double fileStamp = kept::StampOf(file_text_);
        if (fileStamp == 0 || fileStamp > item->modified) {
            // The file is newer: the store's version becomes a copy.
            Stored mine;
            if (pim_.Get(item->kind, item->oid, &mine)) copy(std::move(mine));
            take(std::move(v), item->oid, item->uid, c, name, f);
        } else {
            copy(Stored{std::move(v), file_text_});
            toWrite_.push_back({&c, name, item, rowOid});
        }
    }

    // The hash of an item's record just saved, as ReadStore will find it:
    // its stored image is what Encode made of it, read without decoding.
    uint64_t HashAfterSave(Kind k, CEOID oid) {
        // The database is opened once for the round's saves.
        Db& db = saved_[size_t(k)];
        DWORD err = 0;
        if (db.h == INVALID_HANDLE_VALUE && !OpenDatabase(Info(k).database, false, &db)) return 0;
        return stores::ReadImage(db.h, oid, &image_, &err) ? Hash(image_) : 0;
    }

    // Writes the pending state records and drops the dropped ones.
    bool KeepState() {
        DWORD err = 0;
        for (Collection* c : newDir_) {
            std::vector<std::pair<stores::PropValue, bool>> props{
                {Text(kStateName, u"dir:" + std::u16string(1, char16_t(c->letter))), false},
                {Text(kStateUid, Utf8ToUtf16(c->dir.string())), false}};
            if (!stores::WriteRecord(state_.h, c->dirRow, props, true, &err)) return false;
        }
        newDir_.clear();
        for (CEOID oid : dropped_)
            if (oid && !CeDeleteRecord(state_.h, oid) && GetLastError() != ERROR_INVALID_PARAMETER) return false;
        dropped_.clear();
        // Each row written whole: nothing of an old row is kept.
        stores::Record record(4);
        for (const Pending& p : pendingRows_) {
            std::u16string key(1, char16_t(p.col->letter));
            key += u":" + Utf8ToUtf16(p.name);
            record[0] = Text(kStateName, std::move(key));
            record[1] = Text(kStateUid, p.row.uid);
            record[2] = Blob(kStateItem, U64(p.row.item));
            record[3] = Blob(kStateFile, EncodeSeen(p.row.file));
            CEOID oid = p.row.oid ? p.row.oid : RowOid(*p.col, p.name);
            if (!stores::WriteWholeRecord(state_.h, oid, record, &err)) return false;
        }
        pendingRows_.clear();
        return true;
    }
    CEOID RowOid(const Collection& c, const std::string& name) {
        auto it = c.rows.find(name);
        return it != c.rows.end() ? it->second.oid : 0;
    }

    // ---- the store into files ----
    bool WriteFiles() {
        // Items given a uid of their own in this round, and conflict copies, go out too.
        if (!newItems_.empty() || out_->conflicts > 0) {
            std::set<CEOID> known;
            for (const Item& it : items_) known.insert(it.oid);
            if (!ReadStore(&later_)) return Fail("the device's store cannot be read");
            for (Item& it : later_) {
                const bool isNew = (!known.count(it.oid) && !taken_.count(it.oid)) || newItems_.count(it.oid);
                if (isNew) toWrite_.push_back({Of(Info(it.kind).collection), {}, &it, 0});
            }
        }
        std::set<std::string> taken[2];
        for (Collection& c : cols_) {
            auto& t = taken[c.letter == 'c'];
            for (auto& [name, f] : c.files) t.insert(name);
            for (auto& [name, r] : c.rows) t.insert(name);
        }
        // Many files: every item's values in one walk per kind.
        std::map<CEOID, Stored> values;
        const bool walk = toWrite_.size() > 64;
        if (walk)
            for (Kind k : kKinds)
                if (Of(Info(k).collection)) pim_.GetAll(k, &values);
        // Every file is written to its temporary file, the lot made durable
        // with one sync, then each renamed into place: a file is whole or as
        // it was, whenever the round or the machine stops.
        struct Written {
            fs::path temp, target;
            Pending pending;
            std::optional<uint64_t> before;  // the hash of the file the write replaces
        };
        std::vector<Written> written;
        auto cleanUp = [&] {
            for (const Written& w : written) ::unlink(w.temp.c_str());
        };
        for (Target& w : toWrite_) {
            Stored v;
            if (walk) {
                auto found = values.find(w.item->oid);
                if (found == values.end()) continue;  // gone meanwhile: the next round sees it
                v = found->second;
            } else if (!pim_.Get(w.item->kind, w.item->oid, &v)) {
                continue;
            }
            std::string name = w.name;
            if (name.empty()) {
                name = NameFor(w.item->uid, w.col->letter, taken[w.col->letter == 'c']);
                taken[w.col->letter == 'c'].insert(name);
            }
            Row row;
            row.oid = w.rowOid ? w.rowOid : RowOid(*w.col, name);
            row.uid = w.item->uid;
            row.item = w.item->hash;
            const fs::path target = w.col->dir / name;
            const fs::path temp = w.col->dir / ("." + name + ".part");
            kept::LeftOut lost;
            const std::string text = Render(v, w.item->modified, &lost);
            if (lost.count) {
                std::string names;
                for (const std::string& n : lost.names) names += (names.empty() ? "" : ", ") + n;
                Warn(target.string(),
                     "came in as vCalendar 1.0, written as iCalendar from the device's fields; left out: " +
                         std::to_string(lost.count) + " (" + names + ")");
            }
            if (!WriteTemp(temp, text)) {
                const int error = errno;
                ::unlink(temp.c_str());  // what a full folder let it write
                cleanUp();
                errno = error;
                return Fail("cannot write " + temp.string() + ": " + std::strerror(errno));
            }
            row.file.hash = Hash(text);
            std::optional<uint64_t> before;
            if (auto f = w.col->files.find(name); f != w.col->files.end() && !f->second.special) {
                if (f->second.seen.hash) before = f->second.seen.hash;
                else if (auto r = w.col->rows.find(name); r != w.col->rows.end()) before = r->second.file.hash;
            }
            written.push_back({temp, target, {w.col, name, row}, before});
        }
        for (const Collection& c : cols_) {
            if (written.empty()) break;
            const int fd = ::open(c.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool synced = fd >= 0 && ::syncfs(fd) == 0;
            if (fd >= 0) ::close(fd);
            if (!synced) {
                cleanUp();
                return Fail("cannot write the folders: " + std::string(std::strerror(errno)));
            }
        }
        // What each file is to become is kept before any is renamed into
        // place: a round stopped before their state is kept leaves the next
        // one able to tell the device's own writes from the other side's
        // changes, which would otherwise meet a later edit as a conflict.
        if (!written.empty()) {
            stores::ObjectStoreBatch batch;
            DWORD err = 0;
            for (Written& w : written) {
                const Pending& p = w.pending;
                std::u16string key(1, char16_t(p.col->letter));
                key += u":" + Utf8ToUtf16(p.name);
                FileSeen toBe;
                toBe.hash = p.row.file.hash;
                const std::vector<std::pair<stores::PropValue, bool>> props{
                    {Text(kStateName, key), false},
                    {Text(kStateUid, p.row.uid), false},
                    {Blob(kStateItem, U64(p.row.item)), false},
                    {Blob(kStateFile, EncodeSeen(toBe)), false},
                    {Blob(kStateBefore, w.before ? U64(*w.before) : std::string(1, '\0')), false}};
                const CEOID oid = stores::WriteRecord(state_.h, p.row.oid, props, true, &err);
                if (!oid) {
                    cleanUp();
                    return Fail("the exchange's state cannot be written");
                }
                w.pending.row.oid = oid;
            }
            if (!batch.Commit()) {
                cleanUp();
                return Fail("the exchange's state cannot be written");
            }
        }
        for (Written& w : written) {
            struct stat st {};
            if (::rename(w.temp.c_str(), w.target.c_str()) != 0 || ::lstat(w.target.c_str(), &st) != 0) {
                cleanUp();
                return Fail("cannot write " + w.target.string() + ": " + std::strerror(errno));
            }
            const uint64_t hash = w.pending.row.file.hash;
            w.pending.row.file = StatOf(st);
            w.pending.row.file.hash = hash;
            pendingRows_.push_back(w.pending);
            ++out_->filesWritten;
        }
        bool wrote = !written.empty();
        for (Target& d : toDelete_) {
            if (::unlink((d.col->dir / d.name).c_str()) != 0 && errno != ENOENT)
                return Fail("cannot delete " + (d.col->dir / d.name).string() + ": " + std::strerror(errno));
            dropped_.push_back(d.rowOid);
            ++out_->filesDeleted;
            wrote = true;
        }
        if (wrote)
            for (Collection& c : cols_) {
                const int fd = ::open(c.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd >= 0) ::fsync(fd), ::close(fd);
            }
        if (pendingRows_.empty() && dropped_.empty()) return true;
        stores::ObjectStoreBatch batch;
        if (!KeepState() || !batch.Commit()) return Fail("the exchange's state cannot be written");
        return true;
    }

    struct Pending {
        Collection* col;
        std::string name;
        Row row;
    };
    struct Target {
        Collection* col;
        std::string name;  // empty: a name is chosen
        Item* item;
        CEOID rowOid;
    };

    Outcome* out_;
    bool allowEmpty_;
    std::vector<Collection> cols_;
    Pim pim_;
    Db state_;
    Db saved_[3];        // by kind, for HashAfterSave
    std::string image_;  // HashAfterSave's, its memory kept from one item to the next
    std::vector<Item> items_;
    std::vector<Pending> pendingRows_;
    std::vector<CEOID> dropped_;
    std::vector<Collection*> newDir_;
    std::vector<Target> toWrite_, toDelete_;
    std::vector<Item> later_;   // the store as the first half of the round left it
    std::set<CEOID> newItems_;  // given a uid of their own in this round
    std::set<CEOID> taken_;     // made from files in this round
    std::string file_text_;
};

}  // namespace

bool Exchange(const Folders& folders, Outcome* outcome) {
    *outcome = {};
    // One round at a time on a device.
    const fs::path lock = device::SystemDir() / "vdir-exchange.lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        if (fd >= 0) ::close(fd);
        outcome->error = "the exchange's lock cannot be taken";
        return false;
    }
    bool ok;
    {
        Round round(folders, outcome);
        ok = round.Run();
    }
    ::close(fd);
    return ok;
}

}  // namespace vdir
