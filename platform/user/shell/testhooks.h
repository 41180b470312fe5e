// Test hooks: calls that would wait for a person or reach outside the program
// (message boxes, file dialogs, program launches, sounds, beeps) are answered
// or recorded here when a test has installed the hooks. Without them every
// hook says "not taken" and the caller does the real thing.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace user::testhooks {

struct Call {
    std::string kind;       // "messagebox", "filedialog", "pagesetup", "print", "launch", "sound", "beep"
    std::u16string text;    // message text, dialog title, program path, sound name
    std::u16string detail;  // caption, initial file name, arguments
    UINT flags = 0;
};

void Install();    // start answering and recording
void Uninstall();  // back to real behaviour (no launch hook), recordings dropped
bool Installed();

// Installing also takes over the kernel's launch hook (process::SetLaunchHook),
// so every CreateProcessW is recorded here ("launch": text the program's
// handheld path, detail its command line) and starts nothing.
//
// Queues the answer of the next call of a kind: an integer (a message box's
// button id, a launch's success 1/0, a dialog's OK 1 / cancel 0) and a text
// (the file dialog's chosen path). Unanswered calls get: message box IDOK (1),
// file, page setup and print dialogs cancel, launch success for an installed
// program (failure for any other, as for real), sound success.
void Answer(const std::string& kind, int value, const std::u16string& text = {});
std::vector<Call> Calls();  // recorded so far, oldest first
// The texts of the calls of one kind ("messagebox": what the boxes said), oldest first.
std::vector<std::u16string> CallTexts(const std::string& kind);
void ClearCalls();

// For the layer's own implementations: true when the hook took the call.
bool MessageBox(const std::u16string& text, const std::u16string& caption, UINT type, int* answer);
bool FileDialog(bool save, const std::u16string& title, const std::u16string& initial, std::u16string* path, bool* ok);
// A dialog answered only with OK (1) or cancel ("pagesetup", "print"); unanswered: cancel.
bool Dialog(const std::string& kind, const std::u16string& title, bool* ok);
bool Sound(const std::u16string& name, UINT flags, bool* ok);
bool Beep(UINT type);

}  // namespace user::testhooks
