#include "pim/widgets/pim_build.h"

namespace {

constexpr PimBuildParams kTasks{17, 20, WM_USER + 22, WM_USER + 16, kGridTasksDateId};
constexpr PimBuildParams kContacts{16, 19, WM_USER + 1, WM_USER + 18, kGridContactsDateId};

}  // namespace

const PimBuildParams& ParamsOf(PimBuild build) { return build == PimBuild::Tasks ? kTasks : kContacts; }
