// Device discovery: the modal dialog that lists the peers IObex reports and
// binds the one chosen. The platform calls the sink on its own thread; the
// sink only posts the event to the dialog, whose handlers do the rest on the
// window thread under one lock.
#include <atomic>
#include <mutex>
#include <vector>

#include "obex/discovery.h"
#include "obex/server_link.h"
#include "obex/shared.h"
#include "obex/beamery_ids.h"
#include "platform/kernel/com_object.h"
#include "platform/kernel/guid.h"
#include "platform/obex/interfaces.h"
#include "platform/obex/peers.h"
#include "platform/shell/rotation.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"

namespace beamery {
namespace {

// The platform calls Notify on its own thread. Notify only posts the first object's property bag
// to the dialog, carrying the reference QueryInterface added. The dialog releases it after
// handling, or Notify releases it when the post fails. The second IUnknown is ignored.
class ObexEventSink final : public com::Object<IObexSink> {
public:
    explicit ObexEventSink(HWND dialog) : Object({IID_IObexSink}), dialog_(dialog) {}

    HRESULT Notify(OBEX_EVENT event, IUnknown* first, IUnknown*) override {
        if (!first || !IsWindow(dialog_)) return S_OK;
        IPropertyBag* bag = nullptr;
        if (FAILED(first->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) return S_OK;
        if (!PostMessageW(dialog_, kMsgDeviceEvent, WPARAM(event), reinterpret_cast<LPARAM>(bag))) bag->Release();
        return S_OK;
    }

private:
    HWND dialog_;
};

struct Discovery {
    std::recursive_mutex lock;  // EndDialog inside a handler destroys the dialog at once
    HWND dialog = nullptr;
    HWND list = nullptr;
    IObex* obex = nullptr;
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    bool enumerating = false;
    std::vector<IPropertyBag*> bags;  // one reference each, for the list's item data
    IObexDevice* bound = nullptr;
};

// Set from WM_INITDIALOG's lParam and cleared by SelectDevice after the dialog returns.
Discovery* g_discovery = nullptr;  // the one dialog running (it is modal)

// Each VARIANT is initialised before Read, so a property the bag lacks stays VT_EMPTY. The
// destructor clears all five either way.
struct Properties {
    DeviceProperties device;
    VARIANT address;

    explicit Properties(IPropertyBag* bag) {
        Read(bag, kPropName, &device.name);
        Read(bag, kPropTransport, &device.transport);
        Read(bag, kPropPort, &device.port);
        Read(bag, kPropServiceUuid, &device.serviceUuid);
        Read(bag, kPropAddress, &address);
    }
    ~Properties() {
        for (VARIANT* v : {&device.name, &device.transport, &device.port, &device.serviceUuid, &address})
            VariantClear(v);
    }
    static void Read(IPropertyBag* bag, const char16_t* name, VARIANT* v) {
        VariantInit(v);
        bag->Read(name, v, nullptr);
    }
    // A departure or an update is only acted on when the bag gives an address as an integer or a
    // string.
    bool HasAddress() const { return address.vt == VT_I4 || address.vt == VT_BSTR; }
    bool Describable() const {
        GUID transport{};
        return device.name.vt == VT_BSTR && device.transport.vt == VT_BSTR && device.transport.bstrVal &&
               SUCCEEDED(CLSIDFromString(device.transport.bstrVal, &transport));
    }
};

// Compares item data with the pointer stored at arrival, so an entry is found only for that same
// bag pointer. Returns -1 when no entry matches.
int ItemOf(Discovery& d, IPropertyBag* bag) {
    const int count = int(SendMessageW(d.list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendMessageW(d.list, LB_GETITEMDATA, WPARAM(i), 0) == reinterpret_cast<LRESULT>(bag)) return i;
    return -1;
}

// Unadvise comes before StopDeviceEnum, and both are guarded. OnDestroy's repeat of these steps
// therefore does nothing once they have run. The container and the kept bags are left for
// OnDestroy.
void EndEnumeration(Discovery& d) {
    if (d.point) {
        d.point->Unadvise(d.cookie);
        d.point->Release();
        d.point = nullptr;
    }
    if (d.enumerating) d.obex->StopDeviceEnum();
    d.enumerating = false;
}

// The peer of a bag, by its name and address, becomes the one the store
// programs send to.
void RememberChoice(IPropertyBag* bag) {
    // Gives an empty string when the read fails or the value is not a non-null string. The first
    // configured peer matching both name and address is chosen; with no match, nothing is chosen.
    auto text = [&](const char16_t* name) {
        VARIANT v;
        VariantInit(&v);
        std::u16string out;
        if (SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
            out.assign(v.bstrVal, SysStringLen(v.bstrVal));
        VariantClear(&v);
        return out;
    };
    const std::u16string name = text(kPropName), address = text(kPropAddress);
    for (const obex::PeerConfig& peer : obex::ReadPeers())
        if (peer.name == name && peer.address == address) return obex::ChoosePeer(peer.key);
}

// Binds the entry the user selected (the first listed is selected unless
// the user chose another); nothing when the list is empty.
void BindSelected(Discovery& d) {
    // With no selection, item 0 is tried. In an empty list its item data is LB_ERR, so nothing is
    // bound.
    LRESULT item = SendMessageW(d.list, LB_GETCURSEL, 0, 0);
    if (item == LB_ERR) item = 0;
    LRESULT data = SendMessageW(d.list, LB_GETITEMDATA, WPARAM(item), 0);
    if (data == LB_ERR || data == 0) return;
    auto* bag = reinterpret_cast<IPropertyBag*>(data);
    // A failed bind leaves bound null. SelectDevice then returns null, and ConnectDevice logs that
    // no device was found.
    if (FAILED(d.obex->BindToDevice(bag, &d.bound))) d.bound = nullptr;
    else RememberChoice(bag);
}

// Events are stopped before binding. The dialog then ends with 1; only the cancel path ends it
// with 0.
void Finish(Discovery& d) {
    EndEnumeration(d);
    BindSelected(d);
    EndDialog(d.dialog, 1);
}

void OnInit(Discovery& d, HWND dialog) {
    d.dialog = dialog;
    d.list = GetDlgItem(dialog, IDC_DEVICES);
    // The sink is created, then released below after Advise.
    auto* sink = new ObexEventSink(dialog);
    d.enumerating = true;
    bool ok =
        SUCCEEDED(d.obex->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&d.container))) &&
        SUCCEEDED(d.container->FindConnectionPoint(IID_IObexSink, &d.point)) &&
        SUCCEEDED(d.point->Advise(sink, &d.cookie));
    sink->Release();  // the connection point holds it now
    if (ok) ok = SUCCEEDED(d.obex->StartDeviceEnum());
    // If any step fails, the dialog still shows but stays empty, and OK binds nothing.
    if (!ok) d.enumerating = false;
}

// Returns true when the event closed the dialog.
bool OnDeviceEvent(Discovery& d, OBEX_EVENT event, IPropertyBag* bag) {
    // An arrival adds an entry, keeps one reference to its bag in d.bags, and selects the first
    // entry added. A departure removes its entry, but the bag stays in d.bags until OnDestroy. An
    // update rewrites the entry at the same index, keeping its selection; when DeviceEntryText
    // declines, the entry is only removed.
    bool closed = false;
    Properties p(bag);
    if (event == OE_DEVICE_ARRIVAL && p.Describable()) {
        if (std::optional<std::u16string> text = DeviceEntryText(p.device, false)) {
            LRESULT item = SendMessageW(d.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text->c_str()));
            // A negative index (LB_ERR or LB_ERRSPACE) means nothing was added, so the bag is not
            // kept.
            if (item >= 0) {
                bag->AddRef();
                d.bags.push_back(bag);
                SendMessageW(d.list, LB_SETITEMDATA, WPARAM(item), reinterpret_cast<LPARAM>(bag));
                if (SendMessageW(d.list, LB_GETCURSEL, 0, 0) == LB_ERR)
                    SendMessageW(d.list, LB_SETCURSEL, WPARAM(item), 0);
            }
        }
    } else if (event == OE_DEVICE_DEPARTURE && p.HasAddress()) {
        if (int item = ItemOf(d, bag); item >= 0) SendMessageW(d.list, LB_DELETESTRING, WPARAM(item), 0);
    } else if (event == OE_DEVICE_UPDATE && p.HasAddress() && p.Describable()) {
        if (int item = ItemOf(d, bag); item >= 0) {
            const bool selected = SendMessageW(d.list, LB_GETCURSEL, 0, 0) == item;
            SendMessageW(d.list, LB_DELETESTRING, WPARAM(item), 0);
            if (std::optional<std::u16string> text = DeviceEntryText(p.device, true)) {
                SendMessageW(d.list, LB_INSERTSTRING, WPARAM(item), reinterpret_cast<LPARAM>(text->c_str()));
                SendMessageW(d.list, LB_SETITEMDATA, WPARAM(item), reinterpret_cast<LPARAM>(bag));
                if (selected) SendMessageW(d.list, LB_SETCURSEL, WPARAM(item), 0);
            }
        }
        // A change binds on its own only when there is no choice to make.
        if (SendMessageW(d.list, LB_GETCOUNT, 0, 0) == 1) {
            Finish(d);
            closed = true;
        }
    }
    return closed;
}

void OnDestroy(Discovery& d) {
    if (d.point) {
        d.point->Unadvise(d.cookie);
        d.point->Release();
        d.point = nullptr;
    }
    if (d.enumerating) {
        d.obex->StopDeviceEnum();
        d.enumerating = false;
    }
    // Releases the references taken at arrival, including those of entries that have since
    // departed.
    for (IPropertyBag* bag : d.bags) bag->Release();
    d.bags.clear();
    if (d.container) d.container->Release();
    d.container = nullptr;
}

BOOL DeviceDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find g_discovery null and return FALSE.
    if (msg == WM_INITDIALOG) g_discovery = reinterpret_cast<Discovery*>(lParam);
    Discovery* d = g_discovery;
    if (!d) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: {
            std::lock_guard lock(d->lock);
            OnInit(*d, dialog);
            return TRUE;
        }
        case kMsgDeviceEvent: {
            auto* bag = reinterpret_cast<IPropertyBag*>(lParam);
            std::lock_guard lock(d->lock);
            if (bag) {
                OnDeviceEvent(*d, OBEX_EVENT(wParam), bag);
                // Released after the handler even when the event closed the dialog. The bag kept
                // in d.bags holds its own reference.
                bag->Release();  // the sink's reference
            }
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_DEVICES:
                    // A double tap on an entry binds it, as the caption's OK does.
                    if (HIWORD(wParam) != LBN_DBLCLK) return FALSE;
                    [[fallthrough]];
                case IDOK: {
                    std::lock_guard lock(d->lock);
                    Finish(*d);
                    return TRUE;
                }
                case IDC_CANCEL_SEARCH:
                case IDCANCEL:
                    // Leaving discovery leaves the program.
                    if (TheApp().panel) DestroyWindow(TheApp().panel);
                    TheApp().panel = nullptr;
                    PostQuitMessage(0);
                    EndDialog(dialog, 0);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY: {
            std::lock_guard lock(d->lock);
            OnDestroy(*d);
            return FALSE;
        }
    }
    return FALSE;
}

}  // namespace

// The Discovery lives on this stack frame and reaches the procedure through lParam. The dialog is
// modal, so it outlives every handler. Clearing g_discovery afterwards leaves a later run to start
// from WM_INITDIALOG again.
IObexDevice* SelectDevice(HWND owner) {
    StartServerAndWatch();
    Discovery d;
    d.obex = TheApp().obex;
    // The wide template is used when the screen is rotated, as for the panel.
    const int dialog = ReadIsRotate() ? IDD_DISCOVERY_WIDE : IDD_DISCOVERY;
    DialogBoxParamW(TheApp().instance, MAKEINTRESOURCEW(dialog), owner, DeviceDlgProc, reinterpret_cast<LPARAM>(&d));
    g_discovery = nullptr;
    return d.bound;
}

}  // namespace beamery
