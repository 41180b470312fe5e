// Ids of the common controls tests' resources.
#define IDD_PAGE_VIEW 500
#define IDD_PAGE_GENERAL 501
#define IDD_PAGE_LISTS 502

#define IDC_PAGE_CHECK 5001
#define IDC_PAGE_EDIT 5002
#define IDC_PAGE_LIST 5003
#define IDC_PAGE_DATE 5004
#define IDC_PAGE_SLIDER 5005

#define IDS_SHEET_TITLE 600
