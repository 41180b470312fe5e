// The program's start and end: WinMain, the window class, the main window
// and what its creation sets up, and the Close command's exit.
#pragma once
#include <string>

#include "platform/user/user.h"
#include "sheetapp/printing/print.h"
#include "sheetapp/window/programname.h"

struct App;

// The command line as a path: a line that begins with a double quote and is
// shorter than 300 characters loses that quote and a closing one.
std::u16string CommandLinePath(const std::u16string& commandLine);

// The program's start around a new App: the rooms handed to each other, the
// engine reset and given its host, the task functions and defaults
// installed. StopProgram closes the workbook and takes all of it down again
// before the App goes.
void StartProgram(App& app);
void StopProgram(App& app);
// The program: WinMain's body with the App made for it (main.cpp's one call).
int LumoMain(const std::u16string& commandLine);

int WinMain(App& app, HINSTANCE instance, HINSTANCE previous, const std::u16string& commandLine, int show);
bool InitInstance(App& app, HINSTANCE instance, HINSTANCE previous, int show);
ATOM RegisterMainWindowClass(App& app, HINSTANCE instance);
bool CreateMainWindow(App& app, HINSTANCE instance, int show);
