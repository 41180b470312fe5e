// The program's name: its title on windows and message boxes, and the class
// of its main window, by which a second start finds the first.
#pragma once

constexpr const char16_t* kMainWindowClass = u"Lumo Application";
constexpr const char16_t* kProgramTitle = u"Lumo";
