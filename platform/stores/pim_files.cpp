/*
 * Imports vCard and iCalendar/vCalendar text into the contacts, tasks and calendar folders,
 * exports those folders back to text, and turns the outcome into report text in English or
 * Russian. ImportFile reads the device file, and ImportText drives an Import in steps of about 50
 * ms, reporting progress between them. Each Step hands items to the Taker of their kind, which
 * updates the item holding the same uid or creates a new one. Finish merges the counts and commits
 * the single ObjectStoreBatch opened at the first Step. RunFileCommand runs these for a command
 * line, and DescribeImport and DescribeFiles word the reports.
 */
#include "platform/stores/pim_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <type_traits>

#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/registry.h"
#include "platform/stores/batch.h"
#include "platform/stores/content_lines.h"
#include "platform/stores/kept_text.h"

namespace pimfiles {
namespace {

// Owns one COM reference, stored in p through an out-parameter, and calls Release when the holder
// goes out of scope, so every early return below drops what it took.
template <class T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

// Gets the default folder of the kind, then its item collection into the caller's holder. The
// folder's own reference is released on return; the collection's reference lives in items.
HRESULT Folder(IPOutlookApp* app, int folder, Released<IPOutlookItemCollection>* items) {
    Released<IFolder> f;
    HRESULT hr = app->GetDefaultFolder(folder, &f.p);
    if (FAILED(hr)) return hr;
    return f.p->get_Items(&items->p);
}

// Calls `take` with each item of the folder (all, or those of `only`).
template <class I, class F>
HRESULT EachItem(IPOutlookApp* app, int folder, REFIID iid, const std::vector<CEOID>* only, F take) {
    Released<IPOutlookItemCollection> items;
    HRESULT hr = Folder(app, folder, &items);
    if (FAILED(hr)) return hr;
    // Takes the dispatch reference: queries it for I, releases the dispatch either way, and calls
    // take only when the query succeeded. The queried item is released once take returns.
    auto visit = [&](IDispatch* d) -> HRESULT {
        Released<I> item;
        HRESULT h = d->QueryInterface(iid, reinterpret_cast<void**>(&item.p));
        d->Release();
        return FAILED(h) ? h : take(item.p);
    };
    // Each oid is looked up with a restriction such as "[Oid] = 42". An oid that finds nothing (d
    // null) is passed over, and the first failure ends the walk.
    if (only) {
        for (CEOID oid : *only) {
            const std::u16string find = u"[Oid] = " + Utf8ToUtf16(std::to_string(oid));
            BSTR restriction = SysAllocStringLen(find.data(), UINT(find.size()));
            IDispatch* d = nullptr;
            hr = items.p->Find(restriction, &d);
            SysFreeString(restriction);
            if (FAILED(hr)) return hr;
            if (d && FAILED(hr = visit(d))) return hr;
        }
        return S_OK;
    }
    // Otherwise every item is visited by position, 1 through count inclusive.
    int count = 0;
    if (FAILED(hr = items.p->get_Count(&count))) return hr;
    for (int i = 1; i <= count; ++i) {
        IDispatch* d = nullptr;
        if (FAILED(hr = items.p->Item(i, &d))) return hr;
        if (FAILED(hr = visit(d))) return hr;
    }
    return S_OK;
}

// Fills an item from what a file gave: its values and the text it came as,
// and saves it; *dropped when the text was too large to keep.
template <class I, class V>
HRESULT Fill(I* item, const V& values, std::string_view text, HRESULT (*put)(const V&, I*), bool* dropped) {
    // put writes the values first. The kept text is stored only when it fits in
    // poom::kMaxKeptText, otherwise an empty text is passed. *dropped is set only after the save
    // succeeded.
    HRESULT hr = put(values, item);
    if (SUCCEEDED(hr)) hr = item->PutKeptText(text.size() <= poom::kMaxKeptText ? text : std::string_view());
    if (SUCCEEDED(hr)) hr = item->Save();
    if (SUCCEEDED(hr)) *dropped = item->KeptTextDropped() || text.size() > poom::kMaxKeptText;
    return hr;
}

// A new item of the kind, filled and saved.
template <class I, class V>
HRESULT AddItem(IPOutlookApp* app, int type, REFIID iid, const V& values, std::string_view text,
                HRESULT (*put)(const V&, I*), bool* dropped) {
    IDispatch* d = nullptr;
    HRESULT hr = app->CreateItem(type, &d);
    if (FAILED(hr)) return hr;
    Released<I> item;
    hr = d->QueryInterface(iid, reinterpret_cast<void**>(&item.p));
    d->Release();
    if (FAILED(hr)) return hr;
    return Fill(item.p, values, text, put, dropped);
}

// The caller frees the returned string with SysFreeString.
BSTR OidRestriction(CEOID oid) {
    const std::u16string find = u"[Oid] = " + Utf8ToUtf16(std::to_string(oid));
    return SysAllocStringLen(find.data(), UINT(find.size()));
}

// Takes the items of a file of one kind into its folder: a new item each, or
// the item holding the same uid updated. `byUid` is the folder's items by
// uid, read at the first item that has one.
template <class I, class V>
class Taker {
public:
    // app is not owned: no reference is added or released here.
    Taker(IPOutlookApp* app, int type, int folder, REFIID iid, HRESULT (*put)(const V&, I*))
        : app_(app), type_(type), folder_(folder), iid_(iid), put_(put) {}

    // `text` is the item's own text in the file; *dropped says it was too
    // large to keep with the item.
    // An instance of a recurring item (`instance`) whose item the store
    // holds joins that item's text and changes none of its fields
    // (*joined); one whose item is not there is an item of its own.
    HRESULT Take(const V& values, std::string_view text, bool instance, bool* updated, bool* dropped, bool* joined) {
        *updated = false;
        *dropped = false;
        *joined = false;
        // An item without a uid always becomes a new item. It needs no index and is not recorded,
        // and its instance flag is not looked at.
        if (values.uid.empty()) return AddItem<I>(app_, type_, iid_, values, text, put_, dropped);
        // The folder is indexed once, at the first item that has a uid.
        HRESULT hr = Index();
        if (FAILED(hr)) return hr;
        // The index holds an oid, so the item is fetched again by that oid. If Find returns
        // nothing, the code falls through and creates a new item, which then replaces the entry in
        // byUid_.
        if (auto found = byUid_.find(values.uid); found != byUid_.end()) {
            Released<IPOutlookItemCollection> items;
            if (FAILED(hr = Folder(app_, folder_, &items))) return hr;
            BSTR restriction = OidRestriction(found->second);
            IDispatch* d = nullptr;
            hr = items.p->Find(restriction, &d);
            SysFreeString(restriction);
            if (FAILED(hr)) return hr;
            if (d) {
                Released<I> item;
                hr = d->QueryInterface(iid_, reinterpret_cast<void**>(&item.p));
                d->Release();
                if (FAILED(hr)) return hr;
                // An instance whose series is stored never has its fields written. Only its text
                // is merged into the series' kept text.
                if (instance) {
                    std::string series;
                    if (FAILED(hr = item.p->GetKeptText(&series))) return hr;
                    *joined = true;
                    // *joined is already set, so an empty series text or empty instance text still
                    // counts as joined, with nothing saved.
                    if (series.empty() || text.empty()) return S_OK;  // nothing to join it to: left out, counted
                    const std::string together = kept::JoinCalendars({series, std::string(text)});
                    // A moved or cancelled occurrence of an appointment
                    // becomes its series' exception (*updated).
                    if constexpr (std::is_same_v<I, IAppointment>)
                        if (FAILED(hr = TakeExceptions(item.p, together, updated))) return hr;
                    // The merged text is stored even when TakeExceptions took nothing, so the
                    // occurrence is kept in the text.
                    if (FAILED(hr = item.p->PutKeptText(together))) return hr;
                    return item.p->Save();
                }
                *updated = true;
                // *updated is set before Fill, so it stays set even if the fill or the save then
                // fails.
                return Fill(item.p, values, text, put_, dropped);
            }
        }
        // A uid not in the index, or one whose item is gone, gets a new item.
        IDispatch* d = nullptr;
        if (FAILED(hr = app_->CreateItem(type_, &d))) return hr;
        Released<I> item;
        hr = d->QueryInterface(iid_, reinterpret_cast<void**>(&item.p));
        d->Release();
        if (FAILED(hr) || FAILED(hr = Fill(item.p, values, text, put_, dropped))) return hr;
        long oid = 0;
        item.p->get_Oid(&oid);
        // Recording the new item means a later item of the same file with this uid updates it
        // instead of adding a second one.
        byUid_[values.uid] = CEOID(oid);
        return S_OK;
    }

private:
    // The exceptions the series' text with the instance now gives, over
    // those the item holds, each occurrence once.
    static HRESULT TakeExceptions(IAppointment* item, std::string_view together, bool* taken) {
        // Text that cannot be read, or that holds no appointment, takes nothing and is not an
        // error.
        icalendar::Calendar cal;
        vformat::ReadError error;
        if (!icalendar::Read(together, &cal, &error) || cal.appointments.empty()) return S_OK;
        std::vector<poom::AppointmentException> have;
        HRESULT hr = item->GetExceptions(&have);
        if (FAILED(hr)) return hr;
        // Exceptions are matched by their original start, scaled by 86400 and rounded to a whole
        // number. For example, 0.25 and 0.2500001 both give 21600, so they are the same
        // occurrence.
        for (const poom::AppointmentException& x : cal.appointments.front().exceptions) {
            auto same = std::find_if(have.begin(), have.end(), [&](const poom::AppointmentException& y) {
                return std::llround(y.original * 86400.0) == std::llround(x.original * 86400.0);
            });
            if (same == have.end()) {
                have.push_back(x);
                *taken = true;
            } else if (!(*same == x)) {
                *same = x;
                *taken = true;
            }
        }
        // When nothing is new or changed, the item's exceptions are not written.
        if (!*taken) return S_OK;
        // More than the item holds: the occurrence stays in its text alone.
        if (item->PutExceptions(have) == E_INVALIDARG) *taken = false;
        return S_OK;
    }

    // Builds byUid_ once from every item of the folder; items with no uid or an empty uid are not
    // indexed. For a uid held by several items, emplace keeps the first oid.
    HRESULT Index() {
        if (indexed_) return S_OK;
        // If the walk fails, indexed_ stays false, so the next Take walks the folder again.
        // Entries made before the failure remain.
        HRESULT hr = EachItem<I>(app_, folder_, iid_, nullptr, [&](I* item) {
            BSTR uid = nullptr;
            long oid = 0;
            HRESULT h = item->get_Uid(&uid);
            if (SUCCEEDED(h)) h = item->get_Oid(&oid);
            if (SUCCEEDED(h) && uid && SysStringLen(uid))
                byUid_.emplace(std::u16string(uid, SysStringLen(uid)), CEOID(oid));
            SysFreeString(uid);
            return h;
        });
        indexed_ = SUCCEEDED(hr);
        return hr;
    }

    // Not owned; it must outlive the Taker.
    IPOutlookApp* app_;
    int type_, folder_;
    REFIID iid_;
    HRESULT (*put_)(const V&, I*);
    // Maps uid to oid, and serves the whole import, so items added earlier in the same file are
    // found.
    std::map<std::u16string, CEOID> byUid_;
    bool indexed_ = false;
};

// An item saved before items had uids gets its uid now, saved, so that what
// is exported names the item as every later export will.
template <class I>
HRESULT EnsureUid(I* item) {
    // Reads the uid. A failure, or a uid already present, returns at once. Otherwise the item is
    // saved, which is meant to give it its uid.
    BSTR uid = nullptr;
    HRESULT hr = item->get_Uid(&uid);
    const bool has = uid && SysStringLen(uid) > 0;
    SysFreeString(uid);
    if (FAILED(hr) || has) return hr;
    return item->Save();
}

// Compares without case: "Card.VCF" ends with ".vcf". A name shorter than the tail never matches.
bool EndsWithNoCase(std::u16string_view s, std::u16string_view tail) {
    return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

// Why a file was refused, in the interface's language: the readers say it
// in English ("line 3: a line without a colon"), the device may not.
std::u16string Localized(const std::string& error, bool ru) {
    // Without Russian, the text is only converted. With Russian, each English phrase of the table
    // is replaced wherever it occurs, in table order. The split pair turns "an item whose DUE
    // cannot be read" into "запись, в которой не читается DUE".
    if (!ru) return Utf8ToUtf16(error);
    static constexpr struct {
        const char *english, *russian;
    } kSaid[] = {
        {"line ", "строка "},
        {"a line without a colon", "строка без двоеточия"},
        {"a property name of other characters than letters, digits and \"-\"",
         "в имени свойства есть знаки, кроме букв, цифр и «-»"},
        {"a parameter name of other characters than letters, digits and \"-\"",
         "в имени параметра есть знаки, кроме букв, цифр и «-»"},
        {"a quoted-printable escape that is not two hex digits",
         "код quoted-printable не из двух шестнадцатеричных цифр"},
        {"a text that is not in its charset ", "текст не в своей кодировке "},
        {"a text that is not UTF-8", "текст не в UTF-8"},
        {"a text holding a NUL character", "в тексте есть символ NUL"},
        {"a line outside a card", "строка вне карточки"},
        {"an unknown vCard version", "неизвестная версия vCard"},
        {"a card that is never ended", "карточка без конца"},
        {"no card", "нет ни одной карточки"},
        {"components nested too deep", "слишком глубокая вложенность"},
        {"a component ended that is not open", "закрыт не открытый компонент"},
        {"a line outside the calendar", "строка вне календаря"},
        {"a component that is never ended", "компонент без конца"},
        {"not a calendar", "это не календарь"},
        {"an item whose ", "запись, в которой не читается "},
        {" cannot be read", ""},
        {"a DTSTART that is not a date", "DTSTART — не дата"},
        {"a DUE that is not a date", "DUE — не дата"},
        {"the file is too large", "файл слишком велик"},
        {"the file cannot be read", "файл не читается"},
        {"the store did not take the items", "хранилище не приняло записи"},
        {"not a .vcf, .ics or .vcs file", "это не файл .vcf, .ics или .vcs"},
    };
    // After each replacement the search resumes past the inserted text, so the same phrase cannot
    // match inside it again.
    std::string out = error;
    for (const auto& said : kSaid)
        for (size_t at = out.find(said.english); at != std::string::npos; at = out.find(said.english, at))
            out.replace(at, strlen(said.english), said.russian), at += strlen(said.russian);
    return Utf8ToUtf16(out);
}

}  // namespace

// Only the extension decides the kind, in any case. Both .ics and .vcs are calendars.
FileKind KindOfName(std::u16string_view name) {
    if (EndsWithNoCase(name, u".vcf")) return FileKind::Contacts;
    if (EndsWithNoCase(name, u".ics") || EndsWithNoCase(name, u".vcs")) return FileKind::Calendar;
    return FileKind::Unknown;
}

// The same import with an empty Progress, so no progress is reported.
HRESULT ImportText(IPOutlookApp* app, FileKind kind, std::string_view text, ImportReport* report) {
    return ImportText(app, kind, text, report, Progress());
}

// Estimates the item count, used for total(), without parsing. It counts "END:" lines naming VCARD
// for contacts, and VTODO and VEVENT for calendars.
size_t CountItems(FileKind kind, std::string_view text) {
    size_t n = 0;
    // Only a is uppercased, so b must be given in upper case. "end" read from the text matches
    // "END".
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return (x >= 'a' && x <= 'z' ? char(x - 32) : x) == y;
               });
    };
    auto endOf = [&](std::string_view word) {
        // "END:" then the word at a line's start, any case.
        for (size_t at = text.find(':'); at != std::string_view::npos; at = text.find(':', at + 1)) {
            // The colon must follow "END" placed at the very start of the text (colon at index 3)
            // or just after a '\n'. For example, "...\r\nend:vcard" counts once.
            if (at < 3 || (at > 3 && text[at - 4] != '\n') || !same(text.substr(at - 3, 3), "END")) continue;
            // The word is compared as a prefix of what follows the colon.
            if (same(text.substr(at + 1, word.size()), word)) ++n;
        }
    };
    if (kind == FileKind::Contacts) endOf("VCARD");
    // Both words are counted into the same n, so an event file with 2 VTODO and 3 VEVENT gives 5.
    if (kind == FileKind::Calendar) endOf("VTODO"), endOf("VEVENT");
    return n;
}

// What an import holds between its steps.
struct Import::State {
    // text is a view: the caller's text must stay alive as long as the Import. Each kind has its
    // own Taker, and so its own uid index.
    State(IPOutlookApp* app, FileKind kind, std::string_view text)
        : kind(kind),
          text(text),
          cards(text),
          contacts(app, olContactItem, olFolderContacts, IID_IContact, &pim::PutContact),
          tasks(app, olTaskItem, olFolderTasks, IID_ITask, &pim::PutTask),
          appointments(app, olAppointmentItem, olFolderCalendar, IID_IAppointment, &pim::PutAppointment) {}

    // Counts an item taken.
    // An instance whose series is stored became its exception (updated) or
    // stays in its text; one without its series is an item of its own. But
    // for the first, its RECURRENCE-ID is counted as left out.
    void Count(bool instance, bool updated, bool joined, bool dropped, int* added) {
        // Worked cases follow. A plain item counts as added, or as updated. A joined instance is
        // never added, and counts as updated only when an exception was taken. An instance with no
        // stored series is counted like a plain item.
        if (!(instance && joined)) ++*(updated ? &report.updated : added);
        else if (updated) ++report.updated;
        // Every instance except a joined one that became an exception counts one skipped.
        // "RECURRENCE-ID" is named once, however many there are. For example, an instance with no
        // series counts 1 added and 1 skipped.
        if (instance && !(joined && updated)) {
            ++report.skipped;
            if (std::find(report.skippedNames.begin(), report.skippedNames.end(), "RECURRENCE-ID") ==
                report.skippedNames.end())
                report.skippedNames.push_back("RECURRENCE-ID");
        }
        if (dropped) ++report.textsNotKept;
        // taken counts every item handed to the store successfully, whatever its outcome.
        ++taken;
    }

    // Takes the calendar's next item; false when there is none.
    template <class T, class V>
    bool TakeNext(T& taker, const std::vector<V>& items, const std::vector<std::string>& texts,
                  const std::vector<bool>& instances, size_t* next, int* added) {
        // next is advanced before Take, so a failed item is not tried again. The failure goes into
        // hr, and the caller's loop stops on it.
        if (*next >= items.size()) return false;
        const size_t i = (*next)++;
        bool updated = false, dropped = false, joined = false;
        // texts and instances may be shorter than items. A missing entry means no own text and not
        // an instance.
        const bool instance = i < instances.size() && instances[i];
        const std::string_view own = i < texts.size() ? std::string_view(texts[i]) : std::string_view();
        hr = taker.Take(items[i], own, instance, &updated, &dropped, &joined);
        if (SUCCEEDED(hr)) Count(instance, updated, joined, dropped, added);
        return true;
    }

    FileKind kind;
    std::string_view text;
    ImportReport report;
    // The first failure; once it is set, no further item is taken.
    HRESULT hr = S_OK;
    bool started = false, done = false;
    // total is the CountItems estimate made at construction.
    size_t taken = 0, total = 0;
    // Created at the first Step, and only when the input was accepted.
    std::unique_ptr<stores::ObjectStoreBatch> batch;
    vcard::Cards cards;
    // Reused for each card; Next overwrites it.
    pim::ContactValues contact;
    icalendar::Calendar cal;
    // Cursors into cal.tasks and cal.appointments.
    size_t nextTask = 0, nextAppointment = 0;
    Taker<IContact, pim::ContactValues> contacts;
    Taker<ITask, pim::TaskValues> tasks;
    Taker<IAppointment, pim::AppointmentValues> appointments;
};

Import::Import(IPOutlookApp* app, FileKind kind, std::string_view text) : s_(std::make_unique<State>(app, kind, text)) {
    // The total is estimated before anything is parsed, so progress can be shown from the first
    // step.
    s_->total = CountItems(kind, text);
}

Import::~Import() = default;

size_t Import::taken() const { return s_->taken; }
// Never below taken, since the estimate can undercount.
size_t Import::total() const { return std::max(s_->total, s_->taken); }

// Returns true only when time ran out with items left. It returns false once all items are taken
// or a failure occurred, and false on every later call.
bool Import::Step(std::chrono::steady_clock::time_point until) {
    State& s = *s_;
    if (s.done) return false;
    if (!s.started) {
        s.started = true;
        if (s.kind == FileKind::Calendar) {
            // A calendar's items are read whole first: an instance of a
            // recurring item joins its series wherever it stands.
            vformat::ReadError error;
            if (!icalendar::Read(s.text, &s.cal, &error, true)) {
                s.report.error = error.Text();
                s.hr = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
            }
        } else if (s.kind != FileKind::Contacts) {
            s.report.error = "not a .vcf, .ics or .vcs file";
            s.hr = E_INVALIDARG;
        }
        // One batch: every item or none.
        if (SUCCEEDED(s.hr)) s.batch = std::make_unique<stores::ObjectStoreBatch>();
    }
    // The clock is read every few items: an item takes some microseconds.
    for (int n = 0; SUCCEEDED(s.hr); ++n) {
        // The clock is checked at n = 15, 31, and so on. Each call takes at least 15 items, even
        // when until has already passed.
        if (n % 16 == 15 && std::chrono::steady_clock::now() >= until) return true;
        bool more = false;
        if (s.kind == FileKind::Contacts) {
            size_t begin = 0, end = 0;
            // begin and end bound the card's bytes in text, and that slice is kept as the
            // contact's own text.
            more = s.cards.Next(&s.contact, &begin, &end);
            if (more) {
                bool updated = false, dropped = false, joined = false;
                s.hr =
                    s.contacts.Take(s.contact, s.text.substr(begin, end - begin), false, &updated, &dropped, &joined);
                if (SUCCEEDED(s.hr)) s.Count(false, updated, joined, dropped, &s.report.contacts);
            } else if (s.cards.failed()) {
                s.report.error = s.cards.error().Text();
                s.hr = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
            }
        } else {
            // The || short-circuits, so all tasks are taken before the first appointment.
            more =
                s.TakeNext(s.tasks, s.cal.tasks, s.cal.taskTexts, s.cal.taskInstances, &s.nextTask, &s.report.tasks) ||
                s.TakeNext(s.appointments, s.cal.appointments, s.cal.appointmentTexts, s.cal.appointmentInstances,
                           &s.nextAppointment, &s.report.appointments);
        }
        if (!more) break;
    }
    // Reached both when the items ran out and when hr failed, since the loop ends on either.
    s.done = true;
    return false;
}

// Drives any remaining steps with no deadline, so Finish also works when Step was never called.
HRESULT Import::Finish(ImportReport* report) {
    State& s = *s_;
    while (Step(std::chrono::steady_clock::time_point::max())) {}
    HRESULT hr = s.hr;
    if (SUCCEEDED(hr)) {
        if (s.kind == FileKind::Contacts) {
            // For contacts the reader's own counts replace the report's. For calendars they are
            // added to what Count gathered.
            s.report.skipped = s.cards.counts().skipped;
            s.report.skippedNames = s.cards.counts().skippedNames;
            vformat::FirstOfEach(&s.report.skippedNames);
            s.report.recoded = s.cards.counts().recoded > 0;
        } else {
            // Instances joined to their series were counted as left out on the way.
            s.report.skipped += s.cal.skipped;
            // The calendar's skipped names come first, and RECURRENCE-ID from Count is appended
            // only if absent.
            std::vector<std::string> names = s.cal.skippedNames;
            for (const std::string& n : s.report.skippedNames)
                if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
            s.report.skippedNames = std::move(names);
            s.report.recoded = s.cal.recoded;
        }
        // A commit failure turns the whole import into E_FAIL.
        if (!s.batch->Commit()) hr = E_FAIL;
    }
    // Any failure before the commit leaves the batch uncommitted, and it is dropped here.
    s.batch.reset();  // what was not committed is dropped
    // On failure the counts are cleared and only an error text remains. A failure with no error
    // text gets the generic one.
    if (FAILED(hr) && s.report.error.empty()) s.report = ImportReport{.error = "the store did not take the items"};
    else if (FAILED(hr)) s.report = ImportReport{.error = s.report.error};
    *report = std::move(s.report);
    return hr;
}

// Each Step gets a 50 ms deadline, overrun by at most the 15 items taken before the first clock
// check. Progress is reported between steps, and once more only on success.
HRESULT ImportText(IPOutlookApp* app, FileKind kind, std::string_view text, ImportReport* report,
                   const Progress& progress) {
    Import import(app, kind, text);
    using Clock = std::chrono::steady_clock;
    while (import.Step(Clock::now() + std::chrono::milliseconds(50)))
        if (progress) progress(import.taken());
    const HRESULT hr = import.Finish(report);
    if (progress && SUCCEEDED(hr)) progress(import.taken());
    return hr;
}

// A read failure resets the report to the error alone and returns the system error as an HRESULT.
HRESULT ImportFile(IPOutlookApp* app, std::u16string_view path, ImportReport* report) {
    std::string text;
    if (const DWORD err = ReadDeviceFile(path, &text); err != ERROR_SUCCESS) {
        *report = {};
        report->error = err == ERROR_FILE_TOO_LARGE ? "the file is too large" : "the file cannot be read";
        return HRESULT_FROM_WIN32(err);
    }
    // A name with no known extension reaches Step as Unknown and is refused there.
    return ImportText(app, KindOfName(path), text, report);
}

// out and count are reset first. One now is shared, so every card of the export gets the same
// timestamp. A failing item stops the walk, leaving the cards before it in out.
HRESULT ExportContacts(IPOutlookApp* app, const std::vector<CEOID>* only, vcard::Version version, std::string* out,
                       int* count) {
    out->clear();
    *count = 0;
    const time_t now = time(nullptr);
    return EachItem<IContact>(app, olFolderContacts, IID_IContact, only, [&](IContact* c) {
        pim::ContactValues v;
        std::string keptText;
        HRESULT hr = EnsureUid(c);
        if (SUCCEEDED(hr)) hr = pim::GetContact(c, &v);
        if (SUCCEEDED(hr)) hr = c->GetKeptText(&keptText);
        if (FAILED(hr)) return hr;
        *out += kept::Contact(keptText, v, version, now);
        ++*count;
        return S_OK;
    });
}

// appointments chooses which appointments are exported. A null pointer means none, an empty vector
// means all, and any other vector means those oids. Each item becomes its own calendar, and the
// calendars are joined at the end.
HRESULT ExportTasks(IPOutlookApp* app, const std::vector<CEOID>* only, icalendar::Format format, std::string* out,
                    int* count, const std::vector<CEOID>* appointments, ExportCounts* counts) {
    out->clear();
    *count = 0;
    ExportCounts made;
    // across gathers, over every item, the properties the format could not carry.
    kept::LeftOut across;
    // Each item as its own calendar (its kept text, merged), then joined.
    std::vector<std::string> calendars;
    const time_t now = time(nullptr);
    HRESULT hr = EachItem<ITask>(app, olFolderTasks, IID_ITask, only, [&](ITask* t) {
        pim::TaskValues v;
        std::string keptText;
        HRESULT h = EnsureUid(t);
        if (SUCCEEDED(h)) h = pim::GetTask(t, &v);
        if (SUCCEEDED(h)) h = t->GetKeptText(&keptText);
        if (SUCCEEDED(h)) calendars.push_back(kept::Task(keptText, v, format, now, &across));
        if (SUCCEEDED(h)) ++made.tasks;
        return h;
    });
    if (SUCCEEDED(hr) && appointments)
        hr = EachItem<IAppointment>(app, olFolderCalendar, IID_IAppointment,
                                    appointments->empty() ? nullptr : appointments, [&](IAppointment* a) {
                                        pim::AppointmentValues v;
                                        std::string keptText;
                                        HRESULT h = EnsureUid(a);
                                        if (SUCCEEDED(h)) h = pim::GetAppointment(a, &v);
                                        if (SUCCEEDED(h)) h = a->GetKeptText(&keptText);
                                        if (FAILED(h)) return h;
                                        calendars.push_back(kept::Appointment(keptText, v, format, now, &across));
                                        ++made.appointments;
                                        // When the written appointment has no RECURRENCE-ID, its
                                        // exceptions were not written. Each one that is not
                                        // cancelled is counted as left out.
                                        if (calendars.back().find("RECURRENCE-ID") == std::string::npos)
                                            made.leftOut += int(std::count_if(
                                                v.exceptions.begin(), v.exceptions.end(),
                                                [](const poom::AppointmentException& x) { return !x.cancelled; }));
                                        return h;
                                    });
    if (FAILED(hr)) return hr;
    *count = int(calendars.size());
    made.properties = across.count;
    made.propertyNames = std::move(across.names);
    if (counts) *counts = std::move(made);
    // With no items, an empty calendar is still written, so the file is valid.
    if (calendars.empty()) *out = icalendar::Write({}, format, now);
    else *out = kept::JoinCalendars(calendars);
    return S_OK;
}

// A file of 4 GiB or more (high nonzero), or larger than kMaxImportBytes, is refused before any
// read. An empty file gives an empty text without a read.
DWORD ReadDeviceFile(std::u16string_view path, std::string* out) {
    const std::u16string p(path);
    HANDLE f = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD high = 0;
    const DWORD low = GetFileSize(f, &high);
    DWORD err = ERROR_SUCCESS;
    if (high != 0 || low > kMaxImportBytes) {
        err = ERROR_FILE_TOO_LARGE;
    } else {
        out->assign(low, '\0');
        DWORD got = 0;
        // A single ReadFile; the text is cut to the bytes actually read.
        if (low > 0 && !ReadFile(f, out->data(), low, &got, nullptr)) err = GetLastError();
        else out->resize(got);
    }
    CloseHandle(f);
    return err;
}

// Writes to path + ".part" and renames it over the target only after a full write. Until then the
// old target is untouched, and the partial file is deleted on any failure.
DWORD WriteDeviceFile(std::u16string_view path, std::string_view bytes) {
    const std::u16string target(path);
    const std::u16string temp = target + u".part";
    HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD written = 0;
    DWORD err = ERROR_SUCCESS;
    // An empty text skips the write and yields an empty file.
    if (!bytes.empty() &&
        (!WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size()))
        err = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    CloseHandle(f);
    if (err == ERROR_SUCCESS && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        err = GetLastError();
    if (err != ERROR_SUCCESS) DeleteFileW(temp.c_str());
    return err;
}

// Returns nullopt when the line is not a file command, so the caller treats it otherwise. It
// returns 0 on success and 1 on any failure.
std::optional<int> RunFileCommand(std::u16string_view line, FileKind kind) {
    while (!line.empty() && line.front() == u' ') line.remove_prefix(1);
    const bool import = line.starts_with(u"--import "), exportAll = line.starts_with(u"--export ");
    if (!import && !exportAll) return std::nullopt;
    // 9 is the length of both "--import " and "--export ". For example, '  --export "tasks.ics" '
    // gives the path tasks.ics.
    std::u16string path(line.substr(9));
    while (!path.empty() && path.back() == u' ') path.pop_back();
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
    auto say = [](const std::u16string& text) {
        const std::string out = Utf16ToUtf8(text) + "\n";
        fwrite(out.data(), 1, out.size(), stdout);
        fflush(stdout);
    };
    // An import accepts either known kind. An export must name a file of the program's own kind.
    if (path.empty() || (import ? KindOfName(path) == FileKind::Unknown : KindOfName(path) != kind)) {
        say(u"a file of the program's kind is needed: " + path);
        return 1;
    }
    CoInitializeEx(nullptr, 0);
    IPOutlookApp* app = nullptr;
    int code = 1;
    // The store is used only after Logon succeeds, and Logoff comes before the final Release.
    if (SUCCEEDED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                   reinterpret_cast<void**>(&app))) &&
        SUCCEEDED(app->Logon(nullptr))) {
        if (import) {
            ImportReport report;
            code = SUCCEEDED(ImportFile(app, path, &report)) ? 0 : 1;
            say(DescribeImport(report));
        } else {
            std::string text;
            int count = 0;
            // A .vcs name is exported as vCalendar, and anything else as iCalendar.
            const bool vcs = EndsWithNoCase(path, u".vcs");
            // An empty list makes ExportTasks include every appointment.
            const std::vector<CEOID> everyAppointment;
            ExportCounts counts;
            HRESULT hr =
                kind == FileKind::Contacts
                    ? ExportContacts(app, nullptr, vcard::Version::V30, &text, &count)
                    : ExportTasks(app, nullptr, vcs ? icalendar::Format::VCalendar : icalendar::Format::ICalendar,
                                  &text, &count, &everyAppointment, &counts);
            if (SUCCEEDED(hr) && WriteDeviceFile(path, text) == ERROR_SUCCESS) {
                code = 0;
                // What the file's format had no place for is said with the count.
                std::string lost;
                // counts is filled only for calendars, so a contacts export reports no losses.
                if (counts.leftOut) lost += "; moved occurrences left out: " + std::to_string(counts.leftOut);
                if (counts.properties) {
                    lost += "; properties left out: " + std::to_string(counts.properties) + " (";
                    for (size_t i = 0; i < counts.propertyNames.size(); ++i)
                        lost += (i ? ", " : "") + counts.propertyNames[i];
                    lost += ")";
                }
                say(Utf8ToUtf16(std::to_string(count)) + u" written to " + path + Utf8ToUtf16(lost));
            } else {
                say(u"cannot write " + path);
            }
        }
        app->Logoff();
    } else {
        say(u"the store cannot be opened");
    }
    if (app) app->Release();
    CoUninitialize();
    return code;
}

// Totals every file, but writes a line only for the first `most` files. Accepted lines come first
// and refused ones after them.
std::u16string DescribeFiles(const std::vector<FileReport>& files, size_t most) {
    const bool ru = InterfaceIsRussian();
    auto n = [](int v) { return Utf8ToUtf16(std::to_string(v)); };
    if (files.empty()) return ru ? u"Принятых файлов нет." : u"No beamed files were waiting.";
    ImportReport all;
    int refused = 0;
    std::u16string lines, refusals;
    for (size_t i = 0; i < files.size(); ++i) {
        const ImportReport& r = files[i].report;
        refused += !r.error.empty();
        all.contacts += r.contacts;
        all.tasks += r.tasks;
        all.appointments += r.appointments;
        all.updated += r.updated;
        all.skipped += r.skipped;
        all.textsNotKept += r.textsNotKept;
        // skippedNames are merged without repeats, in the order first seen.
        all.recoded = all.recoded || r.recoded;
        for (const std::string& name : r.skippedNames)
            if (std::find(all.skippedNames.begin(), all.skippedNames.end(), name) == all.skippedNames.end())
                all.skippedNames.push_back(name);
        if (i >= most) continue;
        std::u16string line = files[i].name + u": ";
        if (!r.error.empty()) {
            line += (ru ? u"не принят: " : u"refused: ") + Localized(r.error, ru);
        } else {
            const int added = r.contacts + r.tasks + r.appointments;
            // The added count is shown when something was added or nothing was updated. For
            // example, 0 and 0 gives "0 added", while 0 added and 2 updated gives only "2
            // updated".
            if (added || !r.updated) line += ru ? u"добавлено " + n(added) : n(added) + u" added";
            if (r.updated)
                line += (added ? u", " : u"") + (ru ? u"обновлено " + n(r.updated) : n(r.updated) + u" updated");
        }
        // What was refused goes last: the longest lines, and what to act on.
        (r.error.empty() ? lines : refusals) += line + u"\n";
    }
    lines += refusals;
    // For example, 12 files with most 10 end with "…and more files: 2".
    if (files.size() > most)
        lines += (ru ? u"…и ещё файлов: " : u"…and more files: ") + n(int(files.size() - most)) + u"\n";
    std::u16string text = DescribeImport(all);
    if (refused) text += (ru ? u" Не принято файлов: " : u" Files refused: ") + n(refused) + u".";
    return text + u"\n" + lines;
}

bool InterfaceIsRussian() {
    constexpr WORD kLangRussian = 0x19;
    // A nonzero CurLang value in HKCU\MUI wins over the user's default language.
    const DWORD switched = registry::ReadDword(HKEY_CURRENT_USER, u"MUI", u"CurLang").value_or(0);
    const LANGID language = switched ? LANGID(switched) : GetUserDefaultLangID();
    return PRIMARYLANGID(language) == kLangRussian;
}

// A refused file yields only the refusal. Otherwise the text lists the counts that are nonzero,
// then the updates, the left-out properties, recoded text and texts not kept, each only when
// present.
std::u16string DescribeImport(const ImportReport& r) {
    const bool ru = InterfaceIsRussian();
    if (!r.error.empty())
        return (ru ? u"Файл не принят, ничего не добавлено: " : u"The file was refused and nothing was added: ") +
               Localized(r.error, ru);
    auto n = [](int v) { return Utf8ToUtf16(std::to_string(v)); };
    std::u16string text = ru ? u"Добавлено:" : u"Added:";
    const struct {
        int count;
        const char16_t *english, *russian;
    } kinds[] = {{r.contacts, u" contact(s)", u" контактов"},
                 {r.tasks, u" task(s)", u" задач"},
                 {r.appointments, u" appointment(s)", u" встреч"}};
    bool any = false;
    for (const auto& k : kinds) {
        if (!k.count) continue;
        text +=
            (any ? u", " : u" ") + (ru ? std::u16string(k.russian + 1) + u" " + n(k.count) : n(k.count) + k.english);
        any = true;
    }
    if (!any) text += ru ? u" ничего" : u" nothing";
    text += u".";
    if (r.updated) text += (ru ? u" Обновлено: " : u" Updated: ") + n(r.updated) + u".";
    if (r.skipped) {
        std::u16string names;
        // At most six names are listed, and "…" marks that there are more.
        for (size_t i = 0; i < r.skippedNames.size() && i < 6; ++i)
            names += (i ? u", " : u"") + Utf8ToUtf16(r.skippedNames[i]);
        if (r.skippedNames.size() > 6) names += u", …";
        text += (ru ? u"\nНе сохранено свойств: " : u"\nProperties left out: ") + n(r.skipped) + u" (" + names + u").";
    }
    if (r.recoded)
        text += ru ? u"\nТекст не в UTF-8 прочитан в кодировке устройства: проверьте его."
                   : u"\nText not in UTF-8 was read in the device's code page: check it.";
    if (r.textsNotKept)
        text += (ru ? u"\nСлишком велики, чтобы хранить их текст (что не сохранено, не уйдёт дальше): "
                    : u"\nToo large to keep their text (what was left out will not go out again): ") +
                n(r.textsNotKept) + u".";
    return text;
}

}  // namespace pimfiles
