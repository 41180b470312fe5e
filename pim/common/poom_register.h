// Registering the object model's library before its application object is
// made, at every start of a store program.
#pragma once
#include "platform/base/error.h"
#include "platform/base/types.h"

namespace pim {

struct RegisterOptions {
    // The today screen lets the library go again once it has registered itself;
    // the tasks and contacts programs keep it loaded.
    bool freeAfterRegister = false;
    // Shown (OK only) when the library does not load; null shows nothing.
    const char16_t* loadFailureText = nullptr;
};

// Loads "pimstore.dll" and calls its "DllRegisterServer": its result, or
// E_FAIL when the library does not load or lacks the entry point (the library
// is then freed).
HRESULT RegisterPoomStore(const RegisterOptions& options = {});

}  // namespace pim
