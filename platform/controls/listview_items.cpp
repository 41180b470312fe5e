#include "platform/controls/listview_items.h"

#include <algorithm>

#include "platform/base/text.h"

namespace controls::listview {

void Items::SetCount(int n) {
    ownerCount_ = std::max(0, n);
    ownerStates_.resize(size_t(ownerCount_), 0);
}

UINT Items::State(int i) const {
    if (!Valid(i)) return 0;
    return ownerData_ ? ownerStates_[size_t(i)] : items_[size_t(i)].state;
}

void Items::SetState(int i, UINT state) {
    if (!Valid(i)) return;
    if (ownerData_) ownerStates_[size_t(i)] = state;
    else items_[size_t(i)].state = state;
}

int Items::SortedPlace(const std::u16string& text, bool descending) const {
    // Binary search for the end of the run of equals.
    size_t lo = 0, hi = items_.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = CompareNoCase(items_[mid].text, text);
        bool before = descending ? c >= 0 : c <= 0;
        if (before) lo = mid + 1;
        else hi = mid;
    }
    return int(lo);
}

void Items::Insert(int at, Item item) {
    if (ownerData_) return;
    at = std::clamp(at, 0, int(items_.size()));
    items_.insert(items_.begin() + at, std::move(item));
}

void Items::Erase(int i) {
    if (!Valid(i)) return;
    if (ownerData_) {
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

int Items::FindText(int start, const std::u16string& text, bool exact, bool wrap) const {
    if (ownerData_) return -1;
    int n = Count();
    int first = start + 1;
    for (int k = 0; k < n; ++k) {
        int i = first + k;
        if (i >= n) {
            if (!wrap) return -1;
            i -= n;
        }
        const std::u16string& t = items_[size_t(i)].text;
        bool match = exact ? EqualNoCase(t, text)
                           : t.size() >= text.size() && EqualNoCase(std::u16string_view(t).substr(0, text.size()), text);
        if (match) return i;
    }
    return -1;
}

int Items::FindParam(int start, LPARAM param, bool wrap) const {
    if (ownerData_) return -1;
    int n = Count();
    for (int k = 0; k < n; ++k) {
        int i = start + 1 + k;
        if (i >= n) {
            if (!wrap) return -1;
            i -= n;
        }
        if (items_[size_t(i)].param == param) return i;
    }
    return -1;
}

bool Items::Sort(PFNLVCOMPARE compare, LPARAM data) {
    if (ownerData_ || !compare) return false;
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const Item& a, const Item& b) { return compare(a.param, b.param, data) < 0; });
    return true;
}

}  // namespace controls::listview
