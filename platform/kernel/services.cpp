/*
 * Keeps a process-wide table of loaded services and exposes the four service calls as exports of a
 * "coredll.dll" entry in the module table. RegisterService loads a library, resolves its three
 * prefix-named entry points, runs Init and records the instance under a counter-made handle.
 * GetServiceHandle and ServiceIoControl look instances up by name or by handle, and
 * DeregisterService removes an instance before running its Deinit. Every access to the table takes
 * its mutex, while Deinit and IOControl run after the mutex is released.
 */
#include "platform/kernel/services.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/resource_module.h"

namespace services {
namespace {

// One registered instance: its name, the library it came from, the resolved Deinit and IOControl
// entry points, the value Init returned and the handle callers get.
struct Service {
    std::u16string name;  // "OBX0:"
    std::u16string dll;
    HMODULE module;
    DWORD context;
    DWORD instance;  // what Init gave
    ServiceDeinitFn deinit;
    ServiceIoControlFn ioControl;
    uintptr_t handle;
};

struct Table {
    std::mutex mu;
    std::vector<Service> services;
    // Source of service handles: each registration takes the next value, and erasing an instance
    // never gives its value back.
    uintptr_t nextHandle = 0x5E000001;
};

Table& T() {
    // Allocated once and never deleted, so the table stays valid even for calls made during static
    // destruction.
    static Table* t = new Table;
    return *t;
}

HANDLE AsHandle(uintptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Builds the exported symbol name from the prefix and a suffix, e.g. "OBX" and "_Init" give
// "OBX_Init".
FARPROC Entry(HMODULE module, const std::u16string& prefix, const char* suffix) {
    std::string name = Utf16ToUtf8(prefix) + suffix;
    return GetProcAddress(module, name.c_str());
}

}  // namespace
}  // namespace services

HANDLE RegisterService(LPCWSTR prefix, DWORD index, LPCWSTR dllName, DWORD context) {
    using namespace services;
    std::u16string p = prefix ? std::u16string(prefix) : std::u16string();
    // Prefix "OBX" with index 0 makes the instance name "OBX0:"; only a single digit fits that
    // form.
    if (p.size() != 3 || index > 9 || !dllName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string name = p + char16_t(u'0' + index) + u":";
    Table& t = T();
    // One registration at a time, so an instance is never registered twice
    // (Init may take a while: it is a service starting).
    std::lock_guard lock(t.mu);
    for (const Service& s : t.services) {
        // Names compare without case, so "obx0:" conflicts with a registered "OBX0:".
        if (EqualNoCase(s.name, name)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return nullptr;
        }
    }
    HMODULE module = LoadLibraryW(dllName);
    // LoadLibraryW's own last error is left for the caller.
    if (!module) return nullptr;
    auto init = ProcAs<ServiceInitFn>(Entry(module, p, "_Init"));
    auto deinit = ProcAs<ServiceDeinitFn>(Entry(module, p, "_Deinit"));
    auto ioControl = ProcAs<ServiceIoControlFn>(Entry(module, p, "_IOControl"));
    // All three entry points are required; the library is released before failing, so a rejected
    // service leaves nothing loaded.
    if (!init || !deinit || !ioControl) {
        FreeLibrary(module);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    DWORD instance = init(context);
    // Init returning 0 means it refused; a non-zero value is the instance passed to every later
    // Deinit and IOControl.
    if (instance == 0) {
        FreeLibrary(module);
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    uintptr_t h = t.nextHandle++;
    t.services.push_back(Service{name, dllName, module, context, instance, deinit, ioControl, h});
    return AsHandle(h);
}

BOOL DeregisterService(HANDLE service) {
    using namespace services;
    Table& t = T();
    Service gone;
    {
        std::lock_guard lock(t.mu);
        auto it = t.services.begin();
        while (it != t.services.end() && AsHandle(it->handle) != service) ++it;
        if (it == t.services.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Copied out and erased under the lock, so a concurrent lookup no longer finds the
        // instance by the time Deinit starts.
        gone = *it;
        t.services.erase(it);
    }
    // Outside the lock: a service stopping may wait for its own threads.
    gone.deinit(gone.instance);
    FreeLibrary(gone.module);
    return TRUE;
}

HANDLE GetServiceHandle(LPWSTR name, LPWSTR dllName, DWORD* context) {
    using namespace services;
    Table& t = T();
    std::lock_guard lock(t.mu);
    if (name) {
        for (const Service& s : t.services) {
            if (!EqualNoCase(s.name, std::u16string_view(name))) continue;
            if (dllName) {
                // At most 259 characters plus the terminator, so the caller's buffer must hold 260
                // characters.
                size_t n = std::min<size_t>(s.dll.size(), 259);
                s.dll.copy(dllName, n);
                dllName[n] = 0;
            }
            if (context) *context = s.context;
            return AsHandle(s.handle);
        }
    }
    // A null name is treated like an unknown one.
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
}

BOOL ServiceIoControl(HANDLE service, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                      LPOVERLAPPED) {
    using namespace services;
    ServiceIoControlFn ioControl = nullptr;
    DWORD instance = 0;
    {
        Table& t = T();
        std::lock_guard lock(t.mu);
        // Only the entry point and instance value are taken under the lock; the call below runs
        // without it, so a slow control call does not hold up other service calls.
        for (const Service& s : t.services) {
            if (AsHandle(s.handle) == service) {
                ioControl = s.ioControl;
                instance = s.instance;
            }
        }
    }
    if (!ioControl) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The overlapped argument is ignored; the control call has completed when this returns.
    return ioControl(instance, code, static_cast<BYTE*>(in), inSize, static_cast<BYTE*>(out), outSize, returned);
}

namespace services {
namespace {

constexpr ResourceModule kCoreDll{"coredll", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

void RegisterCoreModule() {
    // Static, so the table and its function pointers outlive this call; each export is found by
    // its name.
    static const module::Export exports[] = {
        {"RegisterService", 0, reinterpret_cast<FARPROC>(&::RegisterService)},
        {"DeregisterService", 0, reinterpret_cast<FARPROC>(&::DeregisterService)},
        {"GetServiceHandle", 0, reinterpret_cast<FARPROC>(&::GetServiceHandle)},
        {"ServiceIoControl", 0, reinterpret_cast<FARPROC>(&::ServiceIoControl)},
    };
    module::Register({u"coredll.dll", &kCoreDll, exports});
}

// Registering the same module name with an empty export list hides the calls; RegisterCoreModule
// registers it again with them.
void HideCoreExportsForTests() { module::Register({u"coredll.dll", &kCoreDll, {}}); }

}  // namespace services
