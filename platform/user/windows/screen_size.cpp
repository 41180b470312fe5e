#include "platform/user/windows/screen_size.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/kernel/sync.h"
#include "platform/user/remote/remote.h"
#include "platform/user/screen/screen.h"
#include "platform/user/shell/desktop.h"
#include "platform/user/shell/panel.h"
#include "platform/user/windows/place.h"

using namespace user::detail;

namespace {

// One edge of a top-level window mapped from the old screen to the new: an
// edge at one of the old screen's lines (its edge, the work area's bottom,
// the input panel's top) goes to the same line of the new screen.
struct Lines {
    RECT screen;
    RECT work;
    RECT panel;
};

Lines LinesNow() { return Lines{screen::Bounds(), screen::WorkArea(), screen::InputPanel()}; }

bool MapBottom(LONG bottom, const Lines& from, const Lines& to, LONG* out) {
    if (bottom == from.screen.bottom) *out = to.screen.bottom;
    else if (bottom == from.work.bottom) *out = to.work.bottom;
    else if (bottom == from.panel.top) *out = to.panel.top;
    else return false;
    return true;
}

// The class of the dialog manager's windows (user/dialog.h).
constexpr char16_t kDialogClass[] = u"Dialog";

// Where each open dialog stood, across and down, while that side of the
// screen was the handheld's: it goes back there when the screen does.
// Dialogs open on their threads, the screen changes on another: the map is
// only ever touched under its lock.
struct HandheldPlace {
    std::optional<LONG> left, top;
};
struct HandheldPlaceMap {
    std::mutex lock;
    std::map<HWND, HandheldPlace> places;
};
HandheldPlaceMap& HandheldPlaces() {
    static HandheldPlaceMap map;
    return map;
}

// One side of a dialog: centred in the work area [lo, hi) when that side of
// the screen is not the handheld's, else where it stood on the handheld
// (centred when it never did); never before the work area's start.
LONG DialogStart(LONG start, LONG length, LONG fromLo, LONG fromHi, LONG lo, LONG hi, LONG handheld,
                 std::optional<LONG>& kept) {
    if (fromHi - fromLo == hi - lo) return start;
    if (fromHi - fromLo == handheld) kept = start;
    LONG n = (lo + hi - length) / 2;
    if (hi - lo == handheld && kept) n = *kept;
    return std::max(lo, n);
}

RECT RelaidDialog(HWND hwnd, const RECT& r, const Lines& from, const Lines& to) {
    HandheldPlaceMap& map = HandheldPlaces();
    HandheldPlace place;
    {
        std::lock_guard lock(map.lock);
        place = map.places[hwnd];
    }
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    const LONG handheldHeight = screen::kDefaultHeight - user::kTaskbarHeight;
    RECT n;
    n.left = DialogStart(r.left, width, from.work.left, from.work.right, to.work.left, to.work.right,
                         screen::kDefaultWidth, place.left);
    n.top = DialogStart(r.top, height, from.work.top, from.work.bottom, to.work.top, to.work.bottom, handheldHeight,
                        place.top);
    n.right = n.left + width;
    n.bottom = n.top + height;
    {
        std::lock_guard lock(map.lock);
        map.places[hwnd] = place;
    }
    return n;
}

RECT Relaid(const RECT& r, bool dialog, const Lines& from, const Lines& to) {
    RECT n = r;
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    LONG ignored = 0;
    // A dialog keeps its size, a full-screen one too: it was laid out for
    // its size (one that fills the screen again does so on the notice).
    const bool reachesALine = !dialog && MapBottom(r.bottom, from, to, &ignored);
    // Across: a window from the left edge to the right edge that is a frame
    // (from the top down to one of the lines) or a bar along one of them
    // spans the new width; any other (a dialog as wide as the handheld's
    // screen) keeps its width and its offset from the middle.
    if (r.left <= from.screen.left && r.right >= from.screen.right && reachesALine) {
        n.left = r.left;
        n.right = to.screen.right + (r.right - from.screen.right);
    } else {
        n.left = r.left + (to.screen.right - from.screen.right) / 2;
        n.right = n.left + width;
    }
    // Down: a window from the top to one of the lines keeps reaching it;
    // any other keeps its height and its offset from the work area's middle.
    LONG bottom = 0;
    if (reachesALine && r.top <= from.screen.top && MapBottom(r.bottom, from, to, &bottom)) {
        n.bottom = bottom;
    } else if (reachesALine && MapBottom(r.bottom, from, to, &bottom) && height < to.work.bottom) {
        n.bottom = bottom;  // a bar along the bottom stays there
        n.top = bottom - height;
    } else {
        n.top = r.top + (to.work.bottom - from.work.bottom) / 2;
        n.bottom = n.top + height;
    }
    // What fitted the old work area stays inside the new one.
    if (n.right - n.left <= to.work.right && n.right > to.work.right) OffsetRect(&n, to.work.right - n.right, 0);
    if (n.left < 0 && r.left >= 0) OffsetRect(&n, -n.left, 0);
    if (n.bottom - n.top <= to.work.bottom && n.bottom > to.work.bottom && r.bottom <= from.work.bottom)
        OffsetRect(&n, 0, to.work.bottom - n.bottom);
    if (n.top < 0 && r.top >= 0) OffsetRect(&n, 0, -n.top);
    return n;
}

}  // namespace

void user::KeepHandheldPlace(HWND dialog, POINT place) {
    HandheldPlaceMap& map = HandheldPlaces();
    std::lock_guard lock(map.lock);
    map.places[dialog] = HandheldPlace{place.x, place.y};
}

bool user::ChangeScreenSize(int width, int height) {
    const Lines from = LinesNow();
    {
        // Under the tree's lock, as windows of other threads draw into the
        // screen's pixels under it: none draws while they are replaced.
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (!screen::Resize(width, height)) return false;
    }
    const Lines to = LinesNow();
    struct Placed {
        HWND hwnd;
        RECT rect;
        bool dialog;
    };
    std::vector<Placed> tops;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        for (const Window* t : s.tops) tops.push_back(Placed{t->hwnd(), ScreenRectOf(t), t->cls->name == kDialogClass});
    }
    // Bottom to top, so each window's repaint is covered by those above it.
    {
        // Places of dialogs that have closed are forgotten.
        HandheldPlaceMap& map = HandheldPlaces();
        std::lock_guard lock(map.lock);
        auto& places = map.places;
        for (auto it = places.begin(); it != places.end();)
            it = std::any_of(tops.begin(), tops.end(), [&](const Placed& p) { return p.hwnd == it->first && p.dialog; })
                     ? std::next(it)
                     : places.erase(it);
    }
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const RECT n = it->dialog ? RelaidDialog(it->hwnd, it->rect, from, to) : Relaid(it->rect, it->dialog, from, to);
        if (!EqualRect(&n, &it->rect))
            SetWindowPos(it->hwnd, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (const Placed& p : tops) {
        if (!IsWindow(p.hwnd)) continue;
        SendMessageW(p.hwnd, WM_DISPLAYCHANGE, 16, LPARAM(MAKELONG(WORD(to.screen.right), WORD(to.screen.bottom))));
        if (IsWindow(p.hwnd)) SendMessageW(p.hwnd, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
    }
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        ExposeScreenArea(screen::Bounds());
    }
    user::remote::PublishChanged();
    return true;
}
