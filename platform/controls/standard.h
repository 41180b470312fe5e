// The standard control classes: BUTTON, STATIC, EDIT (and, as they come,
// LISTBOX, COMBOBOX, SCROLLBAR). Linking this library registers them before
// main runs, as the platform's system classes are always there; the
// functions below register one class each and are safe to call again.
#pragma once

namespace controls {

bool RegisterButtonClass();
bool RegisterStaticClass();
bool RegisterEditClass();
// Every class of the library.
bool RegisterStandardClasses();

}  // namespace controls
