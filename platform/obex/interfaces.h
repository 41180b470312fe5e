// The OBEX component interfaces programs use: IObex finds peers and binds
// one, IObexDevice connects to it and pushes objects, IHeaderCollection
// carries an object's headers, IObexSink hears of peers coming and going.
//
// A peer is offered as a property bag with the properties named below; the
// bag is the same object for the life of one enumeration, so a program can
// find its entry for a device that left or changed.
#pragma once
#include "platform/kernel/com.h"
#include "platform/kernel/connpoint.h"
#include "platform/kernel/propbag.h"
#include "platform/kernel/stream.h"

constexpr CLSID CLSID_Obex{0x30A7BC00, 0x59B6, 0x40BB, {0xAA, 0x2B, 0x89, 0xEB, 0x49, 0xEF, 0x27, 0x4E}};
constexpr CLSID CLSID_HeaderCollection{0x30A7BC01, 0x59B6, 0x40BB, {0xAA, 0x2B, 0x89, 0xEB, 0x49, 0xEF, 0x27, 0x4E}};
constexpr IID IID_IObex{0x0C5A5B12, 0x2979, 0x42D1, {0x9E, 0x15, 0xA6, 0x3E, 0x34, 0x38, 0x3B, 0x58}};
constexpr IID IID_IHeaderCollection{0x6561D66B, 0x8CC1, 0x49F9, {0x80, 0x71, 0x63, 0x2D, 0x28, 0x8E, 0xDA, 0xF3}};
constexpr IID IID_IObexSink{0x80DFC5AB, 0xBF07, 0x4612, {0xBA, 0xCE, 0xAE, 0xBC, 0x01, 0x29, 0x59, 0x0A}};
constexpr IID IID_IObexDevice{0x30A7BC04, 0x59B6, 0x40BB, {0xAA, 0x2B, 0x89, 0xEB, 0x49, 0xEF, 0x27, 0x4E}};

// Transports a peer's "Transport" property names. Every peer is reached over
// TCP here; a Bluetooth peer is one configured with that label.
constexpr GUID CLSID_BthTransport{0x30A7BC03, 0x59B6, 0x40BB, {0xAA, 0x2B, 0x89, 0xEB, 0x49, 0xEF, 0x27, 0x4E}};
constexpr GUID CLSID_IrdaTransport{0x30A7BC02, 0x59B6, 0x40BB, {0xAA, 0x2B, 0x89, 0xEB, 0x49, 0xEF, 0x27, 0x4E}};

// The peer's bag.
constexpr char16_t kPropName[] = u"Name";                // VT_BSTR
constexpr char16_t kPropAddress[] = u"Address";          // VT_BSTR, a numeric address or a host name
constexpr char16_t kPropPort[] = u"Port";                // VT_I4 (VT_BSTR when configured as text)
constexpr char16_t kPropTransport[] = u"Transport";      // VT_BSTR, a braced GUID
constexpr char16_t kPropServiceUuid[] = u"ServiceUUID";  // VT_BSTR, ";"-separated braced UUIDs

// The peer refused CONNECT with "unauthorized" (it wants a password).
constexpr HRESULT OBEX_E_CONNECT_UNAUTHORIZED = HRESULT(0x8004050Du);

enum OBEX_EVENT : DWORD {
    OE_DEVICE_ARRIVAL = 5,
    OE_DEVICE_DEPARTURE = 6,
    OE_DEVICE_UPDATE = 7,
};

struct IHeaderCollection : IUnknown {
    // The object's name (sent as the Name header); a second call replaces it.
    virtual HRESULT AddName(LPCWSTR name) = 0;
    // Its size in bytes (sent as Length).
    virtual HRESULT AddLength(DWORD length) = 0;
    virtual HRESULT RemoveAll() = 0;

protected:
    ~IHeaderCollection() = default;
};

struct IObexDevice : IUnknown {
    // Opens the link and sends CONNECT. A password (authentication) is not
    // offered: a non-empty one gives E_NOTIMPL.
    virtual HRESULT Connect(LPCWSTR password, DWORD capability, IHeaderCollection* headers) = 0;
    virtual HRESULT Disconnect(IHeaderCollection* headers) = 0;
    // Starts an object named by the collection; its body goes to *stream.
    // Commit on the stream ends the object and says whether the peer stored
    // it; releasing the stream without Commit or Abort ends it too.
    virtual HRESULT Put(IHeaderCollection* headers, IStream** stream) = 0;
    // Gives up the object being sent: the peer keeps nothing of it.
    virtual HRESULT Abort(IHeaderCollection* headers) = 0;

protected:
    ~IObexDevice() = default;
};

struct IObexSink : IUnknown {
    // `first` is the peer's property bag for the device events.
    virtual HRESULT Notify(OBEX_EVENT event, IUnknown* first, IUnknown* second) = 0;

protected:
    ~IObexSink() = default;
};

struct IObex : IUnknown {
    virtual HRESULT Initialize() = 0;
    virtual HRESULT Shutdown() = 0;
    // Tells the advised sinks of the peers: one arrival for each peer
    // configured, before it returns (on the calling thread), then departures,
    // updates and arrivals on its own thread as the configuration changes,
    // until StopDeviceEnum.
    virtual HRESULT StartDeviceEnum() = 0;
    virtual HRESULT StopDeviceEnum() = 0;
    // A device for the peer a bag describes (nothing is sent yet).
    virtual HRESULT BindToDevice(IPropertyBag* bag, IObexDevice** device) = 0;

protected:
    ~IObex() = default;
};
