// Ids of the class library tests' resources.
#define IDR_TEST 128
#define IDR_TOOLBAR 129
#define IDD_NUMBER 200
#define IDD_CHOICES 201
#define IDD_CHILD 300
#define IDC_NUMBER 1013
#define IDC_FIRSTVIEW 1013
#define IDC_COMBO 1008
#define IDC_LIST 1003
#define IDC_CHECK 1020
#define IDC_FIELD1 1030
#define IDC_FIELD2 1031
#define ID_NEW_TASK 32776
#define ID_QUICK_BAR 32771
