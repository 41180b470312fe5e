// Purgo: carries out, once at power-on, the queue of file operations that
// other programs left in the registry, then takes itself off the launch
// list. It has no window and reports through its exit code (always 0: a
// failed operation is consumed like any other).
#pragma once
#include "utilities/purgo/launch_entry.h"
#include "utilities/purgo/queue.h"

namespace purgo {

// The program: the queue, then (when there was one) the launch entry.
int PurgoMain();

}  // namespace purgo
