// Ids of the shell's resources.
#pragma once

#define IDB_FILE_ICONS_SMALL 100
#define IDB_FILE_ICONS_LARGE 101
