// Resource and control ids of Vaultra.
#pragma once

#define IDI_VAULTRA 128
#define IDI_VAULTRA_SMALL 129
#define IDB_HEADER 130
#define IDB_TO_STORE 138
#define IDB_TO_CARD 139
#define IDD_BACKUP 102

#define IDC_BACKUP 1002
#define IDC_RESTORE 1003
#define IDC_BACKUP_LIST 1026
#define IDC_RESTORE_LIST 1028
#define IDC_STORAGE 1029

// Texts the code builds, in the interface language (vaultra::Text).
#define IDS_CAPTION 300
#define IDS_DAMAGED 301
#define IDS_WRITE_RECORD_FAIL 302
#define IDS_MAIN_STORE_OPEN_FAIL 303
#define IDS_DB_CREATE_FAIL 304
#define IDS_SOURCE_OPEN_FAIL 305
#define IDS_READ_RECORD_FAIL 306
#define IDS_BACKUP_DB_CREATE_FAIL 307
#define IDS_BACKUP_SEAL_FAIL 308
#define IDS_BACKUP_NOT_FOUND 309
#define IDS_INVALID_BACKUP 310
#define IDS_DB_OPEN_FAIL 311
#define IDS_ITEMS 312
#define IDS_ITEM_COLUMN 313
#define IDS_BACKUP_FROM 314
#define IDS_RESTORE_FROM 315
#define IDS_NO_STORAGE 316
#define IDS_BACKUP_FAILED 317
#define IDS_ASK_RESTORE 318
#define IDS_TASKS_DATABASE 319  // the PIM databases' names as the lists show them
#define IDS_CONTACTS_DATABASE 320
#define IDS_APPOINTMENTS_DATABASE 321
