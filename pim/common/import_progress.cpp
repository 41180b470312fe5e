#include "pim/common/import_progress.h"

#include <chrono>
#include <string>

#include "platform/base/text.h"

namespace pim {

FootProgress::~FootProgress() { End(); }

void FootProgress::Show(CWnd* frame, CWnd* list, std::u16string_view format, size_t done, size_t total) {
    if (total < kWorthShowing || !frame || !list || !list->m_hWnd) return;
    if (!bar_) {
        CRect rect;
        list->GetWindowRect(&rect);
        frame->ScreenToClient(&rect);
        const int line = 20, barHeight = 14, margin = 6;
        const CRect textRect(rect.left + margin, rect.bottom - line - barHeight - 2 * margin, rect.right - margin,
                             rect.bottom - barHeight - 2 * margin);
        const CRect barRect(rect.left + margin, rect.bottom - barHeight - margin, rect.right - margin,
                            rect.bottom - margin);
        text_ = new CStatic;
        text_->Create(u"", WS_CHILD | WS_VISIBLE | SS_CENTER, textRect, frame);
        bar_ = new CProgressCtrl;
        bar_->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, barRect, frame, 0xFFFE);
        bar_->SetRange(0, 100);
        list->MoveWindow(rect.left, rect.top, rect.Width(), textRect.top - margin - rect.top);
    }
    const std::u16string f(format);
    text_->SetWindowText(FormatW(f.c_str(), int(done), int(total)).c_str());
    bar_->SetPos(int(total ? done * 100 / total : 100));
    // The frame paints white over its whole client: the two go over it.
    frame->UpdateWindow();
    for (CWnd* w : {static_cast<CWnd*>(text_), static_cast<CWnd*>(bar_)}) {
        w->Invalidate();
        w->UpdateWindow();
    }
    if (shown) shown();
}

bool FootProgress::End() {
    for (CWnd* w : {static_cast<CWnd*>(bar_), static_cast<CWnd*>(text_)}) {
        if (w && w->m_hWnd) w->DestroyWindow();
        delete w;
    }
    const bool wasShown = bar_ != nullptr;
    bar_ = nullptr;
    text_ = nullptr;
    return wasShown;
}

namespace {

// The frame's timer for the steps.
constexpr UINT_PTR kStepTimer = 0x1F0E;

// The import of a frame's timer (one a process: the frame takes no input
// while it runs).
FileImport* g_running = nullptr;

}  // namespace

struct FileImport::State {
    CWnd* frame = nullptr;
    CWnd* list = nullptr;
    std::u16string format;
    Done done;
    std::string text;  // the file's, which the import reads in place
    std::unique_ptr<pimfiles::Import> import;
    bool wasEnabled = true;
};

FileImport::FileImport() = default;
FileImport::~FileImport() { FinishQuietly(); }

void FileImport::Start(CWnd* frame, CWnd* list, IPOutlookApp* app, std::u16string_view path, std::u16string format,
                       Done done) {
    if (running() || g_running) return;
    auto s = std::make_unique<State>();
    if (const DWORD err = pimfiles::ReadDeviceFile(path, &s->text); err != ERROR_SUCCESS) {
        pimfiles::ImportReport report;
        report.error = err == ERROR_FILE_TOO_LARGE ? "the file is too large" : "the file cannot be read";
        if (done) done(report);
        return;
    }
    s->frame = frame;
    s->list = list;
    s->format = std::move(format);
    s->done = std::move(done);
    s->import = std::make_unique<pimfiles::Import>(app, pimfiles::KindOfName(path), s->text);
    s->wasEnabled = frame->IsWindowEnabled();
    state_ = std::move(s);
    g_running = this;
    // The first step at once, and a small file whole: it is done before
    // the window would have anything to show.
    Step();
    while (running() && state_->import->total() < FootProgress::kWorthShowing) Step();
    if (running()) {
        frame->EnableWindow(FALSE);
        frame->SetTimer(kStepTimer, 1, &FileImport::Tick);
    }
}

void FileImport::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    if (id == kStepTimer && g_running) g_running->Step();
}

void FileImport::Step() {
    if (!state_) return;
    State& s = *state_;
    // Long enough that the import costs little more than it would at once,
    // short enough that the window keeps up between the steps.
    if (s.import->Step(std::chrono::steady_clock::now() + stepTime)) {
        progress_.Show(s.frame, s.list, s.format, s.import->taken(), s.import->total());
        return;
    }
    Done done = std::move(s.done);
    const pimfiles::ImportReport report = End();
    if (done) done(report);
}

pimfiles::ImportReport FileImport::End() {
    State& s = *state_;
    pimfiles::ImportReport report;
    s.import->Finish(&report);
    if (s.frame->m_hWnd) {
        s.frame->KillTimer(kStepTimer);
        if (s.wasEnabled) s.frame->EnableWindow(TRUE);
    }
    progress_.End();
    state_.reset();
    g_running = nullptr;
    return report;
}

void FileImport::FinishQuietly() {
    if (state_) End();
}

}  // namespace pim
