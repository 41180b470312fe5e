// "OBEXSrVr.dll": the push server as a service of the services manager, in
// the calling process. Init makes the one server of the process (settings
// from LoadServerConfig), the control code kIoctlStartServer starts it
// listening, Deinit stops it. A second instance is refused while one runs.
#pragma once
#include "platform/base/types.h"

namespace obex {

constexpr DWORD kIoctlStartServer = 0x01040004;
constexpr char16_t kServerModule[] = u"OBEXSrVr.dll";

// Puts "OBEXSrVr.dll" with OBX_Init, OBX_IOControl and OBX_Deinit in the
// module table.
void RegisterServerModule();

}  // namespace obex
