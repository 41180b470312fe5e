// The control classes: the standard BUTTON, STATIC and EDIT, and the common
// toolbar (the command bar's window), command bands and up-down control.
// Linking this library registers them before main runs, as the platform's
// system classes are always there; the functions below register one class
// each and are safe to call again.
#pragma once

namespace controls {

bool RegisterButtonClass();
bool RegisterStaticClass();
bool RegisterEditClass();
bool RegisterToolbarClass();
bool RegisterCommandBandsClass();
bool RegisterUpDownClass();
// Every class of the library.
bool RegisterStandardClasses();

}  // namespace controls
