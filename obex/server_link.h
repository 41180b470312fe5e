// The push server service and the watch on the inbox, which logs what
// others send to this device.
#pragma once

namespace beamery {

// Deregisters the server service and stops the inbox watch (at exit).
void StopServerAndWatch();
// Starts them when not yet running.
void StartServerAndWatch();

}  // namespace beamery
