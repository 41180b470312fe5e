// The component interfaces: discovery from the configuration, devices over
// our own server, the server as a service of the services manager.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/kernel/guid.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/services.h"
#include "platform/kernel/sync.h"
#include "platform/obex/interfaces.h"
#include "platform/obex/peers.h"
#include "platform/obex/server_service.h"
#include "platform/obex/tests/obex_testing.h"

namespace obex {
namespace {

using testing::Names;
using testing::Pattern;
using testing::ReadHostFile;
using testing::ScriptedPeer;

// Creates the component objects the way programs do.
template <class T>
T* Create(REFCLSID clsid, REFIID iid) {
    // The pointer stays null if creation fails. The EXPECT records that failure, and callers check
    // for null.
    T* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object)), S_OK);
    return object;
}

std::u16string TextProp(IPropertyBag* bag, const char16_t* name) {
    VARIANT v;
    if (FAILED(bag->Read(name, &v, nullptr)) || v.vt != VT_BSTR) {
        VariantClear(&v);
        return u"<none>";
    }
    // The BSTR is copied before VariantClear frees it.
    std::u16string text = v.bstrVal;
    VariantClear(&v);
    return text;
}

// Records the events it hears and signals each one.
class RecordingSink final : public IObexSink {
public:
    // One notification, holding the event, the bag's address, and the name read from the bag at
    // the moment it was heard.
    struct Heard {
        OBEX_EVENT event;
        IPropertyBag* bag;  // identity only: compared, never called
        std::u16string name;
    };
    // The event auto-resets, so each SetEvent wakes a single wait.
    RecordingSink() : signal_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~RecordingSink() { CloseHandle(signal_); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IObexSink) {
            AddRef();
            *object = static_cast<IObexSink*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Counting only, with no self-delete: the sink lives on the test's stack. refs() lets a test
    // check that Unadvise gave back every reference the connection point took.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    // The first object is asked for its property bag. The name is read while that reference is
    // held.
    HRESULT Notify(OBEX_EVENT event, IUnknown* first, IUnknown*) override {
        IPropertyBag* bag = nullptr;
        first->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&bag));
        {
            std::lock_guard lock(mu_);
            heard_.push_back({event, bag, TextProp(bag, kPropName)});
        }
        // The reference taken by QueryInterface is dropped here. heard_ keeps only the pointer
        // value, for comparing identity.
        bag->Release();
        // The signal comes after the push under the lock, so a woken waiter always finds the new
        // entry.
        SetEvent(signal_);
        return S_OK;
    }

    // Waits until `count` events were heard (a generous bound keeps a broken
    // build from hanging: it is not a measure of speed).
    std::vector<Heard> WaitFor(size_t count) {
        // The count is checked under the lock before each wait. Because the event stays set until
        // a wait consumes it, a signal sent between the check and the wait is not lost.
        for (;;) {
            {
                std::lock_guard lock(mu_);
                if (heard_.size() >= count) return heard_;
            }
            // If no event comes within 20 seconds, the test fails and gets back whatever was heard
            // so far.
            if (WaitForSingleObject(signal_, 20'000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "no event";
                std::lock_guard lock(mu_);
                return heard_;
            }
        }
    }
    int refs() const { return refs_; }

private:
    // The count starts at 1 for the owner on the stack.
    std::atomic<int> refs_{1};
    HANDLE signal_;
    std::mutex mu_;
    std::vector<Heard> heard_;
};

class ObexCom : public testing::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // COM starts after the server and, in TearDown, stops before it, in reverse order.
        ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        ServerTest::TearDown();
    }

    // Writes one peer under kPeersKey\key, with a name, a loopback address and a port: the values
    // that discovery reads.
    static void ConfigurePeer(const std::u16string& key, const std::u16string& name, DWORD port) {
        std::u16string path = std::u16string(kPeersKey) + u"\\" + key;
        registry::WriteString(HKEY_LOCAL_MACHINE, path, kPropName, name);
        registry::WriteString(HKEY_LOCAL_MACHINE, path, kPropAddress, u"127.0.0.1");
        registry::WriteDword(HKEY_LOCAL_MACHINE, path, kPropPort, port);
    }

    // A bag that points at our test server.
    IPropertyBag* ServerBag(VARIANT port) {
        IPropertyBag* bag = nullptr;
        EXPECT_EQ(com::CreatePropertyBag(&bag), S_OK);
        VARIANT address;
        VariantInit(&address);
        address.vt = VT_BSTR;
        address.bstrVal = SysAllocString(u"127.0.0.1");
        bag->Write(kPropAddress, &address);
        VariantClear(&address);
        bag->Write(kPropPort, &port);
        VariantClear(&port);
        return bag;
    }
    // Ports are built either as a number or as text, so that both forms BindToDevice sees can be
    // tested.
    static VARIANT PortNumber(LONG n) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = n;
        return v;
    }
    static VARIANT PortText(const char16_t* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
        return v;
    }

    // The bag is released right after binding, so the device must keep what it needs from it.
    IObexDevice* BoundDevice(IObex* obex) {
        IPropertyBag* bag = ServerBag(PortNumber(server_->port()));
        IObexDevice* device = nullptr;
        EXPECT_EQ(obex->BindToDevice(bag, &device), S_OK);
        bag->Release();
        return device;
    }
};

TEST_F(ObexCom, AFreshDeviceKnowsItsOwnServerAsLoopback) {
    // On a fresh device, the only configured peer is the loopback entry at the default server
    // port.
    std::vector<PeerConfig> peers = ReadPeers();
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].name, u"Loopback");
    EXPECT_EQ(peers[0].address, u"127.0.0.1");
    EXPECT_EQ(peers[0].port, std::optional<DWORD>(kDefaultServerPort));
    GUID transport{};
    // The transport is stored as a CLSID string. It must parse, and it must name the IrDA
    // transport.
    EXPECT_EQ(CLSIDFromString(peers[0].transport.c_str(), &transport), S_OK);
    EXPECT_EQ(transport, CLSID_IrdaTransport);
    EXPECT_FALSE(peers[0].serviceUuid);
}

TEST_F(ObexCom, PeersArriveLeaveChangeAndArriveAgainWithTheirBags) {
    ConfigurePeer(u"a", u"Alpha", 650);
    IObex* obex = Create<IObex>(CLSID_Obex, IID_IObex);
    ASSERT_NE(obex, nullptr);
    EXPECT_EQ(obex->StartDeviceEnum(), E_UNEXPECTED);  // not initialised
    ASSERT_EQ(obex->Initialize(), S_OK);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(obex->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(IID_IObexSink, &point), S_OK);
    RecordingSink sink;
    DWORD cookie = 0;
    // The sink is passed without an AddRef. The connection point takes its own reference, which
    // Unadvise must return (checked by refs() later).
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    ASSERT_EQ(obex->StartDeviceEnum(), S_OK);

    // Alpha was configured before enumeration began, so it is the first arrival.
    std::vector<RecordingSink::Heard> heard = sink.WaitFor(1);
    EXPECT_EQ(heard[0].event, OE_DEVICE_ARRIVAL);
    EXPECT_EQ(heard[0].name, u"Alpha");
    IPropertyBag* alpha = heard[0].bag;

    // A peer added while enumeration runs is announced as a new arrival.
    ConfigurePeer(u"b", u"Beta", 700);
    heard = sink.WaitFor(2);
    EXPECT_EQ(heard[1].event, OE_DEVICE_ARRIVAL);
    EXPECT_EQ(heard[1].name, u"Beta");

    // Changing a value of a known peer, here its port to the text "p", is reported as an update.
    registry::WriteString(HKEY_LOCAL_MACHINE, std::u16string(kPeersKey) + u"\\a", kPropPort, u"p");
    heard = sink.WaitFor(3);
    EXPECT_EQ(heard[2].event, OE_DEVICE_UPDATE);
    EXPECT_EQ(heard[2].bag, alpha);  // the same bag, so a list finds its entry

    registry::Key peers;
    ASSERT_EQ(peers.Open(HKEY_LOCAL_MACHINE, kPeersKey), ERROR_SUCCESS);
    // Deleting the peer's key reports a departure carrying the same bag as its arrival.
    ASSERT_EQ(RegDeleteKeyW(peers.get(), u"a"), ERROR_SUCCESS);
    heard = sink.WaitFor(4);
    EXPECT_EQ(heard[3].event, OE_DEVICE_DEPARTURE);
    EXPECT_EQ(heard[3].bag, alpha);

    // The same peer written again after its departure arrives anew.
    ConfigurePeer(u"a", u"Alpha", 650);
    heard = sink.WaitFor(5);
    EXPECT_EQ(heard[4].event, OE_DEVICE_ARRIVAL);
    EXPECT_EQ(heard[4].name, u"Alpha");

    EXPECT_EQ(obex->StopDeviceEnum(), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // The sink is back to its own single reference.
    EXPECT_EQ(sink.refs(), 1);
    point->Release();
    container->Release();
    // A final count of 0 shows that neither enumeration nor the connection point still holds the
    // object.
    EXPECT_EQ(obex->Release(), 0u);
}

TEST_F(ObexCom, ADevicePushesAnObjectByteExactAndAbortLeavesNothing) {
    IObex* obex = Create<IObex>(CLSID_Obex, IID_IObex);
    ASSERT_EQ(obex->Initialize(), S_OK);
    IObexDevice* device = BoundDevice(obex);
    ASSERT_NE(device, nullptr);
    auto* headers = Create<IHeaderCollection>(CLSID_HeaderCollection, IID_IHeaderCollection);
    // The same header collection carries the connect and then the name for each Put.
    ASSERT_EQ(device->Connect(nullptr, 0, headers), S_OK);
    ASSERT_EQ(headers->AddName(u"sent.bin"), S_OK);

    const std::vector<uint8_t> body = Pattern(12'000);
    IStream* stream = nullptr;
    // Each Write on the returned stream sends data, and Commit ends the object.
    ASSERT_EQ(device->Put(headers, &stream), S_OK);
    for (size_t at = 0; at < body.size(); at += 5000) {
        ULONG n = ULONG(std::min<size_t>(5000, body.size() - at)), written = 0;
        ASSERT_EQ(stream->Write(body.data() + at, n, &written), S_OK);
        EXPECT_EQ(written, n);
    }
    EXPECT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(stream->Write(body.data(), 1, nullptr), STG_E_REVERTED);  // the object is over
    stream->Release();

    headers->AddName(u"dropped.bin");
    // The second object is aborted after 10'000 bytes. The abort must leave no file, and it turns
    // the stream's Commit into STG_E_REVERTED.
    ASSERT_EQ(device->Put(headers, &stream), S_OK);
    ASSERT_EQ(stream->Write(body.data(), 10'000, nullptr), S_OK);
    EXPECT_EQ(device->Abort(headers), S_OK);
    EXPECT_EQ(stream->Commit(STGC_DEFAULT), STG_E_REVERTED);
    stream->Release();

    headers->AddName(u"released.bin");
    ASSERT_EQ(device->Put(headers, &stream), S_OK);
    ASSERT_EQ(stream->Write(body.data(), 3, nullptr), S_OK);
    // The third object is never committed, yet it is expected to be stored once the stream is
    // released.
    stream->Release();  // ends the object

    EXPECT_EQ(device->Disconnect(headers), S_OK);
    headers->Release();
    device->Release();
    obex->Release();
    StopServer();
    // Names come back sorted. dropped.bin must be absent.
    EXPECT_EQ(Names(Inbox()), (std::vector<std::string>{"released.bin", "sent.bin"}));
    EXPECT_EQ(ReadHostFile(Inbox() / "sent.bin"), body);
}

TEST_F(ObexCom, AnUnauthorizedAnswerToConnectIsItsOwnError) {
    // A bare refusal with no connect fields.
    ScriptedPeer peer({{kRspUnauthorized, 0x00, 0x03}});
    IObex* obex = Create<IObex>(CLSID_Obex, IID_IObex);
    IPropertyBag* bag = ServerBag(PortNumber(peer.port()));
    IObexDevice* device = nullptr;
    ASSERT_EQ(obex->BindToDevice(bag, &device), S_OK);
    // An unauthorized answer maps to its own error code instead of a generic failure.
    EXPECT_EQ(device->Connect(nullptr, 0, nullptr), OBEX_E_CONNECT_UNAUTHORIZED);
    // Connecting with a password is not supported.
    EXPECT_EQ(device->Connect(u"secret", 0, nullptr), E_NOTIMPL);
    device->Release();
    bag->Release();
    obex->Release();
}

TEST_F(ObexCom, BindingRefusesABagWithoutAUsableAddressOrPort) {
    IObex* obex = Create<IObex>(CLSID_Obex, IID_IObex);
    // Refused ports: zero, a number above 65535, text that is not a number, digits followed by
    // letters, and empty text.
    const VARIANT ports[] = {PortNumber(0), PortNumber(70'000), PortText(u"abc"), PortText(u"65a"), PortText(u"")};
    for (const VARIANT& port : ports) {
        IPropertyBag* bag = ServerBag(port);
        // The out pointer is seeded with a non-null value, so the test sees BindToDevice clear it
        // on failure.
        IObexDevice* device = reinterpret_cast<IObexDevice*>(1);
        EXPECT_EQ(obex->BindToDevice(bag, &device), E_INVALIDARG);
        EXPECT_EQ(device, nullptr);
        bag->Release();
    }
    IPropertyBag* empty = nullptr;
    com::CreatePropertyBag(&empty);
    IObexDevice* device = nullptr;
    // A bag with no address and port, and a null bag, are both invalid.
    EXPECT_EQ(obex->BindToDevice(empty, &device), E_INVALIDARG);
    EXPECT_EQ(obex->BindToDevice(nullptr, &device), E_INVALIDARG);
    empty->Release();
    // A port given as digits in text binds.
    IPropertyBag* text = ServerBag(PortText(u"6500"));
    EXPECT_EQ(obex->BindToDevice(text, &device), S_OK);
    device->Release();
    text->Release();
    obex->Release();
}

TEST_F(ObexCom, TheServerRunsAsTheServiceOBX0) {
    // The fixture's server is stopped so that the service's own server is the one listening on the
    // chosen port.
    StopServer();
    const uint16_t port = testing::FreePort();
    // The service's server reads its port from the Port value under kServerKey.
    registry::WriteDword(HKEY_LOCAL_MACHINE, kServerKey, u"Port", port);
    // Registering with prefix OBX and index 0 is what makes the name OBX0:.
    HANDLE service = RegisterService(u"OBX", 0, kServerModule, 1);
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(ServiceIoControl(service, kIoctlStartServer, nullptr, 0, nullptr, 0, nullptr, nullptr));
    // A second start request also succeeds.
    EXPECT_TRUE(ServiceIoControl(service, kIoctlStartServer, nullptr, 0, nullptr, 0, nullptr, nullptr));
    // An unknown control code fails.
    EXPECT_FALSE(ServiceIoControl(service, 0x1234, nullptr, 0, nullptr, 0, nullptr, nullptr));
    {
        // A success answer to a raw CONNECT shows that the service's server is listening.
        testing::RawPeer peer(port);
        EXPECT_TRUE(peer.connected());
        peer.Send(testing::ConnectRequest());
        std::optional<std::vector<uint8_t>> answer = peer.Answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)[0], kRspSuccess);
    }
    WCHAR name[] = u"OBX0:";
    // Looking the service up by its device name returns the registered handle.
    EXPECT_EQ(GetServiceHandle(name, nullptr, nullptr), service);
    EXPECT_TRUE(DeregisterService(service));
    // After deregistering, nothing listens on the port any more.
    testing::RawPeer late(port);
    EXPECT_FALSE(late.connected());
}

}  // namespace
}  // namespace obex
