#include "pim/tasks/list/task_order.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string>

#include "pim/tasks/store/task_settings.h"
#include "platform/base/text.h"

namespace agendo {
namespace {

bool HasCategory(const CTaskRecord& r, std::u16string_view name) {
    if (r.Categories.empty()) return false;
    for (const std::u16string& part : SplitCategories(r.Categories))
        if (part == name) return true;
    return false;
}

// Walking the list, each task that `front` picks moves to the front (so they
// end up in reverse order), each that `back` picks to the end (in order).
template <class Front, class Back>
void MoveToEnds(VisibleList* list, Front front, Back back) {
    VisibleList head, middle, tail;
    for (CTaskCacheItem* item : *list) {
        if (front(item->record)) head.push_back(item);
        else if (back(item->record)) tail.push_back(item);
        else middle.push_back(item);
    }
    std::reverse(head.begin(), head.end());
    list->clear();
    list->insert(list->end(), head.begin(), head.end());
    list->insert(list->end(), middle.begin(), middle.end());
    list->insert(list->end(), tail.begin(), tail.end());
}

// A subject's key: its first characters in the order a Russian reader
// expects, case ignored.
std::u16string SubjectKey(const std::u16string& subject) {
    return SortKeyNoCase(std::u16string_view(subject).substr(0, kSubjectSortChars));
}

// Ascending: the calendar day alone, undated tasks as year 0 so they come
// first. Descending: the full date and time, so undated tasks (year 4501)
// come first again.
uint64_t DayKey(const SYSTEMTIME& d) {
    const uint64_t year = IsShownDate(d) ? d.wYear : 0;
    return (year << 16) | (uint64_t(d.wMonth) << 8) | d.wDay;
}
uint64_t DateTimeKey(const SYSTEMTIME& d) {
    return (uint64_t(d.wYear) << 48) | (uint64_t(d.wMonth) << 40) | (uint64_t(d.wDay) << 32) |
           (uint64_t(d.wHour) << 24) | (uint64_t(d.wMinute) << 16) | (uint64_t(d.wSecond) << 10) | d.wMilliseconds;
}

// Stable: equal keys keep their order either way. The places are sorted,
// not the keys, so a long list moves no text while it sorts.
template <class Key, class MakeKey>
void SortByKey(VisibleList* list, bool ascending, MakeKey makeKey) {
    std::vector<Key> keys;
    keys.reserve(list->size());
    for (const CTaskCacheItem* item : *list) keys.push_back(makeKey(item->record));
    std::vector<uint32_t> places(list->size());
    for (size_t i = 0; i < places.size(); ++i) places[i] = uint32_t(i);
    std::stable_sort(places.begin(), places.end(), [&keys, ascending](uint32_t a, uint32_t b) {
        return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
    });
    const VisibleList before = *list;
    for (size_t i = 0; i < places.size(); ++i) (*list)[i] = before[places[i]];
}

// The visible list points into the cache: no entry is null.
[[maybe_unused]] bool PointsIntoCache(const VisibleList& list) {
    return std::none_of(list.begin(), list.end(), [](const CTaskCacheItem* item) { return item == nullptr; });
}

}  // namespace

void FilterTasks(VisibleList* list, int code, std::u16string_view category) {
    assert(list && PointsIntoCache(*list));
    auto drop = [&](auto pred) { list->erase(std::remove_if(list->begin(), list->end(), pred), list->end()); };
    switch (code) {
        case kFilterOpen: drop([](const CTaskCacheItem* i) { return i->record.Complete != 0; }); break;
        case kFilterDone: drop([](const CTaskCacheItem* i) { return i->record.Complete == 0; }); break;
        case kFilterCategory: drop([&](const CTaskCacheItem* i) { return !HasCategory(i->record, category); }); break;
        default: break;
    }
}

void SortTasks(VisibleList* list, int code, int direction) {
    assert(list && PointsIntoCache(*list));
    [[maybe_unused]] const size_t entries = list->size();
    const bool first = direction != 0;
    auto none = [](const CTaskRecord&) { return false; };
    switch (code) {
        case kSortStatus:
            MoveToEnds(
                list, [first](const CTaskRecord& r) { return (r.Complete != 0) == first; }, none);
            break;
        case kSortPriority: {
            const int32_t toFront = first ? 2 : 0, toBack = first ? 0 : 2;
            MoveToEnds(
                list, [toFront](const CTaskRecord& r) { return r.Importance == toFront; },
                [toBack](const CTaskRecord& r) { return r.Importance == toBack; });
            break;
        }
        case kSortSubject:
            SortByKey<std::u16string>(list, first, [](const CTaskRecord& r) { return SubjectKey(r.Subject); });
            break;
        case kSortStart:
        case kSortDue: {
            auto date = [code](const CTaskRecord& r) { return code == kSortStart ? r.StartDate : r.DueDate; };
            if (first) SortByKey<uint64_t>(list, true, [&](const CTaskRecord& r) { return DayKey(date(r)); });
            else SortByKey<uint64_t>(list, false, [&](const CTaskRecord& r) { return DateTimeKey(date(r)); });
            break;
        }
        default: break;
    }
    assert(list->size() == entries);  // an order moves entries, never drops one
}

}  // namespace agendo
