// Ids of the control tour's resources.
#pragma once

// Resource ids of the control tour: dialog pages, their controls, a menu, its commands and a
// bitmap.
#define IDD_CONTROLS 100
#define IDD_PAGE_GENERAL 101
#define IDD_PAGE_VIEW 102
#define IDD_PAGE_DATES 103
#define IDD_TRAY 104

#define IDC_TABS 1000
#define IDC_SLIDER 1001
#define IDC_PROGRESS 1002
#define IDC_DATE 1003
#define IDC_CALENDAR 1004
#define IDC_NAME 1005
#define IDC_CHECK 1006
#define IDC_ZOOM 1007
#define IDC_START 1008
#define IDC_LIST 1009
#define IDC_TAPS 1010

#define IDM_TOUR 200
// The toolbars run prints these values, as "command 300" for this one.
#define IDC_CMD_NEW 300
#define IDC_CMD_OPEN 301
#define IDC_CMD_CARD 302
#define IDC_CMD_ZOOMIN 303
#define IDC_CMD_ZOOMOUT 304
#define IDB_TOUR 210
