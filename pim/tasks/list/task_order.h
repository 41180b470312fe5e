// Filtering and sorting the frame's visible list of cached tasks. The rows
// are rebuilt from the list afterwards; nothing here touches a window.
#pragma once
#include <string_view>

#include "pim/tasks/store/task_cache.h"

namespace agendo {

// Filter codes (the header bar's and the toolbar's).
constexpr int kFilterAll = 4;
constexpr int kFilterPickCategories = 8;
constexpr int kFilterOpen = 16;
constexpr int kFilterCategory = 256;
constexpr int kFilterDone = 65536;

// Sort codes.
constexpr int kSortStatus = 65538;
constexpr int kSortPriority = 65539;
constexpr int kSortSubject = 65540;
constexpr int kSortStart = 65541;
constexpr int kSortDue = 65542;

// Subjects sort on their first characters only.
constexpr size_t kSubjectSortChars = 59;

// Keeps the tasks a filter code lets through: 16 the open ones, 65536 the
// completed ones, 256 those whose categories hold `category` (exact). Other
// codes keep every task.
void FilterTasks(VisibleList* list, int code, std::u16string_view category);

// Reorders the list; direction 1 is the first choice, 0 the reverse. Codes
// outside kSortStatus..kSortDue leave it as it is.
void SortTasks(VisibleList* list, int code, int direction);

}  // namespace agendo
