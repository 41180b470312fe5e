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
#define IDC_INBOX_NOTE 1025  // where received files go, under the log

// Texts the code builds, in the interface language (beamery::Text).
#define IDS_ERROR_CAPTION 200
#define IDS_SEND_ENDED 201
#define IDS_ALL_FILES_FILTER 202
#define IDS_UNKNOWN_PORT 203
#define IDS_SENDING 204  // "%1": the percentage
#define IDS_RECEIVED 205
#define IDS_CONNECT_FAILED 206
#define IDS_NO_DEVICE 207
#define IDS_CONNECTED 208
#define IDS_BROKEN 209
#define IDS_RECEPTION_ENDED 210
#define IDS_UNAUTHORIZED 211
#define IDS_NO_OBJECT 212
#define IDS_INBOX_NOTE 213     // "%1": the inbox folder
#define IDS_RECEIVED_INTO 214  // "%1": the inbox folder
