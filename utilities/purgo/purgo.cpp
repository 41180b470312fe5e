#include "utilities/purgo/purgo.h"

namespace purgo {

int PurgoMain() {
    // Without a queue the launch entry stays, for the queue a program is about to leave.
    if (RunQueue()) RemoveOwnLaunchEntry();
    return 0;
}

}  // namespace purgo
