/*
 * Registers the two store modules with the module loader: pimstore.dll, which exports
 * DllRegisterServer by name and whose COM class CLSID_Application is created through
 * poom::CreateApplication, and msgstore.dll, whose message-store functions are exported by ordinal
 * alone.
 */
#include "platform/kernel/com.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource_module.h"
#include "platform/stores/msgstore.h"
#include "platform/stores/poom.h"
#include "platform/stores/register.h"

namespace poom {
HRESULT CreateApplication(REFIID riid, void** out);
}

namespace stores {
namespace {

// The class table is filled at start-up, so registering has nothing left to do.
HRESULT DllRegisterServer() { return S_OK; }

// Each module's resource record gives only its name; every other field is null or zero.
constexpr ResourceModule kPimStore{"pimstore", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
constexpr ResourceModule kMsgStore{"msgstore", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

void RegisterModules() {
    // The export tables are function-local statics, so they last for the whole run.
    static const module::Export pimExports[] = {
        {"DllRegisterServer", 0, reinterpret_cast<FARPROC>(&DllRegisterServer)},
    };
    module::Register({u"pimstore.dll", &kPimStore, pimExports});
    // Creating CLSID_Application through the COM layer calls poom::CreateApplication with the
    // requested interface id.
    com::RegisterClass(CLSID_Application, poom::CreateApplication);
    // The message store is imported by ordinal only.
    static const module::Export msgExports[] = {
        {nullptr, MSGORD_LASTERROR, reinterpret_cast<FARPROC>(&MsgLastError)},
        {nullptr, MSGORD_OPEN, reinterpret_cast<FARPROC>(&MsgOpenStore)},
        {nullptr, MSGORD_NEXTFOLDER, reinterpret_cast<FARPROC>(&MsgNextFolder)},
        {nullptr, MSGORD_FIRSTMESSAGE, reinterpret_cast<FARPROC>(&MsgFirstMessage)},
        {nullptr, MSGORD_NEXTMESSAGE, reinterpret_cast<FARPROC>(&MsgNextMessage)},
        {nullptr, MSGORD_FREERECORD, reinterpret_cast<FARPROC>(&MsgFreeRecord)},
        {nullptr, MSGORD_CLOSE, reinterpret_cast<FARPROC>(&MsgCloseStore)},
    };
    module::Register({u"msgstore.dll", &kMsgStore, msgExports});
}

}  // namespace stores
