// Ids of Ovira's resources and commands.
#pragma once

// Resources.
#define IDR_MAINFRAME 128     // template string, icon, accelerators, menu, toolbar of the command bar
#define IDR_GALLERY_MENU 129  // the menu on the command bar
#define IDB_FULLSCREEN_PANEL 132
#define IDR_BOTTOMBAR 136

// Commands of the gallery (the library's own: 57600 new, 57601 open,
// 57603 save, 57616 recent files, 57664 about, 57665 exit).
#define ID_VIEW_THUMBNAILS 32773
#define ID_VIEW_FULLSCREEN 32774
#define ID_OPTIONS 32803
#define ID_ZOOM_IN 32805
#define ID_ZOOM_OUT 32808
#define ID_ROTATE 32809
#define ID_PEN_DRAW 32810
#define ID_PEN_TOOLS 32815
#define ID_PEN_ERASE 32818
#define ID_SHOW_ANNOTATIONS 32819
#define ID_ZOOM_STEP0 32820  // to ID_ZOOM_STEP0 + 4: zoom steps 0 to 4
#define ID_ZOOM_STEP4 32824
#define ID_NOTE_INFO 32826
#define ID_SLIDE_SHOW 32827
#define ID_CENTER 32828
#define ID_FIT 32798
#define ID_NEXT_PICTURE 57680
#define ID_PREV_PICTURE 57681
#define ID_VIEW_TOOLBAR 59392  // the bottom toolbar on or off; also the bars' control id

// Library commands the accelerators name but the gallery does not handle.
#define ID_EDIT_UNDO 57643

// Dialogs and their pictures.
#define IDD_ABOUTBOX 100
#define IDD_PREVIEW 131
#define IDR_PREVIEW_BAR 138
#define IDD_OPTIONS 140
#define IDD_NOTE_INFO 141
#define IDD_PEN_TOOLS 142
#define IDB_PEN_STRIP 145

// Options (140).
#define IDC_USE_HOTKEY 1000
#define IDC_START_NOTHING 1007
#define IDC_SLIDE_EFFECT 1008
#define IDC_OPEN_FILE 1011
#define IDC_SHOW_NAME 1012
#define IDC_SLIDE_DELAY 1013
#define IDC_START_LAST 1014
#define IDC_START_FILE 1015
#define IDC_BROWSE 1016
#define IDC_TABS 1017
#define IDC_DELAY_LABEL 1018
#define IDC_EFFECT_LABEL 1019
#define IDC_MS_LABEL 1020
#define IDC_AUTO_FIT 1021
#define IDC_HOTKEY_LABEL1 1022  // to 1025
#define IDC_HOTKEY1 1034        // to 1037

// Pen Tools (142).
#define IDC_PEN_COLOUR 1014
#define IDC_PEN_WIDTH 1015

// Note information (141); browse is IDC_BROWSE.
#define IDC_PLAY_SOUND 1001
#define IDC_NOTE 1002
#define IDC_SOUND_FILE 1003
#define IDC_TEST_SOUND 1017

// The thumbnail preview's commands.
#define ID_PREVIEW_PREV_PAGE 32801
#define ID_PREVIEW_NEXT_PAGE 32802
#define ID_PREVIEW_ONE 32816
#define ID_PREVIEW_NINE 32817

// Texts the code builds, in the interface language (ovira::Text).
#define IDS_PICTURE_FILTER 61000
#define IDS_TOO_LARGE 61001
#define IDS_TOO_LARGE_SHORT 61002
#define IDS_TOO_LARGE_WIDEST_WORD 61003
#define IDS_CAPTION 61004
#define IDS_FOLDER_GONE 61005
#define IDS_LOADING 61006
#define IDS_PREVIEW_TITLE 61007
#define IDS_TAB_DISPLAY 61010  // the options' tabs: display, slide show, hot keys
#define IDS_SOUND_FILTER 61013
#define IDS_NOT_A_PICTURE 61014
#define IDS_FORMAT_NOT_READ 61015
#define IDS_INCOMPLETE 61016
