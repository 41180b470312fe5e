// The PIM widgets on the device screen: the icon buttons, a tab strip and a
// time edit ("iconwidgets"), and a field grid of each program's build with a
// row of every kind ("fieldgrid"). Each prints what its widgets report.
#pragma once
#include <functional>
#include <string>

#include "platform/user/user.h"

using TourPrint = std::function<void(const std::string& kind, const std::u16string& text)>;

// `resources`: the module holding the widgets' icons.
int ShowIconWidgets(HINSTANCE resources, const TourPrint& print);
int ShowFieldGrid(HINSTANCE resources, const TourPrint& print);
