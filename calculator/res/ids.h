// Ids of Numora's resources, controls and commands.
#pragma once

// Resources.
#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 100
#define IDR_MENU_CALCULATOR 172
#define IDR_MENU_ENGINEERING 177
#define IDR_MENU_UNITS 178
#define IDR_MENU_PROGRAMMING 179
#define IDR_MENU_EXCHANGE 180
#define IDR_MENU_NOTATION 181
#define IDR_MENU_GRAPH 205
#define IDB_ARMY_PRESSED 182
#define IDB_ARMY_RELEASED 183
#define IDB_METAL_PRESSED 185
#define IDB_METAL_RELEASED 186
#define IDB_RUBBER_PRESSED 194
#define IDB_RUBBER_RELEASED 195
#define IDB_BW_PRESSED 199
#define IDB_BW_RELEASED 201
#define IDB_ABOUT_CALCULATOR 204
#define IDB_ABOUT_CURVE 211

// The view and its controls.
#define IDC_CALC_VIEW 1200
#define IDC_ENTRY 2000
#define IDC_RESULT 2001
#define IDC_VALUE 2002
#define IDC_AMOUNT 2003
#define IDC_STATUS 2004
#define IDC_HISTORY 2006
#define IDC_FROM 2007
#define IDC_TO 2008
#define IDC_CATEGORY 2009
#define IDC_HEX 2010
#define IDC_DEC 2011
#define IDC_OCT 2012
#define IDC_BIN 2013
#define IDC_X_MAX 1010
#define IDC_X_MIN 1011
#define IDC_Y_MAX 1012
#define IDC_Y_MIN 1013

// Commands.
#define ID_MODE_CALCULATOR 32771
#define ID_MODE_ENGINEERING 32772
#define ID_MODE_UNITS 32773
#define ID_MODE_EXCHANGE 32774
#define ID_MODE_NOTATION 32775
#define ID_MODE_PROGRAMMING 32800
#define ID_MODE_GRAPH 32942
#define ID_FIGURES_1 32777
#define ID_FIGURES_3 32778
#define ID_FIGURES_5 32779
#define ID_FIGURES_7 32780
#define ID_FIGURES_9 32781
#define ID_SUB_SAVE 32782
#define ID_SUB_LOAD 32783
#define ID_SUB_MAKE 32784
#define ID_CURRENCY_CONFIG 32796
#define ID_UNIT_CONFIG 32797
#define ID_CONSTANTS 32798
#define ID_SKIN_ARMY 32910
#define ID_SKIN_METAL 32911
#define ID_SKIN_RUBBER 32914
#define ID_SKIN_BW 32915
#define ID_INPUT_DEGREES 32919
#define ID_INPUT_RADIANS 32920
#define ID_INPUT_GRADS 32921
#define ID_EDIT_UNDO 57643

// Subfunction dialogs.
#define IDD_MAKE_SUBFUNCTION 152
#define IDD_LOAD_SUBFUNCTION 153
#define IDC_SUB_NAME 1000
#define IDC_SUB_COMMENT 1001
#define IDC_SUB_LIST 1002
#define IDC_SUB_DELETE 1004

// The graph window.
#define IDD_GRAPH 206
#define IDC_GRAPH_FIT 1004
#define IDC_GRAPH_LEFT 1005
#define IDC_GRAPH_RIGHT 1006
#define IDC_GRAPH_UP 1007
#define IDC_GRAPH_DOWN 1008
#define IDC_GRAPH_OUT 1009

// The default data files (UTF-8 sources in data/).
#define IDR_DATA_DEFAULT 300
#define IDR_UNITDATA_DEFAULT 301
#define IDR_DATA_RUSSIAN 302
#define IDR_UNITDATA_RUSSIAN 303

// The data editors.
#define IDD_NATION_EDIT 154
#define IDD_CONSTANT_EDIT 155
#define IDD_UNIT_EDIT 156
#define IDC_EDIT_NAME 1000
#define IDC_EDIT_VALUE 1001
#define IDC_EDIT_LIST 1002
#define IDC_EDIT_REFERRED 1003
#define IDC_CONST_OK 1004
#define IDC_EDIT_ADD 1005
#define IDC_EDIT_CHANGE 1006
#define IDC_EDIT_DELETE 1007
#define IDC_NATION_VALUE 1000
#define IDC_NATION_LIST 1003
#define IDC_NATION_ADD 1004
#define IDC_NATION_CHANGE 1005
#define IDC_NATION_DELETE 1006
#define IDC_NATION_NAME 2000
#define IDC_CONST_CATEGORY 2007
#define IDC_UNIT_CATEGORY 2008

// Texts shown in the interface language (res/texts.h): names in lists, the
// messages of the engines, modes and dialogs.
#define IDS_UNIT_CATEGORY_FIRST 500   // 15 unit categories, in kUnitCategoryNames' order
#define IDS_CONST_CATEGORY_FIRST 520  // Physics, Chemistry, Math, Others
#define IDS_TEMPERATURE_FIRST 530     // 5 temperature scales, in kTemperatureScaleNames' order
#define IDS_MESSAGE_FIRST 540         // the messages of the texts.cpp table, in its order
#define IDS_X_RANGE_WRONG 580
#define IDS_Y_RANGE_WRONG 581
#define IDS_FILE_NOT_CHANGED 582
#define IDS_STORED_AT_STO1 583
#define IDS_STORED_AT_STO2 584
#define IDS_HINT_VALUE 585
#define IDS_ANSWER_LABEL 586
