// Resource and command ids of Dayfold (Exit is the class library's ID_APP_EXIT, 57665).
#pragma once

#define IDR_MAINFRAME 128
#define IDB_COMMANDS 157
#define IDB_HEADER 130
#define IDB_BOXES 171
#define IDB_SPARE 173
#define IDI_INBOX 150
#define IDI_CALENDAR 152
#define IDI_TASKS 153
#define IDI_SMALL 154
#define IDI_OWNER_FIRST 155
#define IDI_OWNER_THIRD 156
#define IDI_OWNER_FOURTH 157
#define IDI_OWNER_SECOND 158
#define IDI_OWNER 172

#define ID_SETTINGS 32792
#define ID_CALENDAR 32794
#define ID_INBOX 32795
#define ID_TASKS 32796
#define ID_CONTACTS 32797
#define ID_NOTES 32798

// Texts the frame builds, in the interface language.
#define IDS_TITLE 400
#define IDS_BOX_OWNER 401
#define IDS_BOX_CALENDAR 402
#define IDS_BOX_INBOX 403
#define IDS_BOX_TASKS 404
#define IDS_OWNER_UNAVAILABLE 405
#define IDS_INPUT_OWNER 406
#define IDS_CALENDAR_COUNTS 407
#define IDS_INBOX_COUNT 408
#define IDS_OUTBOX_COUNT 409
#define IDS_TASKS_COUNT 410
#define IDS_ACTIVE_COUNT 411
