// GUID text, VARIANT ownership, the memory property bag and connection points.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/text.h"
#include "platform/kernel/connpoint.h"
#include "platform/kernel/guid.h"
#include "platform/kernel/propbag.h"
#include "platform/kernel/variant.h"

namespace {

// The GUID that the braced strings in these tests spell, group by group.
constexpr GUID kSample{0x30A7BC00, 0x59B6, 0x40BB, {0xAA, 0x2B, 0x89, 0xEB, 0x49, 0xEF, 0x27, 0x4E}};

TEST(Guid, ParsesTheBracedFormInEitherCase) {
    GUID g{};
    EXPECT_EQ(CLSIDFromString(u"{30A7BC00-59B6-40BB-AA2B-89EB49EF274E}", &g), S_OK);
    EXPECT_EQ(g, kSample);
    EXPECT_EQ(IIDFromString(u"{30a7bc00-59b6-40bb-aa2b-89eb49ef274e}", &g), S_OK);
    EXPECT_EQ(g, kSample);
}

TEST(Guid, RefusesEverythingElseAndClearsTheId) {
    // Each text breaks the braced 38-character form once; the last two have a space inside the
    // final group and trailing text after an otherwise valid id.
    const char16_t* bad[] = {
        u"",
        u"30A7BC00-59B6-40BB-AA2B-89EB49EF274E",     // no braces
        u"{30A7BC00-59B6-40BB-AA2B-89EB49EF274E",    // no closing brace
        u"{30A7BC00-59B6-40BB-AA2B-89EB49EF274E}x",  // longer
        u"{30A7BC00+59B6-40BB-AA2B-89EB49EF274E}",   // dash missing
        u"{30A7BC0G-59B6-40BB-AA2B-89EB49EF274E}",   // not hex
        u"{30A7BC00-59B6-40BB-AA2B-89EB49EF27 4}",
        u"{00001105-0000-1000-8000-00805f9b34fb};{",
    };
    for (const char16_t* text : bad) {
        // Starts non-zero so the check shows that a refused parse clears the output.
        GUID g = kSample;
        EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING) << Utf16ToUtf8(text);
        EXPECT_EQ(g, GUID{});
    }
    GUID g{};
    EXPECT_EQ(CLSIDFromString(nullptr, &g), CO_E_CLASSSTRING);
    // IIDFromString reports its own code, CO_E_IIDSTRING, where CLSIDFromString gives
    // CO_E_CLASSSTRING.
    EXPECT_EQ(IIDFromString(u"x", &g), CO_E_IIDSTRING);
}

TEST(Guid, WritesTheBracedFormAndReadsItBack) {
    OLECHAR text[39];
    // The braced form needs 38 characters plus the terminator, so 38 slots are too few and give 0,
    // while 39 returns the count with the terminator.
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);
    ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{30A7BC00-59B6-40BB-AA2B-89EB49EF274E}");
    GUID back{};
    EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, kSample);
}

// Counts its references; the tests check that values give back what they hold.
struct Counted : IUnknown {
    // Starts at 1 for the test's own hold; Release never deletes, so the object can live on the
    // stack and the count can be read.
    std::atomic<int> refs{1};
    HRESULT QueryInterface(REFIID riid, void** object) override {
        // Only IUnknown answers, and a reference is added before the pointer is handed out.
        if (riid == IID_IUnknown) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
};

TEST(Variant, CopyOwnsItsStringAndReferenceAndClearGivesThemBack) {
    Counted object;
    VARIANT a, b, c;
    VariantInit(&a);
    VariantInit(&b);
    VariantInit(&c);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"Loopback");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // The copy holds its own string, not the source's pointer.
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(std::u16string(b.bstrVal), u"Loopback");
    c.vt = VT_UNKNOWN;
    c.punkVal = &object;
    // This reference belongs to c, so refs is 2 before the copy into b adds a third.
    object.AddRef();
    ASSERT_EQ(VariantCopy(&b, &c), S_OK);  // the old string of b is freed here
    EXPECT_EQ(object.refs, 3);
    EXPECT_EQ(VariantClear(&b), S_OK);
    EXPECT_EQ(b.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(&c), S_OK);
    // Clearing b and c gave back one reference each, 3 down to 1.
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(VariantClear(&a), S_OK);
    VARIANT odd;
    VariantInit(&odd);
    odd.vt = 0x4000;
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(&a, &odd), DISP_E_BADVARTYPE);
}

TEST(PropertyBag, ReadsWhatWasWrittenAndRefusesUnknownNames) {
    IPropertyBag* bag = nullptr;
    // The bag starts with one reference owned by the caller; the final Release returning 0 shows
    // nothing else still holds it.
    ASSERT_EQ(com::CreatePropertyBag(&bag), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 650;
    EXPECT_EQ(bag->Write(u"Port", &v), S_OK);
    v.lVal = 6500;
    EXPECT_EQ(bag->Write(u"Port", &v), S_OK);  // replaces
    VARIANT out;
    EXPECT_EQ(bag->Read(u"Port", &out, nullptr), S_OK);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, 6500);
    // A failed Read still resets out, which held VT_I4 from the read before, to VT_EMPTY.
    EXPECT_EQ(bag->Read(u"Name", &out, nullptr), E_INVALIDARG);
    EXPECT_EQ(out.vt, VT_EMPTY);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(bag->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(bag->Release(), 0u);
}

constexpr IID kEvents{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

struct Source : IConnectionPointContainer {
    std::atomic<int> refs{1};
    // Built with its container and the interface id it serves, which GetConnectionPointContainer
    // and GetConnectionInterface hand back.
    com::ConnectionPoint point{this, kEvents};
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }
};

// Answers the event interface only when told to.
struct Listener : Counted {
    // When false, QueryInterface falls through to Counted, which answers only IUnknown.
    bool speaksEvents = true;
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == kEvents && speaksEvents) {
            AddRef();
            *object = this;
            return S_OK;
        }
        return Counted::QueryInterface(riid, object);
    }
};

TEST(ConnectionPoint, AdviseKeepsTheSinkUntilUnadvise) {
    Source source;
    Listener sink;
    DWORD cookie = 0;
    ASSERT_EQ(source.point.Advise(&sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // The point keeps one reference to the sink while it is advised.
    EXPECT_EQ(sink.refs, 2);
    std::vector<IUnknown*> sinks = source.point.Sinks();
    ASSERT_EQ(sinks.size(), 1u);
    EXPECT_EQ(sinks[0], &sink);
    // Sinks hands out each sink with a reference the caller must release.
    sinks[0]->Release();
    EXPECT_EQ(source.point.Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(source.point.Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.refs, 1);
    EXPECT_TRUE(source.point.Sinks().empty());
    EXPECT_EQ(source.point.Unadvise(cookie), CONNECT_E_NOCONNECTION);

    IConnectionPointContainer* back = nullptr;
    EXPECT_EQ(source.point.GetConnectionPointContainer(&back), S_OK);
    EXPECT_EQ(back, &source);
    // The container comes back with an added reference, which the caller gives back.
    back->Release();
    IID iid{};
    EXPECT_EQ(source.point.GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, kEvents);
}

TEST(ConnectionPoint, RefusesASinkWithoutTheEventInterface) {
    Source source;
    Listener sink;
    sink.speaksEvents = false;
    DWORD cookie = 7;
    EXPECT_EQ(source.point.Advise(&sink, &cookie), CONNECT_E_CANNOTCONNECT);
    // A refused Advise zeroes the cookie, and the sink's count stays at 1, so the refusal keeps no
    // reference.
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(source.point.Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(sink.refs, 1);
}

}  // namespace
