// The tasks and the contacts program each carry these widgets in a build of
// their own. The builds differ only in numbers, fonts, layouts and message
// ids; a program names its build where it makes a widget, and every such
// difference is read from this one table.
#pragma once
#include "platform/user/user.h"

enum class PimBuild { Tasks, Contacts };

// Control ids of the field grid's in-place editors.
constexpr UINT kGridEditId = 3000;          // contacts: text edit
constexpr UINT kGridTextComboId = 3001;     // tasks: subject combo
constexpr UINT kGridChoiceComboId = 3002;   // tasks: choice list
constexpr UINT kGridTasksDateId = 3003;     // tasks: date picker
constexpr UINT kGridTimeEditId = 3004;      // tasks: reminder time
constexpr UINT kGridContactsDateId = 3005;  // contacts: date picker

// The category picker and its bar (an entry line with Add and Delete).
struct PickerBuildParams {
    const char16_t* separator;  // joins an item's category names
    UINT barTemplate;           // the bar's dialog, from the program's resources
    UINT barEditId, barAddId, barDeleteId;
    UINT listId;
    DWORD listStyle;
    int columnWidth;
    DWORD editModeExStyle;  // the list's extended style while names are edited
    UINT selectTabIcon, editTabIcon;
    // Geometry: the list's top edge at creation; in select mode its top and
    // the pixels it leaves at the bottom; the same in edit mode (an edit-mode
    // top of 0 on resizing means "below the bar"); the tab strip's height.
    int listCreateTop;
    int selectTop, selectGap;
    int editTop, editGap;
    int editTopOnSize;
    int tabHeight;
    // Tasks: blanks trimmed, the name cut before "," and then ";", a beep for
    // what is left empty. Contacts: a name is taken as typed.
    bool trimAndCut;
    // A message's own text, or (when null) the string of that id.
    const char16_t* duplicateText;
    UINT duplicateStringId;
    const char16_t* missingText;
    UINT missingStringId;
    bool hidePanelOnLeave;  // the input panel goes down when the entry loses the focus
    bool whiteBar;          // the bar and its controls painted on white
};

struct PimBuildParams {
    int iconSize;         // icon button: the recorded icon size (square)
    int gridRowHeight;    // field grid: pixels per row
    UINT editorDone;      // an in-place editor tells the grid it is done (wParam id, lParam row)
    UINT categoryPicker;  // the grid asks the main window for the category picker
    UINT dateEditorId;    // the grid's date picker
    PickerBuildParams picker;
};

const PimBuildParams& ParamsOf(PimBuild build);
