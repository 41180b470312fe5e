// The main window's commands, one row each: what runs, when it is enabled,
// when its item is checked or its button pressed, its menu text when that
// follows the state, and its toolbar button. The dispatch (OnCommand), the
// menu and toolbar states (commandui.h) and the toolbar itself (bands.h) are
// all read from the rows, so a new command is one row here, plus its menu
// item or accelerator in the resources.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/user/user.h"

struct App;
struct CommandRow;
struct Printing;

// The three states the window can be in, as masks of a row's modes.
enum CommandModes : uint8_t {
    kInEdit = 1,       // a cell edit is open
    kInProtected = 2,  // no edit; the workbook or the active sheet is protected
    kInFree = 4,       // no edit and no protection
    kInViewing = kInProtected | kInFree,
    kInAny = kInEdit | kInProtected | kInFree,
    // Never greyed: the menu and toolbar sweep leaves the item alone, and the
    // dispatch never refuses it.
    kUnmanaged = 8,
};

// Where a state is shown: a command's menu item and its button may differ
// (Paste in an open edit).
enum class CommandPlace : uint8_t { Menu, Toolbar };

// What the rows' conditions look at, found once for a whole sweep of the
// rows: the window's state, and the clipboard (asked when first needed).
class CommandContext {
public:
    explicit CommandContext(App& app);
    App& app;
    const uint8_t mode;  // kInEdit, kInProtected or kInFree
    bool ClipboardHoldsText();
    bool ClipboardHoldsLumo();  // the program's own format

private:
    void ReadClipboard();
    bool clipboardRead_ = false, text_ = false, lumo_ = false;
};

using CommandRun = void (*)(App& app, const CommandRow& row, UINT id);
using CommandAllows = bool (*)(CommandContext& context, CommandPlace place);
using CommandChecked = bool (*)(App& app, const CommandRow& row);
using CommandText = std::u16string (*)(App& app);

struct CommandButton {
    int image = -1;  // in the toolbar's picture strip; -1: no button
    UINT tooltip = 0;
    bool gapBefore = false;  // a separator goes before it
};

struct CommandRow {
    UINT id = 0;
    UINT lastId = 0;                   // a range of ids up to this one; 0: id alone
    CommandRun run = nullptr;          // without an open edit; null: not a command then
    CommandRun runEditing = nullptr;   // while a cell edit is open; null: not a command then
    uint8_t modes = 0;                 // CommandModes: where it is enabled
    bool menuItem = false;             // greyed and enabled with the menu sweep
    CommandAllows allows = nullptr;    // a further condition on being enabled
    CommandChecked checked = nullptr;  // the item's check mark, the button pressed
    CommandText text = nullptr;        // the item's text when it follows the state
    CommandButton button{};
    int arg = 0;  // what the run and checked functions are for (a zoom, a clear kind, ...)
};

// The rows in use: the program's own unless a test hands others. Rows with a
// button make the toolbar in their order.
std::span<const CommandRow> Commands();
std::span<const CommandRow> LumoCommands();
// Tests only: the rows the next main window is made with.
void UseCommands(std::span<const CommandRow> rows);

// The row of the id, or null.
const CommandRow* FindCommandRow(UINT id);
// Whether the row's item (or button) is enabled now.
bool CommandRowEnabled(CommandContext& context, const CommandRow& row, CommandPlace place);

// The App's parts that printing works on together (printing/print.h): each
// print command is handed them, as is the printer font of the view's calls.
Printing PrintingOf(App& app);
