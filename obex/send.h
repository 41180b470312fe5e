// Sending a file to the bound device: the transfer itself, and the command
// that chooses the file and logs how it went.
#pragma once
#include <functional>
#include <string>

#include "obex/shared.h"

namespace beamery {

enum class SendOutcome {
    kSent,
    kNotOpened,   // the local file: nothing was sent
    kNotStarted,  // the header collection or Put failed: nothing was sent
    kAborted,     // a read or write failed: the object was aborted
    kNotStored,   // the peer did not confirm the whole object
};

// Pushes the file at `path` to the device as one object named after it, in
// 5000-byte pieces, handing `log` a percentage line after each.
SendOutcome SendLocalFile(IObexDevice* device, const std::u16string& path,
                          const std::function<void(const std::u16string&)>& log);

// Sends a chosen file to the bound device; S_OK after a transfer, a box
// with the path and a negative result when it failed.
HRESULT PutLocalFile(HWND window);

}  // namespace beamery
