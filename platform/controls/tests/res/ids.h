// Ids of the controls tests' resources.
#define IDD_NAV 100
#define IDD_ALL 101
#define IDD_MODELESS 102
#define IDD_CHILDPAGE 103

// Control ids run consecutively from 1001, apart from the dialog ids in the 100 range.
#define IDC_NAME 1001
#define IDC_AGE 1002
#define IDC_WRAP 1003
#define IDC_BOLD 1004
#define IDC_LEFT 1005
#define IDC_CENTER 1006
#define IDC_RIGHT 1007
#define IDC_NOTES 1008
#define IDC_SECRET 1009
#define IDC_UPPER 1010
#define IDC_OWNER 1011
#define IDC_LABEL 1012
#define IDC_PICTURE 1013
#define IDC_LIST 1014
#define IDC_COMBO 1015
#define IDC_DROPLIST 1016
#define IDC_SIMPLE 1017
#define IDC_SCROLL 1018
#define IDC_SPIN 1019
#define IDC_FRAME 1020
#define IDC_READONLY 1021

// The bitmap and icon ids have their own 200 range, so they stay apart from both the dialog and
// the control ids.
#define IDB_DOT 200
#define IDI_APP 201
