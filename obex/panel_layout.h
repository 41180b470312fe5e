// Placing the panel's controls and the windows for the input panel.
#pragma once
#include "platform/user/user.h"

namespace beamery {

// Records where the panel's template put its controls (once it is made).
void RecordPanelLayout(HWND panel);
// Places the panel's controls for its present size: the picture, the log
// list and its note across the whole width, the buttons centred as on the
// template and above its bottom, the log list between the picture and them.
void FitPanel(HWND panel);
// Makes a top-level window end where the input panel begins (or the work area).
void FitToInputPanel(HWND window);

}  // namespace beamery
