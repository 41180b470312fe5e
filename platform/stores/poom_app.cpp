// The application object, its folders and their item collections.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/stores/access.h"
#include "platform/stores/beam_inbox.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/kept_text.h"
#include "platform/stores/poom_infrared.h"
#include "platform/stores/poom_item.h"

namespace poom {
namespace {

// The object of an item's kind over its record.
IDispatch* MakeItem(ItemData data) {
    // Each kind goes to its own factory, and the record data is moved into the new object. The
    // nullptr return is reached only for a Kind value outside the three enumerators.
    switch (data.kind()) {
        case Kind::Task: return MakeTask(std::move(data));
        case Kind::Contact: return MakeContact(std::move(data));
        case Kind::Appointment: return MakeAppointment(std::move(data));
    }
    return nullptr;
}

// The lock and the log are made with new and never deleted, so they are still usable during static
// destruction. This one mutex guards both the log and every field of TheBeam.
std::mutex& InfraredLock() {
    static auto* mu = new std::mutex;
    return *mu;
}
// The oids of the items handed to AddItemToInfraredFolder, in the order given. TakeInfraredLog
// drains it.
std::vector<CEOID>& InfraredLog() {
    static auto* log = new std::vector<CEOID>;
    return *log;
}
// The infrared folder's items not sent yet, as their objects, and the ends.
struct Beam {
    // AddItemToInfraredFolder fills pending and SendToInfrared empties it. A null sender makes
    // sends fail with ERROR_NOT_SUPPORTED. The received report and the files reports hold the last
    // receive's results until TakeReceived or TakeReceivedFiles empties them.
    std::vector<BeamObject> pending;
    BeamSender sender = nullptr;
    std::u16string inbox = kBeamInbox;
    pimfiles::ImportReport received;
    std::vector<pimfiles::FileReport> files;
    ReceiveHooks hooks;
};
Beam& TheBeam() {
    static auto* beam = new Beam;
    return *beam;
}
// Returns a copy, so ReceiveInbox calls the hooks with the lock released. A hook that calls
// SetReceiveHooks or a Take function would otherwise try to lock the same non-recursive mutex a
// second time.
ReceiveHooks Hooks() {
    std::lock_guard lock(InfraredLock());
    return TheBeam().hooks;
}

// A file name from an item's text: what a path refuses becomes "_".
std::u16string ObjectName(std::u16string text, std::u16string_view fallback, std::u16string_view ext) {
    // Control characters and each of \/:*?"<>| become "_". Trailing spaces and dots are then
    // stripped, the name is cut to 60 UTF-16 units, and an empty result takes the fallback. For
    // example, "Call: Bob. " becomes "Call_ Bob. ", is trimmed to "Call_ Bob", and gives "Call_
    // Bob.vcf".
    for (char16_t& c : text)
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) c = u'_';
    while (!text.empty() && (text.back() == u' ' || text.back() == u'.')) text.pop_back();
    if (text.size() > 60) text.resize(60);
    return (text.empty() ? std::u16string(fallback) : text) + std::u16string(ext);
}

// A calendar object as it goes out: vCalendar 1.0 as a .vcs, iCalendar (a
// kept text that came in so) as a .ics.
BeamObject CalendarObject(const std::u16string& subject, const char16_t* fallback, std::string text) {
    // Only a "VERSION:1.0" line that follows a line break counts as vCalendar 1.0 and gets .vcs
    // with text/x-vcalendar. Any other text gets .ics with text/calendar.
    const bool v1 = text.find("\nVERSION:1.0") != std::string::npos;
    return {ObjectName(subject, fallback, v1 ? u".vcs" : u".ics"), v1 ? "text/x-vcalendar" : "text/calendar",
            std::move(text)};
}

// The object a contact, task or appointment goes out as: the text it came in
// as with the device's changes, else written from its fields.
HRESULT BeamObjectOf(IDispatch* item, BeamObject* out, long* oid) {
    // The interfaces are tried in turn: contact, then task, then appointment. The first one the
    // item answers decides its form, and an item answering none gives E_INVALIDARG. One time
    // stamp, now, serves whichever writer runs.
    IContact* contact = nullptr;
    ITask* task = nullptr;
    IAppointment* appointment = nullptr;
    const time_t now = time(nullptr);
    std::string keptText;
    if (SUCCEEDED(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)))) {
        pim::ContactValues v;
        HRESULT hr = pim::GetContact(contact, &v);
        // The kept text is read only if the values were read. The Oid is asked for and the
        // interface released before the error check, so no reference is left behind on failure,
        // and *out stays untouched.
        if (SUCCEEDED(hr)) hr = contact->GetKeptText(&keptText);
        contact->get_Oid(oid);
        contact->Release();
        if (FAILED(hr)) return hr;
        // The file name is FirstName and LastName joined by one space. "Ann" with "Lee" gives "Ann
        // Lee.vcf", LastName alone gives "Lee.vcf", and neither gives "contact.vcf". The text is
        // vCard 2.1.
        std::u16string name = v[pim::kFirstName];
        if (!v[pim::kLastName].empty()) name += (name.empty() ? u"" : u" ") + v[pim::kLastName];
        *out = {ObjectName(name, u"contact", u".vcf"), "text/x-vcard",
                kept::Contact(keptText, v, vcard::Version::V21, now)};
        return S_OK;
    }
    if (SUCCEEDED(item->QueryInterface(IID_ITask, reinterpret_cast<void**>(&task)))) {
        pim::TaskValues v;
        HRESULT hr = pim::GetTask(task, &v);
        if (SUCCEEDED(hr)) hr = task->GetKeptText(&keptText);
        task->get_Oid(oid);
        task->Release();
        if (FAILED(hr)) return hr;
        *out = CalendarObject(v.subject, u"task", kept::Task(keptText, v, icalendar::Format::VCalendar, now));
        return S_OK;
    }
    if (SUCCEEDED(item->QueryInterface(IID_IAppointment, reinterpret_cast<void**>(&appointment)))) {
        pim::AppointmentValues v;
        HRESULT hr = pim::GetAppointment(appointment, &v);
        if (SUCCEEDED(hr)) hr = appointment->GetKeptText(&keptText);
        appointment->get_Oid(oid);
        appointment->Release();
        if (FAILED(hr)) return hr;
        *out = CalendarObject(v.subject, u"appointment",
                              kept::Appointment(keptText, v, icalendar::Format::VCalendar, now));
        return S_OK;
    }
    return E_INVALIDARG;
}

// "[Oid] = <decimal>", spaces allowed around "=" and at the ends; nothing else.
bool ParseOidRestriction(std::u16string_view s, CEOID* oid) {
    // Only the space character is skipped, and "[Oid]" must match case exactly. The digits are
    // checked after each one, so the value never passes 32 bits: "4294967295" is accepted and
    // "4294967296" is refused. Leading zeros are allowed. For example, "  [Oid] =  42 " gives 42,
    // while "[Oid]=" and "[Oid]=4x" are refused.
    auto skip = [&] {
        while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    };
    skip();
    constexpr std::u16string_view field = u"[Oid]";
    if (s.substr(0, field.size()) != field) return false;
    s.remove_prefix(field.size());
    skip();
    if (s.empty() || s.front() != u'=') return false;
    s.remove_prefix(1);
    skip();
    uint64_t v = 0;
    size_t digits = 0;
    while (!s.empty() && s.front() >= u'0' && s.front() <= u'9') {
        v = v * 10 + uint64_t(s.front() - u'0');
        if (v > 0xFFFFFFFFull) return false;
        s.remove_prefix(1);
        ++digits;
    }
    skip();
    if (digits == 0 || !s.empty()) return false;
    *oid = CEOID(v);
    return true;
}

// Owns its walk handle, which the destructor closes. Its share of the session keeps that session
// alive after Logoff for as long as the collection lives.
class Collection final : public Unknown<IPOutlookItemCollection, IID_IPOutlookItemCollection> {
public:
    Collection(std::shared_ptr<Session> session, Kind kind, HANDLE walk)
        : session_(std::move(session)), kind_(kind), walk_(walk) {}
    ~Collection() override { CloseHandle(walk_); }

    // A negative count from the store is a failure, reported through the last error. Counts above
    // the int range are clamped to 0x7FFFFFFF.
    HRESULT get_Count(int* count) override {
        POOM_ENTER();
        if (!count) return E_POINTER;
        int64_t n = stores::RecordCount(walk_);
        if (n < 0) return FromLastError(GetLastError());
        *count = int(std::min<int64_t>(n, 0x7FFFFFFF));
        return S_OK;
    }

    HRESULT Item(int index, IDispatch** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = nullptr;
        if (index < 1) return E_INVALIDARG;
        // A walk (each index past the last) is served from the rows read at
        // its start while nothing changed them; a new walk first looks
        // whether any process committed since.
        const bool walking = rowsValid_ && index > lastIndex_;
        uint64_t stamp = 0;
        DWORD err = ERROR_SUCCESS;
        if (!stores::ReadStamp(walk_, !walking, &stamp, &err)) return Forget(err);
        // The rows are read again when none are held or the stamp has moved. The read also sets
        // rowsStamp_, so a later call whose stamp matches reuses the rows.
        if (!rowsValid_ || stamp != rowsStamp_) {
            if (!stores::ReadAllImagesInOidOrder(walk_, &rows_, &rowsStamp_, &err)) return Forget(err);
            rowsValid_ = true;
        }
        // Calls for 1, 2, 3 keep inOrder_ true, while 1 then 3, or starting at 2, make it false.
        // lastIndex_ is updated even for an index past the end, so that index also counts as a
        // step of the walk.
        inOrder_ = index == 1 || (inOrder_ && index == lastIndex_ + 1);
        lastIndex_ = index;
        // Past the end, the loaded rows are kept, and only E_INVALIDARG is returned.
        if (size_t(index) > rows_.size()) return E_INVALIDARG;  // none past the end
        const stores::StoredImage& row = rows_[size_t(index) - 1];
        std::optional<stores::Record> record = stores::Decode(row.bytes.data(), row.bytes.size());
        // A row that does not decode fails with ERROR_INVALID_DATA, but unlike a failed read it
        // leaves the rows held.
        if (!record) return FromLastError(ERROR_INVALID_DATA);
        // A fresh ItemData is built on every call, so two calls for the same index give two
        // separate objects.
        ItemData data(session_, kind_);
        data.Load(row.oid, std::move(*record));
        *out = MakeItem(std::move(data));
        // A walk from the first row to the last is done with the rows: they
        // go now, and what the caller builds from the items takes their
        // memory rather than fresh pages (a later walk reads the rows again).
        if (inOrder_ && size_t(index) == rows_.size()) DropRows();
        return S_OK;
    }

    HRESULT Find(BSTR restriction, IDispatch** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = nullptr;
        CEOID oid = 0;
        // A null restriction, or any text but the oid form, gives E_INVALIDARG.
        if (!restriction || !ParseOidRestriction(std::u16string_view(restriction, SysStringLen(restriction)), &oid))
            return E_INVALIDARG;
        HRESULT hr = Load(oid, out);
        // No such oid becomes S_OK with *out left null, as IPOutlookItemCollection promises.
        return hr == S_FALSE ? S_OK : hr;
    }

private:
    // The item of that oid in this folder's database; S_FALSE when there is none.
    HRESULT Load(CEOID oid, IDispatch** out) {
        // Reads the one record straight through the walk handle, not through rows_.
        // ERROR_INVALID_PARAMETER from ReadRecord is taken to mean that no record has this oid.
        stores::Record rec;
        DWORD err = ERROR_SUCCESS;
        if (!stores::ReadRecord(walk_, oid, &rec, &err))
            return err == ERROR_INVALID_PARAMETER ? S_FALSE : FromLastError(err);
        ItemData data(session_, kind_);
        data.Load(oid, std::move(rec));
        *out = MakeItem(std::move(data));
        return S_OK;
    }

    std::shared_ptr<Session> session_;
    Kind kind_;
    // A failed read leaves no rows to trust.
    HRESULT Forget(DWORD err) {
        // Called only for failed stamp or row reads, so the next Item reads everything again.
        DropRows();
        return FromLastError(err);
    }
    void DropRows() {
        rowsValid_ = false;
        rows_.clear();
    }

    HANDLE walk_;
    // The database's records as of rowsStamp_ (as images: a walk decodes
    // each as it comes to it), and where the walk stands.
    std::vector<stores::StoredImage> rows_;
    bool rowsValid_ = false;
    uint64_t rowsStamp_ = 0;
    int lastIndex_ = 0;
    bool inOrder_ = false;  // the walk came to lastIndex_ from the first row, one by one
};

class Folder final : public Unknown<IFolder, IID_IFolder> {
public:
    // folder_ is the olFolder number as given. Only olFolderInfrared changes behaviour here, and
    // the other three are mapped by KindOf.
    Folder(std::shared_ptr<Session> session, int folder) : session_(std::move(session)), folder_(folder) {}

    HRESULT get_Items(IPOutlookItemCollection** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = nullptr;
        // The infrared folder has no item collection.
        if (folder_ == olFolderInfrared) return E_FAIL;
        const Kind kind = KindOf(folder_);
        HRESULT hr = E_FAIL;
        // Every call opens a new walk, whose handle passes to the new Collection.
        HANDLE walk = session_->OpenWalk(kind, &hr);
        if (!walk) return hr;
        *out = new Collection(session_, kind, walk);
        return S_OK;
    }
    HRESULT AddItemToInfraredFolder(int folder, IDispatch* item) override {
        POOM_ENTER();
        // The folder argument is not used, and only the infrared folder's object takes items. The
        // item is converted when it is added, outside the lock, so edits made before
        // SendToInfrared do not go out.
        if (folder_ != olFolderInfrared || !item) return E_INVALIDARG;
        (void)folder;
        BeamObject object;
        long oid = 0;
        if (HRESULT hr = BeamObjectOf(item, &object, &oid); FAILED(hr)) return hr;
        std::lock_guard lock(InfraredLock());
        // The oid is logged and the object queued under one lock, so TakeInfraredLog and the
        // pending list agree.
        InfraredLog().push_back(CEOID(oid));
        TheBeam().pending.push_back(std::move(object));
        return S_OK;
    }
    // Sends what the folder was given, and forgets it either way (a failed
    // send is tried again by adding the items again).
    HRESULT SendToInfrared() override {
        // The queue is swapped out under the lock, and the sender runs without it. With no sender
        // set, the queue is still emptied before the failure. An empty queue gives S_FALSE and
        // calls no sender.
        POOM_ENTER();
        if (folder_ != olFolderInfrared) return E_INVALIDARG;
        std::vector<BeamObject> objects;
        BeamSender sender = nullptr;
        {
            std::lock_guard lock(InfraredLock());
            objects.swap(TheBeam().pending);
            sender = TheBeam().sender;
        }
        if (objects.empty()) return S_FALSE;
        if (!sender) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
        return sender(objects);
    }

    static Kind KindOf(int folder) {
        // Any number other than contacts or calendar maps to Task. GetDefaultFolder only lets
        // through the three PIM folders and infrared, and get_Items returns early for infrared.
        return folder == olFolderContacts ? Kind::Contact : folder == olFolderCalendar ? Kind::Appointment : Kind::Task;
    }

private:
    std::shared_ptr<Session> session_;
    int folder_;
};

class App final : public Unknown<IPOutlookApp, IID_IPOutlookApp> {
public:
    HRESULT Logon(HWND hwnd) override {
        // Each Logon makes a new session. Folders and items taken earlier keep the one they were
        // made with.
        POOM_ENTER();
        session_ = std::make_shared<Session>();
        session_->window = hwnd;
        session_->loggedOn = true;
        return S_OK;
    }
    HRESULT Logoff() override {
        POOM_ENTER();
        // Without a logon, Logoff fails. loggedOn is cleared on the shared session object, so
        // objects still holding that session see it as logged off.
        if (!session_) return E_FAIL;
        session_->loggedOn = false;
        session_.reset();  // the databases close when the last item goes
        return S_OK;
    }
    HRESULT GetDefaultFolder(int folder, IFolder** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!session_) return E_FAIL;
        // Only the three PIM folders and the infrared folder are accepted.
        if (folder != olFolderCalendar && folder != olFolderContacts && folder != olFolderTasks &&
            folder != olFolderInfrared)
            return E_INVALIDARG;
        if (folder != olFolderInfrared) {
            // The folder's database exists from here on (a window may watch it).
            HRESULT hr = E_FAIL;
            // A failure to open or make the database is returned as is, and no folder is made.
            if (!session_->Database(Folder::KindOf(folder), &hr)) return hr;
        }
        *out = new Folder(session_, folder);
        return S_OK;
    }
    HRESULT CreateItem(int type, IDispatch** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!session_) return E_FAIL;
        Kind kind;
        switch (type) {
            case olTaskItem: kind = Kind::Task; break;
            case olContactItem: kind = Kind::Contact; break;
            case olAppointmentItem: kind = Kind::Appointment; break;
            default: return E_INVALIDARG;
        }
        *out = MakeItem(ItemData(session_, kind));
        return S_OK;
    }
    HRESULT ReceiveFromInfrared() override {
        POOM_ENTER();
        if (!session_) return E_FAIL;
        pimfiles::ImportReport total;
        // The report is stored whatever the result, even a declined receive, and it replaces the
        // previous one.
        const HRESULT hr = ReceiveInbox(BeamInbox(), &total);
        std::lock_guard lock(InfraredLock());
        TheBeam().received = total;
        return hr;
    }
    HRESULT SysFreeString(BSTR s) override {
        POOM_ENTER();
        ::SysFreeString(s);
        return S_OK;
    }
    HRESULT VariantTimeToSystemTime(DATE date, SYSTEMTIME* st) override {
        POOM_ENTER();
        if (!st) return E_POINTER;
        // A date that cannot be converted gives E_INVALIDARG, and st is left as the library leaves
        // it.
        return ::VariantTimeToSystemTime(date, st) ? S_OK : E_INVALIDARG;
    }
    HRESULT SystemTimeToVariantTime(SYSTEMTIME* st, DATE* date) override {
        POOM_ENTER();
        if (!st || !date) return E_POINTER;
        return ::SystemTimeToVariantTime(st, date) ? S_OK : E_INVALIDARG;
    }

private:
    // Adds the beamed files' items; moves each file read into "Received".
    // Past kAskAbove items in all, the program's confirm hook is asked first.
    HRESULT ReceiveInbox(const std::u16string& inbox, pimfiles::ImportReport* total) {
        // Only plain files whose names KindOfName recognises are taken, in sorted name order. A
        // missing inbox gives an empty list, and then S_OK with zero totals and no Received folder
        // made.
        std::vector<std::u16string> names;
        WIN32_FIND_DATAW found{};
        const std::u16string pattern = inbox + u"\\*";
        HANDLE find = FindFirstFileW(pattern.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    pimfiles::KindOfName(found.cFileName) != pimfiles::FileKind::Unknown)
                    names.emplace_back(found.cFileName);
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        std::sort(names.begin(), names.end());
        auto within = [](const std::u16string& folder, const std::u16string& leaf) {
            std::u16string path = folder;
            path += u'\\';
            path += leaf;
            return path;
        };
        // Each file read once, its items counted before any is taken.
        struct Waiting {
            std::u16string name;
            std::string text;
            DWORD readError = ERROR_SUCCESS;
        };
        std::vector<Waiting> waiting;
        // The total over all readable files, taken before anything is imported. A file that fails
        // to read counts 0 items but still gets a report and is moved.
        size_t items = 0;
        for (const std::u16string& name : names) {
            Waiting w{name, {}, ERROR_SUCCESS};
            w.readError = pimfiles::ReadDeviceFile(within(inbox, name), &w.text);
            if (w.readError == ERROR_SUCCESS) items += pimfiles::CountItems(pimfiles::KindOfName(name), w.text);
            waiting.push_back(std::move(w));
        }
        const ReceiveHooks hooks = Hooks();
        // The question is asked only above kAskAbove items and only when a confirm hook is set.
        // With no hook, the receive goes ahead.
        if (items > kAskAbove && hooks.confirm && !hooks.confirm(items)) {
            total->error = "declined";
            return S_FALSE;  // every file stays in the inbox
        }
        const std::u16string done = inbox + u"\\Received";
        // The folder may already exist, and the result is not checked.
        if (!names.empty()) CreateDirectoryW(done.c_str(), nullptr);
        std::vector<pimfiles::FileReport> files;
        // This is the count of items in the files already imported, so progress runs across files.
        // For files of 3 and 5 items, the second file's tick with taken=2 reports 5 of 8.
        size_t before = 0;
        for (Waiting& w : waiting) {
            pimfiles::ImportReport one;
            const std::u16string path = within(inbox, w.name);
            bool ok = false;
            if (w.readError != ERROR_SUCCESS) {
                one.error = w.readError == ERROR_FILE_TOO_LARGE ? "the file is too large" : "the file cannot be read";
            } else {
                pimfiles::Progress tick;
                if (hooks.progress) tick = [&](size_t taken) { hooks.progress(before + taken, items); };
                ok = SUCCEEDED(pimfiles::ImportText(this, pimfiles::KindOfName(w.name), w.text, &one, tick));
                // The file's full count is added whether or not its import succeeded, so later
                // files start from the right offset.
                before += pimfiles::CountItems(pimfiles::KindOfName(w.name), w.text);
                // Frees this file's text before the next import.
                w.text = std::string();
            }
            total->contacts += one.contacts;
            total->tasks += one.tasks;
            total->appointments += one.appointments;
            total->updated += one.updated;
            total->skipped += one.skipped;
            total->textsNotKept += one.textsNotKept;
            // Skipped names are merged across files, each listed once.
            for (const std::string& n : one.skippedNames)
                if (std::find(total->skippedNames.begin(), total->skippedNames.end(), n) == total->skippedNames.end())
                    total->skippedNames.push_back(n);
            files.push_back({w.name, one});
            // Kept, out of the way of the next receive.
            const std::u16string kept = ok ? w.name : w.name + u".refused";
            std::u16string target = within(done, kept);
            // If the target exists, prefixes "(2) ", then "(3) " and so on up to "(999) " are
            // tried. The move's result is not checked.
            for (int n = 2; GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n)
                target = within(done, FormatW(u"(%d) ", n) + kept);
            MoveFileW(path.c_str(), target.c_str());
        }
        // A last call reports the whole count as done, even when files failed.
        if (hooks.progress) hooks.progress(items, items);
        std::lock_guard lock(InfraredLock());
        // Replaces the per-file reports of any earlier receive that were never taken.
        TheBeam().files = std::move(files);
        return S_OK;
    }

    std::shared_ptr<Session> session_;
};

}  // namespace

void SetBeamSender(BeamSender sender) {
    // This and the other setters and getters below hold the infrared lock, so a receive or send
    // running on another thread sees each value whole.
    std::lock_guard lock(InfraredLock());
    TheBeam().sender = sender;
}

void SetBeamInbox(std::u16string folder) {
    std::lock_guard lock(InfraredLock());
    TheBeam().inbox = std::move(folder);
}

std::u16string BeamInbox() {
    std::lock_guard lock(InfraredLock());
    return TheBeam().inbox;
}

std::vector<pimfiles::FileReport> TakeReceivedFiles() {
    std::lock_guard lock(InfraredLock());
    // Returns the reports and leaves the list empty, so a second call gets nothing until the next
    // receive.
    return std::exchange(TheBeam().files, {});
}

void SetReceiveHooks(ReceiveHooks hooks) {
    std::lock_guard lock(InfraredLock());
    TheBeam().hooks = std::move(hooks);
}

pimfiles::ImportReport TakeReceived() {
    std::lock_guard lock(InfraredLock());
    return std::exchange(TheBeam().received, {});
}

HRESULT CreateApplication(REFIID riid, void** out) {
    // When fault::Hit reports "poom", this fails before any object is made.
    if (fault::Hit("poom")) return E_FAIL;
    auto* app = new App;
    // The caller's reference is the one QueryInterface gives. Release drops the one taken at
    // creation, so an unsupported riid leaves no object behind.
    HRESULT hr = app->QueryInterface(riid, out);
    app->Release();
    return hr;
}

std::vector<CEOID> TakeInfraredLog() {
    std::lock_guard lock(InfraredLock());
    std::vector<CEOID> out;
    // The swap returns the log and leaves it empty.
    out.swap(InfraredLog());
    return out;
}

}  // namespace poom
