// Hands the OBEX classes, the server's module and the services manager's
// exports to the kernel's tables when the program starts (see
// CMakeLists.txt: the anchor below is named as undefined for everything that
// links the library).
#include "platform/kernel/services.h"
#include "platform/obex/com_objects.h"
#include "platform/obex/server_service.h"

extern "C" {
int suite_obex_anchor = 0;
}

namespace {

[[maybe_unused]] const bool g_registered = [] {
    com::RegisterClass(CLSID_Obex, obex::CreateObex);
    com::RegisterClass(CLSID_HeaderCollection, obex::CreateHeaderCollection);
    obex::RegisterServerModule();
    services::RegisterCoreModule();
    return true;
}();

}  // namespace
