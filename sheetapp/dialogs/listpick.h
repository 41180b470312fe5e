// The dialog that offers a list of texts to pick one from: Quick Entry and
// the tasks' ListBox and ListBox2. The template holds one list box; a tap
// twice on an entry is OK.
#pragma once
#include <string>
#include <vector>

struct BookWindow;

struct ListPick {
    int dialog = 0;  // the template
    int list = 0;    // its list box
    const char16_t* help = nullptr;
    std::u16string caption;    // empty keeps the template's
    bool needsChoice = false;  // OK does nothing until an entry is chosen
};

// Runs the dialog over the entries, the first one selected. The entry
// chosen, or -1 when the dialog was cancelled or OK'd with none chosen.
int PickFromList(BookWindow& book, const ListPick& pick, const std::vector<std::u16string>& entries);
