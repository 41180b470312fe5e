// The task language's functions that act on the program rather than compute
// a value (function table ids 157-198): they move the selection, write
// cells, sort, show messages and dialogs, play sounds and start programs.
// The engine cannot name them; the program installs their handlers when it
// starts, with the parts of the App they work on, and takes them away when
// it ends.
#pragma once

struct FileState;
struct View;

void InstallTaskFunctions(View& view, FileState& files);
void RemoveTaskFunctions();
