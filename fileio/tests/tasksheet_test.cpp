/*
 * Checks the task sheet in both directions: cells fed one at a time through TaskSheetCell into one
 * shared TaskSheetState, then TaskSheetFinish, must build the expected tasks, and TaskSheetLabels
 * must lay a workbook's tasks out as cells. Task turns each built task into a single string, so a
 * case can list its tasks as plain text.
 */
#include "fileio/xls/tasksheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "fileio_fixture.h"
#include "platform/base/text.h"

namespace {

class TaskSheetTest : public FileTest {};

// Renders a task as name|text|trigger kind. A menu trigger appends its menu text. A tap or
// new-value trigger appends firstSheet,row1,col1,row2,col2. A null name, text or menu text renders
// as empty.
std::string Task(const TaskRec& t) {
    std::string s = Utf16ToUtf8(t.name ? t.name : u"") + "|" + Utf16ToUtf8(t.text ? t.text : u"") + "|" +
                    std::to_string(t.triggerKind);
    if (t.triggerKind == kTriggerMenu) s += "|" + Utf16ToUtf8(t.menuText ? t.menuText : u"");
    if (t.triggerKind == kTriggerTap || t.triggerKind == kTriggerNewValue)
        s += "|" + std::to_string(t.trigger.firstSheet) + "," + std::to_string(t.trigger.range.row1) + "," +
             std::to_string(t.trigger.range.col1) + "," + std::to_string(t.trigger.range.row2) + "," +
             std::to_string(t.trigger.range.col2);
    return s;
}

TEST_F(TaskSheetTest, CellsBuildTasks) {
    struct Cell {
        int column, row;
        const char16_t* text;
    };
    // In the second case, "m." gives kind 1 with its menu text, "tt" and "mt" give kind 2, "e."
    // gives kind 3 and "x." gives kind 0. A reference without a sheet keeps firstSheet 255, so
    // "A1" becomes 255,0,0,0,0, while "Sheet2!B2:C3" becomes 1,1,1,2,2.
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        std::vector<std::string> tasks;
    } cases[] = {
        {"rows 0 to 3 and cells before the first name are ignored",
         {{0, 0, u"Title"}, {0, 3, u"Early"}, {5, 4, u"orphan"}, {0, 5, u"T"}, {5, 5, u"a"}, {5, 6, u"b"}},
         {"T|ab|0"}},
        {"trigger codes: m, t, e, anything else; a second t makes a tap",
         // clang-format off
         {{0, 4, u"A"}, {1, 4, u"m."}, {2, 4, u"Menu"}, {0, 5, u"B"}, {1, 5, u"tt"}, {2, 5, u"Sheet2!B2:C3"},
          {0, 6, u"C"}, {1, 6, u"e."}, {2, 6, u"A1"}, {0, 7, u"D"}, {1, 7, u"x."}, {0, 8, u"E"}, {1, 8, u"mt"},
          {2, 8, u"B1"}},
         // clang-format on
         {"A||1|Menu", "B||2|1,1,1,2,2", "C||3|255,0,0,0,0", "D||0", "E||2|255,0,1,0,1"}},
        {"an empty menu text or a text that is no reference drops the trigger",
         // clang-format off
         {{0, 4, u"A"}, {1, 4, u"m."}, {2, 4, u""}, {0, 5, u"B"}, {1, 5, u"e."}, {2, 5, u"not a ref!"},
          {0, 6, u"C"}, {1, 6, u"tt"}, {2, 6, u"Nowhere!A1"}},
         // clang-format on
         {"A||0", "B||0", "C||0"}},
        {"other columns are ignored", {{0, 4, u"A"}, {3, 4, u"x"}, {4, 4, u"y"}, {6, 4, u"z"}}, {"A||0"}},
    };
    for (const Case& c : cases) {
        // The book has two sheets, so "Sheet2" references resolve while "Nowhere!A1" does not. A
        // fresh book for each case keeps one case's tasks out of the next.
        WorkbookDoc* doc = NewBook(2);
        TaskSheetState state;
        for (const Cell& cell : c.cells) TaskSheetCell(*doc, state, cell.column, cell.row, cell.text);
        TaskSheetFinish(*doc, state);
        std::vector<std::string> tasks;
        for (int32_t i = 0; i < doc->tasks->size; ++i) {
            tasks.push_back(Task((*doc->tasks)[i]));
            EXPECT_EQ((*doc->tasks)[i].origin, kTaskFromFile) << c.what;
        }
        EXPECT_EQ(tasks, c.tasks) << c.what;
        // A dropped trigger raises no pending error.
        EXPECT_EQ(AppErrorPending(), 0) << c.what;
        DeleteWorkbookDoc(doc);
    }
}

TEST_F(TaskSheetTest, LabelsFollowTheLayout) {
    WorkbookDoc* doc = NewBook(2);
    int t = AddTask(*doc->tasks, u"Menu", u"Beep()");
    (*doc->tasks)[t].triggerKind = kTriggerMenu;
    (*doc->tasks)[t].menuText = StrDup(u"Go");
    t = AddTask(*doc->tasks, u"Global", u"x");
    (*doc->tasks)[t].global = 1;
    t = AddTask(*doc->tasks, u"Edit", std::u16string(251, u'e').c_str());
    (*doc->tasks)[t].triggerKind = kTriggerNewValue;
    (*doc->tasks)[t].trigger.firstSheet = (*doc->tasks)[t].trigger.lastSheet = 1;
    (*doc->tasks)[t].trigger.range = CellRange{0, 0, 2, 1};
    AddTask(*doc->tasks, u"Empty", u"");
    std::vector<std::string> cells;
    for (const TaskSheetLabel& l : TaskSheetLabels(*doc))
        cells.push_back(std::to_string(l.row) + "," + std::to_string(l.column) + " " +
                        (l.text.size() > 20 ? std::to_string(l.text.size()) : Utf16ToUtf8(l.text)));
    // Row 0 holds a 60-character text. Each task then takes rows from row 4, with its name, code,
    // and menu text or reference in columns 0 to 2, and its text in column 5. The 251-character
    // text splits 250 on row 5 and 1 on row 6, so Empty lands on row 7. The task marked global
    // gets no row, and a task without a trigger is coded "..".
    EXPECT_EQ(cells,
              (std::vector<std::string>{"0,0 60", "4,0 Menu", "4,1 m.", "4,2 Go", "4,5 Beep()", "5,0 Edit", "5,1 e.",
                                        "5,2 Sheet2!A1:B3", "5,5 250", "6,5 e", "7,0 Empty", "7,1 ..", "7,5 "}));
}

}  // namespace
