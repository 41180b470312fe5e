// Ids of the class library sample's resources.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_PROPERTIES 130

#define IDC_NAME 1001
#define IDC_SIZE 1002
#define IDC_OUTLINE 1003
#define IDC_DOTS 1004
#define IDC_SQUARES 1005
#define IDC_COLOUR 1006

#define ID_EDIT_PROPERTIES 32771
#define ID_EDIT_UNDO_TAP 32772
