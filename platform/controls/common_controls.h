// The common control classes of this library beyond the standard ones: the
// list view, tab control, track bar, progress bar, tooltips, date-time picker
// and month calendar, and the property sheet's frame. Linking the library
// registers them before main runs (see common_controls.cpp); each function
// registers one class and is safe to call again.
#pragma once

namespace controls {

bool RegisterListViewClass();
bool RegisterTabClass();
bool RegisterTrackbarClass();
bool RegisterProgressClass();
bool RegisterDatePickerClass();
bool RegisterMonthCalClass();
// Every class above.
bool RegisterCommonControlClasses();

}  // namespace controls
