/*
 * Keeps a list view's items in one of two shapes: stored Item records in a deque, or, with owner
 * data, only a count and a state per item. Every accessor branches on ownerData_, so Count, Valid,
 * State and Param answer the same way for both. Texts, images and callback-mask state bits that
 * the parent keeps are asked for with LVN_GETDISPINFOW, sent through the owner window each time
 * they are read. A text the parent answers with LVIF_DI_SETITEM is written back into the stored
 * item. Searching and sorting work only on stored items, and return -1 or false under owner data.
 */
#include "platform/controls/listview_store.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/controls/notify.h"

namespace controls::listview {

namespace {
constexpr int kMaxText = 260;  // what a display-information request can hold
}  // namespace

void Items::SetCount(int n) {
    // A negative count becomes 0. resize keeps the states already held and zero-fills the new
    // slots, so growing from 3 to 5 items leaves states 0..2 as they were.
    ownerCount_ = std::max(0, n);
    ownerStates_.resize(size_t(ownerCount_), 0);
}

UINT Items::State(int i) const {
    // An index outside 0..Count()-1 gives 0 and reads neither array.
    if (!Valid(i)) return 0;
    return ownerData_ ? ownerStates_[size_t(i)] : items_[size_t(i)].state;
}

void Items::SetState(int i, UINT state) {
    if (!Valid(i)) return;
    if (ownerData_) ownerStates_[size_t(i)] = state;
    else items_[size_t(i)].state = state;
}

// Expects items_ to be sorted already, in the same direction as `descending`.
int Items::SortedPlace(const std::u16string& text, bool descending) const {
    // Binary search for the end of the run of equals.
    size_t lo = 0, hi = items_.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = CompareNoCase(items_[mid].text, text);
        // Equal texts count as lying before the new one, so the search ends after the last equal.
        // With ascending texts A, B, B, C and "b": mid 2 (B, equal) gives lo 3, then mid 3 (C,
        // greater) gives hi 3, so the result is 3.
        bool before = descending ? c >= 0 : c <= 0;
        if (before) lo = mid + 1;
        else hi = mid;
    }
    return int(lo);
}

void Items::Insert(int at, Item item) {
    // Owner data stores no items, so an insert is ignored. The clamp moves an out-of-range index
    // to the nearer end: -5 becomes 0, and 99 on a 4-item list becomes 4.
    if (ownerData_) return;
    at = std::clamp(at, 0, int(items_.size()));
    items_.insert(items_.begin() + at, std::move(item));
}

void Items::Erase(int i) {
    if (!Valid(i)) return;
    if (ownerData_) {
        // Erasing shifts the later states down one, so they stay aligned with their item indices.
        ownerStates_.erase(ownerStates_.begin() + i);
        --ownerCount_;
    } else {
        items_.erase(items_.begin() + i);
    }
}

void Items::Clear() {
    items_.clear();
    ownerStates_.clear();
    ownerCount_ = 0;
}

int Items::NextWithState(int start, UINT mask) const {
    // Any negative start begins at item 0. A mask of 0 matches every item, because (x & 0) == 0.
    for (int i = std::max(0, start + 1); i < Count(); ++i)
        if ((State(i) & mask) == mask) return i;
    return -1;
}

int Items::CountWithState(UINT mask) const {
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if ((State(i) & mask) == mask) ++n;
    return n;
}

// The first stored item after `start` (round past the last one when `wrap`) that `match` accepts, or -1. A start
// outside the list, which another program may send, searches from the first item.
template <typename Match>
int Items::FindFrom(int start, bool wrap, Match match) const {
    if (ownerData_) return -1;
    int n = Count();
    // Trace with 5 items, start 3 and wrap: it tries 4, 0, 1, 2, 3, so the start item is checked
    // last. Without wrap it stops after 4.
    if (start < -1 || start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
        int i = start + k;
        if (i >= n) {
            if (!wrap) return -1;
            i -= n;
        }
        if (match(items_[size_t(i)])) return i;
    }
    return -1;
}

int Items::FindText(int start, const std::u16string& text, bool exact, bool wrap) const {
    return FindFrom(start, wrap, [&](const Item& item) {
        const std::u16string& t = item.text;
        // In prefix mode an empty `text` matches the first item tried.
        return exact ? EqualNoCase(t, text)
                     : t.size() >= text.size() && EqualNoCase(std::u16string_view(t).substr(0, text.size()), text);
    });
}

int Items::FindParam(int start, LPARAM param, bool wrap) const {
    return FindFrom(start, wrap, [&](const Item& item) { return item.param == param; });
}

void Items::Resort(bool descending) {
    if (ownerData_) return;
    // Swapping into a local deque and reinserting each item through SortedPlace is an insertion
    // sort. Because SortedPlace goes after equals, equal texts keep their former order.
    std::deque<Item> all;
    all.swap(items_);
    for (Item& it : all) items_.insert(items_.begin() + SortedPlace(it.text, descending), std::move(it));
}

bool Items::Sort(PFNLVCOMPARE compare, LPARAM data) {
    if (ownerData_ || !compare) return false;
    // stable_sort keeps the order of items the program's comparison calls equal. A result below
    // zero puts a before b.
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const Item& a, const Item& b) { return compare(a.param, b.param, data) < 0; });
    return true;
}

// ---- What the parent keeps ---------------------------------------------------

std::u16string Items::Text(int i, int sub) {
    if (!Valid(i)) return {};
    if (!ownerData_) {
        const Item& it = items_[size_t(i)];
        // A stored text is returned unless it is marked as a callback. A sub-item past subTexts,
        // or one not marked, gives its stored text or an empty string. Anything else, and every
        // owner-data text, falls through to asking the parent.
        if (sub == 0) {
            if (!it.textCallback) return it.text;
        } else if (size_t(sub) >= it.subTexts.size() || !it.subCallback[size_t(sub)]) {
            return size_t(sub) < it.subTexts.size() ? it.subTexts[size_t(sub)] : std::u16string();
        }
    }
    WCHAR buf[kMaxText] = {};
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = i;
    info.item.iSubItem = sub;
    info.item.pszText = buf;
    info.item.cchTextMax = kMaxText;
    info.item.lParam = Param(i);
    // The handle is copied because the notification may destroy the window. IsWindow on the copy
    // then shows whether the answer can still be used.
    HWND owner = owner_;
    NotifyParentOf(owner, LVN_GETDISPINFOW, &info.hdr);
    // The parent may point pszText at its own buffer. A null pointer or the callback sentinel
    // gives an empty text.
    if (!IsWindow(owner) || !info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACKW) return {};
    std::u16string text;
    // The copy stops at the first zero or after kMaxText characters, whichever comes first.
    for (int k = 0; k < kMaxText && info.item.pszText[k]; ++k) text.push_back(info.item.pszText[k]);
    if (info.item.mask & LVIF_DI_SETITEM) Keep(i, sub, text);
    return text;
}

void Items::Keep(int i, int sub, const std::u16string& text) {
    if (!Valid(i) || ownerData_) return;
    Item& it = items_[size_t(i)];
    if (sub == 0) {
        it.text = text;
        it.textCallback = false;
    } else if (size_t(sub) < it.subTexts.size()) {
        it.subTexts[size_t(sub)] = text;
        it.subCallback[size_t(sub)] = false;
    }
}

int Items::Image(int i) {
    if (!Valid(i)) return -1;
    if (!ownerData_ && items_[size_t(i)].image != I_IMAGECALLBACK) return items_[size_t(i)].image;
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_IMAGE;
    info.item.iItem = i;
    // The -1 preset is what comes back if the parent leaves iImage untouched.
    info.item.iImage = -1;
    info.item.lParam = Param(i);
    NotifyParentOf(owner_, LVN_GETDISPINFOW, &info.hdr);
    return info.item.iImage;
}

UINT Items::ShownState(int i) {
    UINT state = State(i);
    if (callbackMask_ && Valid(i)) {
        NMLVDISPINFOW info{};
        info.item.mask = LVIF_STATE;
        info.item.iItem = i;
        info.item.stateMask = callbackMask_;
        NotifyParentOf(owner_, LVN_GETDISPINFOW, &info.hdr);
        // Only the bits under the callback mask come from the parent; the rest are the stored
        // ones. Stored 0x3, mask 0x2 and parent answer 0 give 0x1.
        state = (state & ~callbackMask_) | (info.item.state & callbackMask_);
    }
    return state;
}

}  // namespace controls::listview
