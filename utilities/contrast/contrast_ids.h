// Resource ids of Contrast, shared by its code and its resource script.
#pragma once

#define IDD_CONTRAST 102
#define IDD_CONTRAST_ROTATED 103
#define IDB_CONTRAST 129
#define IDI_CONTRAST 130
#define IDC_SLIDER 1000
#define IDC_PROGRESS 1002
