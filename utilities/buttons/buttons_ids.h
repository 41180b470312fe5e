// Resource and control numbers of Buttons.
#pragma once

#define IDD_BUTTONS 102
#define IDC_ACTIONS 1000
#define IDC_PROGRAMS 1001
#define IDC_RESTORE 1002
#define IDC_ASSIGNMENT_TEXT 1003
// The button pictures: 150 to 169; the dialog's own icon is 164.
#define IDI_BUTTON_FIRST 150
#define IDI_BUTTONS 164

// Texts the dialog builds, in the interface language.
#define IDS_BUTTON_COLUMN 200
#define IDS_PROGRAM_COLUMN 201
#define IDS_ASSIGNMENTS_CHANGED 202
// The factory labels shown for actions 1 to 10 (the stored labels stay).
#define IDS_ACTION_FIRST 210
