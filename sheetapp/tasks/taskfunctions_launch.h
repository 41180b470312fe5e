// The task functions that play sounds and start programs and addresses.
#pragma once

struct View;

// The settings value (a DWORD under the settings key) that, when not 0, lets
// the tasks of opened workbooks start programs and open addresses without
// asking first.
constexpr const char16_t* kTaskLaunchAllowedValue = u"TaskLaunchAllowed";

void TaskPlaySound(View& view);
void TaskRunApp(View& view);
void TaskIBrowser(View& view);
