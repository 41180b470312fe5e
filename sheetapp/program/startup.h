// The program's start and end: WinMain, the window class, the main window
// and what its creation sets up, and the Close command's exit.
#pragma once
#include <string>

#include "platform/user/user.h"

struct App;

constexpr const char16_t* kMainWindowClass = u"Lumo Application";
constexpr const char16_t* kProgramTitle = u"Lumo";

// The command line as a path: a line that begins with a double quote and is
// shorter than 300 characters loses that quote and a closing one.
std::u16string CommandLinePath(const std::u16string& commandLine);

int WinMain(HINSTANCE instance, HINSTANCE previous, const std::u16string& commandLine, int show);
bool InitInstance(App& app, HINSTANCE instance, HINSTANCE previous, int show);
ATOM RegisterMainWindowClass(App& app, HINSTANCE instance);
bool CreateMainWindow(App& app, HINSTANCE instance, int show);
// The main window's WM_CREATE.
void OnMainWindowCreate(App& app, HWND hwnd);
// The Close command: settings saved, the message loop told to end, the
// workbook destroyed.
void ExitApp(App& app);
