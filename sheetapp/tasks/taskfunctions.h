// The task language's functions that act on the program rather than compute
// a value (function table ids 157-198): they move the selection, write
// cells, sort, show messages and dialogs, play sounds and start programs.
// The engine cannot name them; the App installs their handlers when it is
// made and takes them away when it goes.
#pragma once

void InstallTaskFunctions();
void RemoveTaskFunctions();

// The settings value (a DWORD under the settings key) that, when not 0, lets
// the tasks of opened workbooks start programs and open addresses without
// asking first.
constexpr const char16_t* kTaskLaunchAllowedValue = u"TaskLaunchAllowed";
