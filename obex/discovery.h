// The discovery dialog: finds the peers and binds the one chosen.
#pragma once
#include "platform/obex/interfaces.h"
#include "platform/user/user.h"

namespace beamery {

// Registers and starts the push server service and the inbox watch (once per
// process), then runs the discovery dialog; the bound device, or null.
IObexDevice* SelectDevice(HWND owner);

}  // namespace beamery
