// The stores' entries in the kernel's module and class tables.
#pragma once

namespace stores {

// "pimstore.dll" (DllRegisterServer) with the object model's application
// class, and "msgstore.dll" with the message store's ordinals.
void RegisterModules();

}  // namespace stores
