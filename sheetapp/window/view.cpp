#include "sheetapp/window/view.h"

#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"

View::View() = default;
View::~View() = default;
