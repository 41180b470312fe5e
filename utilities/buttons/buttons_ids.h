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
