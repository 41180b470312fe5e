#include "platform/kernel/com.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource_module.h"
#include "platform/stores/poom.h"
#include "platform/stores/register.h"

namespace poom {
HRESULT CreateApplication(REFIID riid, void** out);
}

namespace stores {
namespace {

// The class table is filled at start-up, so registering has nothing left to do.
HRESULT DllRegisterServer() { return S_OK; }

constexpr ResourceModule kPimStore{"pimstore", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

void RegisterModules() {
    static const module::Export pimExports[] = {
        {"DllRegisterServer", 0, reinterpret_cast<FARPROC>(&DllRegisterServer)},
    };
    module::Register({u"pimstore.dll", &kPimStore, pimExports});
    com::RegisterClass(CLSID_Application, poom::CreateApplication);
}

}  // namespace stores
