// Contacts and tasks in and out of the store as files: a .vcf of contacts,
// a .ics (or .vcs) of tasks and appointments. What the programs' menus,
// their command lines and the infrared folder share.
//
// An import is one batch of the store: every item of the file is added as a
// new one, or, when the file is refused or a save fails, none is. An item
// whose uid the store holds already (of the same kind) updates that item
// instead: a file read twice, or a contact beamed back, is still one item. Files are
// the device's (kernel paths), read whole up to kMaxImportBytes.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stores/icalendar.h"
#include "platform/stores/poom.h"
#include "platform/stores/vcard.h"

namespace pimfiles {

constexpr size_t kMaxImportBytes = 64u << 20;

struct ImportReport {
    int contacts = 0, tasks = 0, appointments = 0;  // items added
    int updated = 0;                                // items updated by uid
    int skipped = 0;                                // properties left out
    std::vector<std::string> skippedNames;
    int textsNotKept = 0;  // items whose text was too large to keep with them
    bool recoded = false;  // texts not in UTF-8 were read in the device's code page
    std::string error;     // why the file was refused (nothing was added)
};

// The kind of a file by its name's extension (any case): .vcf contacts,
// .ics or .vcs calendars.
enum class FileKind { Unknown, Contacts, Calendar };
FileKind KindOfName(std::u16string_view name);

// Adds the items of a text (contacts from vCard, tasks and appointments from
// a calendar, told by the kind). S_OK with *report's counts, or a failure
// with report->error and nothing added.
HRESULT ImportText(IPOutlookApp* app, FileKind kind, std::string_view text, ImportReport* report);
// The same, telling `progress` the items taken so far now and then.
using Progress = std::function<void(size_t taken)>;
HRESULT ImportText(IPOutlookApp* app, FileKind kind, std::string_view text, ImportReport* report,
                   const Progress& progress);
// About how many items a text of the kind holds (its cards or its tasks and
// events, counted by their END lines), without reading them.
size_t CountItems(FileKind kind, std::string_view text);

// An import taken a step at a time, so that a program's window can show its
// progress and answer between the steps. The steps are one batch of the
// store: the file's items are kept when it finishes, all or none; an import
// dropped unfinished, or a process that dies meanwhile, keeps none. The
// text must outlive the import. A contacts file is read as it is taken (a
// card at a time); a calendar's items are read whole first.
class Import {
public:
    Import(IPOutlookApp* app, FileKind kind, std::string_view text);
    ~Import();
    Import(const Import&) = delete;
    Import& operator=(const Import&) = delete;
    // Takes items until `until` or the end; true while items remain.
    bool Step(std::chrono::steady_clock::time_point until);
    size_t taken() const;
    size_t total() const;  // about how many, as CountItems says (at least those taken)
    // Takes what remains and keeps it all (S_OK, *report's counts), or
    // nothing (a failure, with report->error).
    HRESULT Finish(ImportReport* report);

private:
    struct State;
    std::unique_ptr<State> s_;
};
HRESULT ImportFile(IPOutlookApp* app, std::u16string_view path, ImportReport* report);

// The contacts (all, or those of `only` in that order) as one vCard text.
HRESULT ExportContacts(IPOutlookApp* app, const std::vector<CEOID>* only, vcard::Version version, std::string* out,
                       int* count);
// The tasks (all, or those of `only`) as one calendar text, and with
// `appointments` the appointments too: all with an empty list, else those
// it names. *count is the items written.
// Every item goes out in the format asked: one that came in as the other
// version's text is written from its fields.
// With `counts`, what was written of each kind, the moved occurrences left
// out (vCalendar 1.0 has no form for one; the cancelled go as EXDATE), and
// the properties of items kept in the other version that their fields do
// not hold, left out.
struct ExportCounts {
    int tasks = 0, appointments = 0;
    int leftOut = 0;
    int properties = 0;
    std::vector<std::string> propertyNames;  // each once
};
HRESULT ExportTasks(IPOutlookApp* app, const std::vector<CEOID>* only, icalendar::Format format, std::string* out,
                    int* count, const std::vector<CEOID>* appointments = nullptr, ExportCounts* counts = nullptr);

// A whole file of the device, refused past kMaxImportBytes; and a file
// written whole through a temporary one renamed into place.
DWORD ReadDeviceFile(std::u16string_view path, std::string* out);
DWORD WriteDeviceFile(std::u16string_view path, std::string_view bytes);

// The command-line forms of the programs, for scripts: "--import PATH" adds
// the file's items, "--export PATH" writes every item of the program's kind
// (`kind`: contacts as vCard 3.0; tasks and appointments as iCalendar, or
// vCalendar 1.0 for a .vcs). PATH is a path of the device. Nothing when the command line is not
// one of them; else the exit code (0 done, 1 refused or failed) after a line
// on standard output saying what was done.
std::optional<int> RunFileCommand(std::u16string_view commandLine, FileKind kind);

// "3 contacts, 2 tasks added; 4 properties left out (PHOTO, X-FOO)", in the
// device's interface language (English or Russian).
std::u16string DescribeImport(const ImportReport& report);
// What a receive did, file by file ("Ann.vcf: 1 contact added"), and in all,
// in the device's interface language; files past `most` are counted only.
struct FileReport {
    std::u16string name;
    ImportReport report;
};
std::u16string DescribeFiles(const std::vector<FileReport>& files, size_t most = 8);

// True when the device's interface language is Russian.
bool InterfaceIsRussian();

}  // namespace pimfiles
