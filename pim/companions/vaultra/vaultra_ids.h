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
