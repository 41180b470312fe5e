/*
 * Exposes one PushServer per process through three entry points put in the module table. ObxInit
 * builds the server from the registry settings but does not start it. ObxIoControl with
 * kIoctlStartServer starts it listening, and ObxDeinit takes it out and destroys it. A
 * mutex-guarded Service holds the server, and every call checks the instance value kInstance
 * against it. A second Init while a server exists fails with ERROR_ALREADY_EXISTS.
 */
#include "platform/obex/server_service.h"

#include <memory>
#include <mutex>

#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource_module.h"
#include "platform/obex/push_server.h"

namespace obex {
namespace {

constexpr DWORD kInstance = 1;

struct Service {
    std::mutex mu;
    std::unique_ptr<PushServer> server;
};

Service& S() {
    // The Service is allocated once and never deleted, so it outlives static destruction and calls
    // late in the process still find the mutex.
    static Service* s = new Service;
    return *s;
}

DWORD ObxInit(DWORD) {
    Service& s = S();
    std::lock_guard lock(s.mu);
    if (s.server) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return 0;
    }
    s.server = std::make_unique<PushServer>(LoadServerConfig());
    return kInstance;
}

BOOL ObxDeinit(DWORD instance) {
    Service& s = S();
    std::unique_ptr<PushServer> server;
    {
        std::lock_guard lock(s.mu);
        if (instance != kInstance || !s.server) return FALSE;
        server = std::move(s.server);
    }
    server.reset();  // stops and waits for its sessions, outside the lock
    return TRUE;
}

BOOL ObxIoControl(DWORD instance, DWORD code, BYTE*, DWORD, BYTE*, DWORD, DWORD* returned) {
    if (returned) *returned = 0;
    Service& s = S();
    std::lock_guard lock(s.mu);
    if (instance != kInstance || !s.server) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (code != kIoctlStartServer) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Starting a server that already listens counts as success.
    if (s.server->running()) return TRUE;
    DWORD error = s.server->Start();
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

constexpr ResourceModule kServerDll{"obexsrvr", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

void RegisterServerModule() {
    static const module::Export exports[] = {
        {"OBX_Init", 0, reinterpret_cast<FARPROC>(&ObxInit)},
        {"OBX_Deinit", 0, reinterpret_cast<FARPROC>(&ObxDeinit)},
        {"OBX_IOControl", 0, reinterpret_cast<FARPROC>(&ObxIoControl)},
    };
    module::Register({kServerModule, &kServerDll, exports});
}

}  // namespace obex
