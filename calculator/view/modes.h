// The seven modes: menu text, command, menu bar and keypad page of each.
#pragma once
#include "calculator/view/settings.h"

struct ModeInfo {
    int mode;
    const char16_t* name;
    unsigned command;
    unsigned menuBar;
    int page;  // the keypad page (Engineering and Graph: CH1's)
};

// The row of a mode, or null for a number that is none.
const ModeInfo* FindMode(int mode);
const ModeInfo* FindModeByCommand(unsigned command);
bool UsesThirtyFiveKeys(int mode);
