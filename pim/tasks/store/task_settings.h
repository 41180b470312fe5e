// The program's settings under HKEY_LOCAL_MACHINE "Software\Quorvant\ORVO\TASK".
// Texts are stored with type 7 but hold one string: its characters, two bytes
// each, without a terminating zero. The readers never fail: a key that cannot
// be opened gives 0 or an empty text, a missing or wrongly typed value gives
// its default and writes it back.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace agendo {

constexpr char16_t kTaskKey[] = u"Software\\Quorvant\\ORVO\\TASK";
constexpr char16_t kDefaultReminderSound[] = u"\\Windows\\Alarm2.wav";
constexpr char16_t kDefaultCategories[] = u"Деловые, Личные";
constexpr char16_t kCategorySeparator[] = u", ";

// TASK_OPTIONS bits.
constexpr DWORD kOptionReminders = 1;  // reminders for new tasks
constexpr DWORD kOptionDates = 2;      // start and due dates in the list
constexpr DWORD kOptionLargeFont = 4;  // bold text in the list

// TASK_OPTIONS read as up to 4 bytes whatever its type (a shorter value reads
// with zero high bytes); a missing or longer value is rewritten as DWORD 0.
DWORD ReadTaskOptions();
std::u16string ReadReminderSound();
// TASK_ALLCATEGORIES split at ", " (empty parts kept; an empty text gives none).
std::vector<std::u16string> ReadCategoryList();
void WriteReminderSound(std::u16string_view path);
void WriteCategoryList(const std::vector<std::u16string>& names);

std::vector<std::u16string> SplitCategories(std::u16string_view text);
std::u16string JoinCategories(const std::vector<std::u16string>& names);

}  // namespace agendo
