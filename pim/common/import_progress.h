// Long imports in a program's window: their progress over the foot of the
// program's list, and a file's items taken into the store a step at a time
// from a timer of the frame, so that the window paints and shows the
// progress between the steps instead of freezing until the end.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/classlib/controls.h"
#include "platform/stores/pim_files.h"

namespace pim {

// A line ("Receiving: 601 of 1202") and a bar under it over the foot of the
// list, made at the first news of work large enough to be seen and gone
// with it. The list gives them its foot while they are there; the frame
// lays its list out again once they are gone.
class FootProgress {
public:
    static constexpr size_t kWorthShowing = 500;

    FootProgress() = default;
    FootProgress(const FootProgress&) = delete;
    FootProgress& operator=(const FootProgress&) = delete;
    ~FootProgress();

    // `format` takes the items done and the total ("%d of %d").
    void Show(CWnd* frame, CWnd* list, std::u16string_view format, size_t done, size_t total);
    // Removes them; true when they were shown.
    bool End();
    CProgressCtrl* bar() const { return bar_; }
    // Told each time they are shown (tests look at them then).
    std::function<void()> shown;

private:
    CProgressCtrl* bar_ = nullptr;
    CStatic* text_ = nullptr;
};

// A device file's items imported by the frame's timer, a step of some tens
// of milliseconds a tick, with the progress over the list. A file of fewer
// items than are worth showing is taken at once. Like every import it is
// one batch of the store: all of the file or nothing. The frame takes no
// input while it runs; the items are kept when it ends, or at once when the
// frame closes meanwhile.
class FileImport {
public:
    // The import's report, when it ended (after the progress is gone).
    using Done = std::function<void(const pimfiles::ImportReport&)>;

    FileImport();
    FileImport(const FileImport&) = delete;
    FileImport& operator=(const FileImport&) = delete;
    ~FileImport();

    // Starts on the file at `path` (a device path); a file that cannot be
    // read is told to `done` at once. `format` is the progress line's.
    void Start(CWnd* frame, CWnd* list, IPOutlookApp* app, std::u16string_view path, std::u16string format, Done done);
    bool running() const { return state_ != nullptr; }
    // Takes what remains at once and keeps it; `done` is not told (the
    // frame is going).
    void FinishQuietly();
    FootProgress& progress() { return progress_; }
    // How long a step takes items (a test's 0 takes a few at a time).
    std::chrono::milliseconds stepTime{40};

private:
    struct State;
    static void Tick(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
    void Step();
    // Ends the import: the progress gone, the frame taking input again.
    pimfiles::ImportReport End();

    FootProgress progress_;
    std::unique_ptr<State> state_;
};

}  // namespace pim
