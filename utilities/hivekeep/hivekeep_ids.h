// Resource ids of hivekeep, shared by its code and its resource script.
#pragma once

#define IDD_HIVEKEEP 101
#define IDB_HIVE 103
#define IDC_SAVE 1000
#define IDC_RESTORE 1001

// The boxes' texts, in the interface language.
#define IDS_SAVE_CAPTION 200
#define IDS_RESTORE_CAPTION 201
#define IDS_ASK_SAVE 202
#define IDS_SAVED 203
#define IDS_SAVE_FAILED 204
#define IDS_ASK_RESTORE 205
#define IDS_RESTORED 206
#define IDS_RESTORE_FAILED 207
