// The push server service and the thread that watches the inbox's events.
// Both are started once per process, at the first connect attempt, and
// ended at exit: another attempt finds them running.
#include <cassert>
#include <thread>

#include "obex/server_link.h"
#include "obex/shared.h"
#include "platform/kernel/debug.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/services.h"
#include "platform/kernel/sync.h"
#include "platform/obex/push_server.h"
#include "platform/obex/server_service.h"

namespace beamery {
namespace {

using RegisterServiceFn = HANDLE (*)(LPCWSTR, DWORD, LPCWSTR, DWORD);
using DeregisterServiceFn = BOOL (*)(HANDLE);
using GetServiceHandleFn = HANDLE (*)(LPWSTR, LPWSTR, DWORD*);
using ServiceIoControlFn = BOOL (*)(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);

struct ServicesManager {
    HMODULE core = nullptr;
    RegisterServiceFn registerService = nullptr;
    DeregisterServiceFn deregisterService = nullptr;
    GetServiceHandleFn getServiceHandle = nullptr;
    ServiceIoControlFn ioControl = nullptr;

    bool Found() const { return registerService && deregisterService && getServiceHandle && ioControl; }
};

struct Watch {
    bool serverRegistered = false;
    HANDLE stop = nullptr;
    std::thread thread;
};

Watch& W() {
    static Watch w;
    return w;
}

ServicesManager FindServicesManager() {
    ServicesManager m;
    m.core = LoadLibraryW(u"coredll.dll");
    if (!m.core) return m;
    m.registerService = ProcAs<RegisterServiceFn>(GetProcAddressW(m.core, u"RegisterService"));
    m.deregisterService = ProcAs<DeregisterServiceFn>(GetProcAddressW(m.core, u"DeregisterService"));
    m.getServiceHandle = ProcAs<GetServiceHandleFn>(GetProcAddressW(m.core, u"GetServiceHandle"));
    m.ioControl = ProcAs<ServiceIoControlFn>(GetProcAddressW(m.core, u"ServiceIoControl"));
    return m;
}

// Reports each object received as one more dot on the line (InboxLine), and the end of a reception on a line of its
// own. The lines reach the panel as posted messages, so exit never waits on a thread that waits on the window.
void InboxEventThread(HANDLE stop, HWND window) {
    assert(stop);  // the one way out of the wait
    HANDLE events[3] = {
        CreateEventW(nullptr, FALSE, FALSE, obex::kObjectEventName),
        CreateEventW(nullptr, FALSE, FALSE, obex::kSessionEndEventName),
        stop,
    };
    if (!events[0] || !events[1]) {
        OutputDebugStringW(u"Beamery: the inbox events cannot be created\n");
    } else {
        unsigned count = 0;
        for (;;) {
            const DWORD which = WaitForMultipleObjects(3, events, FALSE, INFINITE);
            if (which == WAIT_OBJECT_0) {
                ++count;
                PostMessageW(window, kMsgInboxLine, kInboxReceived, LPARAM(count));
            } else if (which == WAIT_OBJECT_0 + 1) {
                count = 0;
                PostMessageW(window, kMsgInboxLine, kInboxEnded, 0);
            } else {
                break;
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        if (events[i]) CloseHandle(events[i]);
}

}  // namespace

void StartServerAndWatch() {
    Watch& w = W();
    if (!w.serverRegistered) {
        ServicesManager m = FindServicesManager();
        if (!m.Found()) {
            OutputDebugStringW(u"Beamery: no services manager; the server is not started\n");
        } else if (HANDLE service = m.registerService(u"OBX", 0, obex::kServerModule, 1)) {
            m.ioControl(service, obex::kIoctlStartServer, nullptr, 0, nullptr, 0, nullptr, nullptr);
            w.serverRegistered = true;
        }
        if (m.core) FreeLibrary(m.core);
    }
    if (!w.thread.joinable()) {
        w.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // To the main window, which hands them to the panel of the moment (the
        // panel changes form when the screen turns).
        if (w.stop) w.thread = std::thread(InboxEventThread, w.stop, TheApp().main);
    }
}

void StopServerAndWatch() {
    Watch& w = W();
    assert(!w.thread.joinable() || w.stop);  // a running watch has its stop event
    if (w.serverRegistered) {
        ServicesManager m = FindServicesManager();
        WCHAR name[] = u"OBX0:";
        if (m.Found())
            if (HANDLE service = m.getServiceHandle(name, nullptr, nullptr)) m.deregisterService(service);
        if (m.core) FreeLibrary(m.core);
        w.serverRegistered = false;
    }
    if (w.thread.joinable()) {
        SetEvent(w.stop);
        w.thread.join();
        CloseHandle(w.stop);
        w.stop = nullptr;
    }
}

}  // namespace beamery
