// Script commands, shared by --script runs and the test harness:
//   tap X Y | down X Y | move X Y | up X Y | drag X1 Y1 X2 Y2
//   hold X Y [MS]  (the pen held still MS on the layer clock, default 700:
//                   a tap and hold, which opens context menus and tooltips)
//   key NAME (Ctrl+, Shift+, Alt+ prefixes; App1..App6 are the hardware buttons)
//   key AppN held (a hardware button held a second or more)
//   type TEXT | command ID | wait MS | screenshot FILE.png | quit
//   screen WxH (the screen takes that size, as when the desktop window is
//               resized: the windows hear of it and lay themselves out)
//   stay MS (--script runs only: MS of real time asleep on the queue, serving
//            other processes; a cross-process test's peer stays up until
//            the test closes it. It prints "staying" on standard output
//            when it begins, its windows published: the line to wait for)
// Blank lines and lines starting with # are skipped.
#pragma once
#include <string>

#include "platform/base/types.h"

namespace display {

enum class ScriptResult { Done, Quit, Error, Hold };

// A "hold" line: the pen went down at (x, y); the caller lets `ms` pass on
// the layer clock, handling messages, and then lifts it there.
struct ScriptHold {
    int x = 0;
    int y = 0;
    DWORD ms = 0;
};

// Carries out one line. Input goes into the window manager's queues; the
// caller pumps them. Errors leave a message in *error; a hold fills *hold
// (without one it is an error).
ScriptResult RunScriptLine(const std::string& line, std::string* error, ScriptHold* hold = nullptr);

// "WxH" (as --screen and the screen line take it): a size from 240 x 320
// up, either way round, at most 4096 a side. False for anything else.
bool ParseScreenSize(const std::string& text, int* width, int* height);

// A key by name ("Enter", "F2", "a", "Ctrl+S", "App1"): pressed and released.
bool PressKey(const std::string& name);
// Text as the input panel would give it.
void TypeText(const std::u16string& text);
void Drag(int x1, int y1, int x2, int y2, int steps = 8);
// WM_COMMAND with the id to the active top-level window (else the first one).
bool SendCommand(int id);
// Sends WM_CLOSE to every top-level window of this process.
void CloseTopLevelWindows();

}  // namespace display
