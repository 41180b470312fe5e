// The worksheet function the catalogue's test adds to its own build: twice
// its argument (twice.cpp). Its row is twice_row.inc, its texts twice.rc.
#pragma once

void FnTwice();
