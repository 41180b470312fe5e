// Ids of Ovira's resources and commands.
#pragma once

// Resources.
#define IDR_MAINFRAME 128   // template string, icon, accelerators, menu, toolbar of the command bar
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
