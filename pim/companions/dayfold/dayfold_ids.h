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
