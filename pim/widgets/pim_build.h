// The tasks and the contacts program each carry these widgets in a build of
// their own. The builds differ only in numbers, fonts, layouts and message
// ids; a program names its build where it makes a widget, and every such
// difference is read from this one table.
#pragma once
#include "platform/user/user.h"

enum class PimBuild { Tasks, Contacts };

// Control ids of the field grid's in-place editors.
constexpr UINT kGridEditId = 3000;         // contacts: text edit
constexpr UINT kGridTextComboId = 3001;    // tasks: subject combo
constexpr UINT kGridChoiceComboId = 3002;  // tasks: choice list
constexpr UINT kGridTasksDateId = 3003;    // tasks: date picker
constexpr UINT kGridTimeEditId = 3004;     // tasks: reminder time
constexpr UINT kGridContactsDateId = 3005; // contacts: date picker

struct PimBuildParams {
    int iconSize;           // icon button: the recorded icon size (square)
    int gridRowHeight;      // field grid: pixels per row
    UINT editorDone;        // an in-place editor tells the grid it is done (wParam id, lParam row)
    UINT categoryPicker;    // the grid asks the main window for the category picker
    UINT dateEditorId;      // the grid's date picker
};

const PimBuildParams& ParamsOf(PimBuild build);
