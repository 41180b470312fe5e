// Beaming for the store programs: the object model's infrared folder sends
// through the device's OBEX client, to the first peer the device knows
// (obex::ReadPeers; without any configured, its own push server).
#pragma once
#include <vector>

#include "platform/stores/poom_infrared.h"

namespace pim {

// Pushes each object to the peer in one OBEX session; the first failure
// (no peer, a refused connection, a refused object) ends it and is returned.
HRESULT SendOverObex(const std::vector<poom::BeamObject>& objects);

// Makes SendOverObex the store's beam sender in this process.
void BeamOverObex();

}  // namespace pim
