// Ids shared by the resource test and its script.
#pragma once

#define IDS_BASE 100
#define IDS_HELLO (IDS_BASE + 1)
#define IDS_ESCAPES 102
#define IDS_RUSSIAN 103
#define IDS_KOREAN 104
#define IDS_LONG 105
#define IDS_EMOJI 106

#define IDR_MAIN 128
#define IDD_OPTIONS 200
#define IDC_NAME 1001
#define IDC_KIND 1002
#define IDC_WRAP 1003

#define ID_FILE_NEW 40001
#define ID_FILE_OPEN 40002
#define ID_EDIT_COPY 40009
#define ID_VIEW_GRID 40100

#define IDB_DOT 300

inline constexpr int kNotARcConstant = 5;  // C++ the script skips
