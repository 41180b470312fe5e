/*
 * Holds the constant parameter sets of the two builds and hands out one set by build. Each widget
 * reads its ids, geometry and texts from the set its program names.
 */
#include "pim/widgets/pim_build.h"

namespace {

constexpr char16_t kTasksDuplicate[] = u"Категория с таким именем уже существует \r\n Введите другое имя!";
constexpr char16_t kTasksMissing[] = u"Ошибка! Нет в спис";

// Values follow PickerBuildParams field order. The tasks build carries its own message texts with
// string ids of 0; the contacts build has null texts and uses string ids.
constexpr PickerBuildParams kTasksPicker{
    u", ",           165, 1055,          1053, 1054, 9867, 0x50004009, 225, 0, 187, 186, 1, 1, 23, 34, 51, 0, 17, true,
    kTasksDuplicate, 0,   kTasksMissing, 0,    true, false};
constexpr PickerBuildParams kContactsPicker{u",",  153,     1002,  1000,    1001,  9000,  0x5000400d, 220, 0x20,
                                            161,   162,     0,     1,       21,    45,    65,         45,  20,
                                            false, nullptr, 57345, nullptr, 57348, false, true};

constexpr PimBuildParams kTasks{17, 20, WM_USER + 22, WM_USER + 16, kGridTasksDateId, kTasksPicker};
constexpr PimBuildParams kContacts{16, 19, WM_USER + 1, WM_USER + 18, kGridContactsDateId, kContactsPicker};

}  // namespace

// Any value other than Tasks gets the contacts set.
const PimBuildParams& ParamsOf(PimBuild build) { return build == PimBuild::Tasks ? kTasks : kContacts; }
