// Beaming for the store programs: the object model's infrared folder sends
// through the device's OBEX client, to the peer the user chose.
#pragma once
#include <string>
#include <vector>

#include "platform/stores/poom_infrared.h"

namespace pim {

// Pushes each object in one OBEX session to the peer the user last chose in
// Beamery (the only one configured when none was chosen); the first failure
// (no peer chosen, a refused connection, no answer, an address that is none,
// a refused object) ends it and is returned, and LastSendFailure says it.
HRESULT SendOverObex(const std::vector<poom::BeamObject>& objects);

// What the last failed send of this process met, naming the peer and the
// cause, in the interface's language; empty after a send that went.
std::u16string LastSendFailure();

// Makes SendOverObex the store's beam sender in this process.
void BeamOverObex();

}  // namespace pim
