// Resource ids of hivekeep, shared by its code and its resource script.
#pragma once

#define IDD_HIVEKEEP 101
#define IDB_HIVE 103
#define IDC_SAVE 1000
#define IDC_RESTORE 1001
