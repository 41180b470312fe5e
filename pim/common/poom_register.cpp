/*
 * Loads the object model's library and runs its own registration entry, returning that entry's
 * result.
 */
#include "pim/common/poom_register.h"

#include "platform/classlib/app.h"
#include "platform/kernel/module.h"

namespace pim {

HRESULT RegisterPoomStore(const RegisterOptions& options) {
    HMODULE library = LoadLibraryW(u"pimstore.dll");
    if (!library) {
        if (options.loadFailureText) AfxMessageBox(options.loadFailureText, MB_OK);
        return E_FAIL;
    }
    using RegisterFn = HRESULT (*)();
    auto entry = ProcAs<RegisterFn>(GetProcAddress(library, "DllRegisterServer"));
    if (!entry) {
        FreeLibrary(library);
        return E_FAIL;
    }
    HRESULT hr = entry();
    // After registering, the library is freed only on request. Otherwise it stays loaded for the
    // rest of the process.
    if (options.freeAfterRegister) FreeLibrary(library);
    return hr;
}

}  // namespace pim
