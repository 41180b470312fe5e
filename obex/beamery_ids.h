// Resource and control ids of Beamery (shared by the resource script and the code).
#pragma once

#define IDS_TITLE 1
#define IDS_CLASS 3
#define IDA_MAIN 3
#define IDI_BEAMERY 101
#define IDM_MAIN 102
#define IDD_PANEL 104
#define IDB_PANEL 106
#define IDD_DISCOVERY 110
#define IDD_DISCOVERY_WIDE 111
#define IDD_PANEL_WIDE 112
#define IDB_PANEL_WIDE 121

#define IDC_CANCEL_SEARCH 1002
#define IDM_EXIT 1006
#define IDC_LOG 1007
#define IDC_DEVICES 1010
#define IDC_SEND 1023
#define IDC_DISCONNECT 1024
