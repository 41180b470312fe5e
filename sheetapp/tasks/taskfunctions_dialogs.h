// The task functions that show messages and dialogs.
#pragma once

struct View;
struct FileState;

void TaskMsgBox(View& view);
void TaskYesNoBox(View& view);
void TaskInputBox(View& view);
void TaskListBox(View& view);
void TaskListBox2(View& view);
void TaskFileBox(View& view, FileState& files);
void TaskFindDialog(View& view);
