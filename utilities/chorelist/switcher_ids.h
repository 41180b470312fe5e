// Resource and control ids of Chorelist and jobwatch (each program has its
// own template 101 and icon 107).
#pragma once

#define IDD_SWITCHER 101
#define IDI_SWITCHER 107
#define IDC_TASKS 1000
#define IDC_END 1001
#define IDC_SWITCH 1002

// The message when End has no task chosen, in the interface language.
#define IDS_NO_SELECTION 200
#define IDS_NO_SELECTION_CAPTION 201
