// The command line of store-seed.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/base/text.h"
#include "platform/cmdline/cmdline.h"
#include "platform/stores/access.h"
#include "platform/stores/poom.h"
#include "platform/stores/poom_fields.h"
#include "platform/stores/poom_fields.h"
#include "tools/store-seed/seed.h"

namespace seed {
namespace {

using cmdline::Parsed;

// Upper bound shared by every count option, so a typo like --tasks 10000000 is refused rather than
// run; Count rejects anything above it.
constexpr long kMaxGenerated = 1000000;

// The option names listed here are the keys Main later reads through parsed.Value and parsed.Has,
// and the exit codes in the last text are the ones Main returns.
const cmdline::Program kProgram{
    "store-seed",
    "fills a device's task, contact, appointment and message stores, or dumps them",
    "[FIXTURE|-]...",
    {
        {"tasks", "N", "adds N generated tasks"},
        {"contacts", "N", "adds N generated contacts"},
        {"appointments", "N", "adds N generated appointments"},
        {"messages", "N", "adds N generated messages"},
        {"report", nullptr, "saves the tasks one by one, printing each one's object id"},
        {"dump", nullptr, "prints every store's items after filling"},
        {"change-task", "OID", "changes the task's subject to the argument SUBJECT"},
        {"delete-task", "OID", "deletes the task"},
        {"change-contact", "OID", "changes the contact's job title to the argument TITLE"},
        {"change-loop", "OID",
         "changes the task's subject once per line of standard\n"
         "input, printing the time before each write"},
        {"volume", "PATH",
         "writes --records N records into the database volume at\n"
         "PATH (a device path), flushed every --flush-every K"},
        {"records", "N", "how many records --volume writes"},
        {"flush-every", "K", "flushes the volume after every K records"},
    },
    true,
    0,
    -1,
    "Fills the device's stores from fixtures (FIXTURE, or - for standard input:\n"
    "one item a line, \"kind Key=value ...\", as in tools/store-seed/tests) or\n"
    "with generated items, in place of the programs that would fill them on a\n"
    "device. Examples:\n"
    "  store-seed --device DIR fixture.txt --dump\n"
    "  store-seed --device DIR --change-task OID SUBJECT\n"
    "  store-seed --device DIR --volume PATH --records N --flush-every K\n",
    "0 done\n"
    "1 an item could not be saved, or a fixture could not be read\n"
    "2 bad usage or a malformed fixture",
};

// Accepts only a whole decimal string from 0 to kMaxGenerated: "" fails on the empty check, "12x"
// on the leftover character, "-1" on the sign, and an overflowing string gives LONG_MAX, which is
// above the bound.
bool Count(const char* s, long* out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > kMaxGenerated) return false;
    *out = v;
    return true;
}

// Counts dayOfYear days from 2024-01-01 through FILETIME ticks, so month lengths and the leap day
// come out right: day 59 gives "2024-02-29", and with time set "2024-02-29T10:30".
std::string Date(int dayOfYear, bool time) {
    SYSTEMTIME st = timeconv::MakeSystemTime(2024, 1, 1);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    ft = timeconv::FromU64(timeconv::ToU64(ft) + uint64_t(dayOfYear) * timeconv::kTicksPerDay);
    FileTimeToSystemTime(&ft, &st);
    char buf[32];
    std::snprintf(buf, sizeof buf, time ? "%04d-%02d-%02dT10:30" : "%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
    return buf;
}

// A generated set: one line per item, each saved on its own.
std::vector<Line> Generated(const char* kind, long n) {
    // First names cycle by i % 8 for contacts, so eight names repeat across any larger set.
    static const char* first[] = {"Ann", "Abner", "Boris", "Carl", "Dana", "Олег", "Eve", "Frank"};
    std::vector<Line> out;
    for (long i = 0; i < n; ++i) {
        Line l;
        // Numbers start at 1 and stand in for the fixture line number in Apply's "line N:" errors.
        l.number = int(i + 1);
        l.kind = kind;
        const std::string k = std::to_string(i);
        // Any kind other than task, contact or appointment gets message fields, so the caller must
        // pass only the four kinds Main derives from its options.
        if (l.kind == "task") {
            l.fields = {{"Subject", "Task " + k},
                        {"Due", Date(int(i % 365), false)},
                        {"Importance", std::to_string(i % 3)},
                        {"Complete", i % 4 == 0 ? "1" : "0"}};
            // Every third task also gets a category, so a generated set mixes items with and
            // without Categories.
            if (i % 3 == 0) l.fields.push_back({"Categories", "Work"});
        } else if (l.kind == "contact") {
            l.fields = {{"FirstName", first[i % 8]},
                        {"LastName", "Smith" + k},
                        {"Company", "Company " + k},
                        {"WorkTel1", "555-" + k},
                        {"Email1", "p" + k + "@example.org"}};
        } else if (l.kind == "appointment") {
            l.fields = {{"Subject", "Meeting " + k}, {"Start", Date(int(i % 365), true)}};
        } else {
            // Odd i gives folder 253 and even i folder 254, splitting the messages between two
            // folders.
            l.fields = {{"Folder", i % 2 ? "253" : "254"}, {"Subject", "Message " + k}, {"From", "p@example.org"}};
        }
        out.push_back(std::move(l));
    }
    return out;
}

// Saves generated tasks one by one, telling the oid of each save as it returns
// (tests kill the process at any point and check what was reported).
int ReportTasks(const std::vector<Line>& lines) {
    // Passing a callback makes Apply skip its batches, so each save goes through on its own before
    // its oid is printed; lines that yield no oid (messages, records) print nothing.
    std::string error;
    bool ok = Apply(lines, &error, [](long oid) {
        std::printf("saved %ld\n", oid);
        // Flushing after every line lets a reader that kills the process see each oid as soon as
        // its save returned.
        std::fflush(stdout);
    });
    if (!ok) std::fprintf(stderr, "store-seed: %s\n", error.c_str());
    return ok ? 0 : 1;
}

// The tasks database, and a task's oid from the command line; null when
// either is not there.
HANDLE OpenDatabase(const char* oidText, const char16_t* name, CEOID* oid) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(oidText, &end, 10);
    // The oid must be a non-empty decimal string from 1 to 0xFFFFFFFF; zero, trailing characters
    // or a larger value give null before any database is opened.
    if (!*oidText || *end || v == 0 || v > 0xFFFFFFFFul) return nullptr;
    *oid = CEOID(v);
    CEGUID objectStore{};
    CEOID dbOid = 0;
    // A zeroed CEGUID with a zero database oid opens the database by name in the object store.
    HANDLE db = CeOpenDatabaseEx(&objectStore, &dbOid, name, 0, 0, nullptr);
    return db == INVALID_HANDLE_VALUE ? nullptr : db;
}

// Task-only form of OpenDatabase, shared by ChangeTask, ChangeLoop and --delete-task.
HANDLE OpenTasks(const char* oidText, CEOID* oid) { return OpenDatabase(oidText, poom::kTaskDatabase, oid); }

// Changes a task's subject, or a contact's job title (`contact`), as another
// process of the device would.
int ChangeTask(const char* oidText, const char* subject, bool remove, bool contact = false) {
    // The same path serves three commands: remove deletes the record, otherwise one text property
    // is written, the job title for contacts and the subject for tasks.
    CEOID oid = 0;
    HANDLE db = contact ? OpenDatabase(oidText, poom::kContactDatabase, &oid) : OpenTasks(oidText, &oid);
    if (!db) return 1;
    bool ok;
    if (remove) {
        ok = CeDeleteRecord(db, oid);
    } else {
        stores::PropValue v;
        // Only the one property goes into the write, so the record's other properties are left as
        // they were.
        v.id = contact ? PROPID(poom::kContactJobTitle, CEVT_LPWSTR) : PROPID(poom::kSubject, CEVT_LPWSTR);
        v.text = Utf8ToUtf16(subject);
        DWORD err = 0;
        ok = stores::WriteRecord(db, oid, {{v, false}}, false, &err) != 0;
    }
    CloseHandle(db);
    // The printed word mirrors the exit code, 0 for done and 1 for failed.
    std::printf(ok ? "done\n" : "failed\n");
    return ok ? 0 : 1;
}

// For each line of standard input, changes the task's subject and prints the
// monotonic time (ns) taken just before the write: a benchmark measures how
// long the change takes to reach a window of another process.
int ChangeLoop(const char* oidText) {
    CEOID oid = 0;
    HANDLE db = OpenTasks(oidText, &oid);
    if (!db) return 1;
    // "ready" is printed only once the database is open, so a driver can wait for it before
    // sending lines.
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    // The loop ends when standard input closes; each line, whatever its content, triggers one
    // write.
    for (long n = 0; std::getline(std::cin, line); ++n) {
        stores::PropValue v;
        v.id = PROPID(poom::kSubject, CEVT_LPWSTR);
        // The subject changes on every pass ("Change 0", "Change 1", ...), so each write carries a
        // new value.
        v.text = u"Change " + Utf8ToUtf16(std::to_string(n));
        timespec ts{};
        // The timestamp is read before the write, so the printed time marks the start of the
        // change that the reader of the window waits for.
        clock_gettime(CLOCK_MONOTONIC, &ts);
        DWORD err = 0;
        if (!stores::WriteRecord(db, oid, {{v, false}}, false, &err)) return 1;
        // Seconds and nanoseconds are folded into one nanosecond count, e.g. 12 s and 5 ns give
        // 12000000005.
        std::printf("changed %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        std::fflush(stdout);
    }
    CloseHandle(db);
    return 0;
}

// Writes records into a volume, flushing every k, and says so after each
// flush; then waits for standard input to close before unmounting.
int FillVolume(const char* path, long n, long every) {
    CEGUID vol;
    const std::u16string p = Utf8ToUtf16(path);
    // OPEN_ALWAYS mounts the volume at PATH, creating it when it is not there yet.
    if (!CeMountDBVol(&vol, p.c_str(), OPEN_ALWAYS)) return 1;
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    std::u16string_view name = u"Seeded";
    // The name is copied into the zeroed CEDBASEINFO, so it stays terminated.
    std::copy(name.begin(), name.end(), info.szDbaseName);
    CeCreateDatabaseEx(&vol, &info);
    CEOID oid = 0;
    HANDLE db = CeOpenDatabaseEx(&vol, &oid, u"Seeded", 0, 0, nullptr);
    if (db == INVALID_HANDLE_VALUE) return 1;
    // Each record holds a single I4 property with id 1 whose value is its 1-based index.
    for (long i = 1; i <= n; ++i) {
        CEPROPVAL v{};
        v.propid = PROPID(1, CEVT_I4);
        v.val.lVal = int32_t(i);
        if (!CeWriteRecordProps(db, 0, 1, &v)) return 1;
        // With every = 3 and n = 10 the volume is flushed after records 3, 6 and 9, printing
        // "flushed 3", "flushed 6", "flushed 9"; record 10 is not flushed by this loop, and every
        // = 0 means no flush here at all.
        if (every > 0 && i % every == 0) {
            if (!CeFlushDBVol(&vol)) return 1;
            std::printf("flushed %ld\n", i);
            std::fflush(stdout);
        }
    }
    std::printf("written\n");
    std::fflush(stdout);
    // Reading standard input to its end keeps the volume mounted after "written" until the driver
    // closes the pipe, so it can act on the volume meanwhile.
    std::string rest((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    CloseHandle(db);
    return CeUnmountDBVol(&vol) ? 0 : 1;
}

}  // namespace

// Checks run before StartDevice, so bad counts or argument shapes give exit code 2 without
// touching the device; then one mode is chosen, with the change modes returning before any fixture
// is read.
int Main(int argc, char** argv) {
    Parsed parsed;
    // A value here means Parse has already finished the run (help or bad usage), and its code is
    // returned as it is.
    if (std::optional<int> code = cmdline::Parse(kProgram, argc, argv, &parsed)) return *code;
    auto refuse = [](const std::string& what) {
        std::fprintf(stderr, "store-seed: %s\nTry 'store-seed --help' for more information.\n", what.c_str());
        return 2;
    };
    // records stays -1 until --records is given, which is how the --volume branch tells that it
    // was missing; every defaults to 0, meaning no flushes.
    long records = -1, every = 0;
    if (const std::string* n = parsed.Value("records"); n && !Count(n->c_str(), &records))
        return refuse("--records takes a count");
    if (const std::string* n = parsed.Value("flush-every"); n && !Count(n->c_str(), &every))
        return refuse("--flush-every takes a count");
    const std::string* volume = parsed.Value("volume");
    const std::string* change = parsed.Value("change-task");
    // The SUBJECT or TITLE arrives as the single free argument, so exactly one is required; any
    // other count would be read as fixtures.
    if (change && parsed.arguments.size() != 1) return refuse("--change-task takes OID and SUBJECT");
    const std::string* changeContact = parsed.Value("change-contact");
    if (changeContact && parsed.arguments.size() != 1) return refuse("--change-contact takes OID and TITLE");
    std::string error;
    // The device is started only after the options are checked and before any store is opened.
    if (!cmdline::StartDevice(parsed, &error)) {
        std::fprintf(stderr, "store-seed: %s\n", error.c_str());
        return 2;
    }
    if (change) return ChangeTask(change->c_str(), parsed.arguments[0].c_str(), false);
    if (changeContact) return ChangeTask(changeContact->c_str(), parsed.arguments[0].c_str(), false, true);
    if (const std::string* oid = parsed.Value("change-loop")) return ChangeLoop(oid->c_str());
    if (const std::string* oid = parsed.Value("delete-task")) return ChangeTask(oid->c_str(), "", true);

    // Fixtures are read in argument order and then generated items are added, so the fixture lines
    // are saved first.
    std::vector<Line> lines;
    for (const std::string& a : parsed.arguments) {
        std::string text;
        // "-" takes the whole of standard input as one fixture text.
        if (a == "-") {
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        } else {
            std::ifstream in(a, std::ios::binary);
            // An unreadable file stops the run with code 1, while a malformed one gives code 2
            // below, matching the codes in kProgram.
            if (!in) return std::fprintf(stderr, "store-seed: cannot read %s\n", a.c_str()), 1;
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::vector<Line> read;
        if (!ParseFixture(text, &read, &error))
            return std::fprintf(stderr, "store-seed: %s: %s\n", a.c_str(), error.c_str()), 2;
        lines.insert(lines.end(), read.begin(), read.end());
    }
    // Generated sets follow the order in which the options were given, and an option given twice
    // adds two sets.
    for (const Parsed::Given& given : parsed.options) {
        if (given.name != "tasks" && given.name != "contacts" && given.name != "appointments" &&
            given.name != "messages")
            continue;
        long n = 0;
        if (!Count(given.value.c_str(), &n)) return refuse("--" + given.name + " takes a count up to 1000000");
        // The kind is the option name without its trailing "s": "tasks" becomes "task".
        const std::string kind = given.name.substr(0, given.name.size() - 1);
        std::vector<Line> more = Generated(kind.c_str(), n);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    const bool dump = parsed.Has("dump"), report = parsed.Has("report");
    // --volume wins over every other mode, and the fixtures and generated lines read above are
    // then left unsaved.
    if (volume) return records < 0 ? refuse("--volume needs --records") : FillVolume(volume->c_str(), records, every);
    // With --report the lines are saved by ReportTasks, and --dump is not honoured.
    if (report) return ReportTasks(lines);
    // Nothing is opened when there are no lines, so a lone --dump only reads the stores.
    if (!lines.empty() && !Apply(lines, &error)) {
        std::fprintf(stderr, "store-seed: %s\n", error.c_str());
        return 1;
    }
    // The dump is taken after the saves, so it shows the items just added.
    if (dump) std::fputs(Dump().c_str(), stdout);
    return 0;
}

}  // namespace seed
