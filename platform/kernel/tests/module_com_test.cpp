/*
 * Tests the module registry, fault injection, creation through the class table, and BSTR length
 * handling. The Modules fixture registers a test module with one named export and one export
 * reachable only by ordinal, and it clears armed faults before and after each test. Thing is
 * reference-counted and tracked by g_live, so the COM test can see that the final Release and a
 * failed creation leave no object alive.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/kernel/com.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource_module.h"

namespace {

int Seven() { return 7; }
int Eight() { return 8; }

// Only the name is set; its address serves as the HMODULE, as the first test checks.
constexpr ResourceModule kTestModule{"modtest", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
// The second entry has no name and is reached only by ordinal 8.
const module::Export kExports[] = {
    {"Seven", 0, reinterpret_cast<FARPROC>(&Seven)},
    {nullptr, 8, reinterpret_cast<FARPROC>(&Eight)},
};

class Modules : public ::testing::Test {
protected:
    void SetUp() override {
        module::Register({u"modtest.dll", &kTestModule, kExports});
        // Clearing here and in TearDown keeps an armed point from carrying over into another test.
        fault::Clear();
    }
    void TearDown() override { fault::Clear(); }
};

TEST_F(Modules, LoadsByNameAndFindsExportsByNameAndOrdinal) {
    // The folder and the letter case are ignored, so this finds the entry registered as
    // "modtest.dll".
    HMODULE m = LoadLibraryW(u"\\Windows\\ModTest.DLL");
    ASSERT_EQ(m, &kTestModule);
    EXPECT_EQ(ProcAs<int (*)()>(GetProcAddress(m, "Seven"))(), 7);
    EXPECT_EQ(ProcAs<int (*)()>(GetProcAddressW(m, u"Seven"))(), 7);
    EXPECT_EQ(ProcAs<int (*)()>(GetProcAddressW(m, MAKEINTRESOURCEW(8)))(), 8);
    EXPECT_EQ(GetProcAddress(m, "Nine"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddressW(m, MAKEINTRESOURCEW(9)), nullptr);
    EXPECT_EQ(LoadLibraryW(u"modtest"), m);  // no extension means .dll
    // Two loads give a count of 2, so two FreeLibrary calls succeed and the third fails.
    EXPECT_EQ(module::LoadCount(m), 2);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_FALSE(FreeLibrary(m));
    EXPECT_EQ(GetProcAddress(m, "Seven"), nullptr);  // no longer loaded
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Modules, MissingModuleAndInjectedFailure) {
    EXPECT_EQ(LoadLibraryW(u"nothere.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // With a count of 2 only the second check fails: the first load succeeds, the second returns
    // nullptr and the third succeeds.
    fault::Arm("module-load", 2);
    HMODULE first = LoadLibraryW(u"modtest.dll");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(LoadLibraryW(u"modtest.dll"), nullptr);
    EXPECT_NE(LoadLibraryW(u"modtest.dll"), nullptr);
    // Only the first and third loads succeeded, so two frees balance the count.
    FreeLibrary(first);
    FreeLibrary(first);
}

TEST(Faults, EnvironmentListArmsPoints) {
    ::setenv("SUITE_FAULTS", "alpha,beta:2,gamma:x", 1);
    fault::Clear();  // the list is read again at the next check
    EXPECT_TRUE(fault::Hit("alpha"));
    EXPECT_TRUE(fault::Hit("alpha"));
    EXPECT_FALSE(fault::Hit("beta"));
    EXPECT_TRUE(fault::Hit("beta"));
    EXPECT_FALSE(fault::Hit("beta"));
    EXPECT_FALSE(fault::Hit("gamma"));  // malformed count: ignored
    ::unsetenv("SUITE_FAULTS");
    fault::Clear();
    // The variable is gone, so the reread list arms nothing.
    EXPECT_FALSE(fault::Hit("alpha"));
}

// A counted object for the class table.
constexpr CLSID kClsid{0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kIid{0x12345679, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
int g_live = 0;

struct Thing : IUnknown {
    // Starts at 1 for the creator's reference, which MakeThing drops after QueryInterface.
    ULONG refs = 1;
    Thing() { ++g_live; }
    virtual ~Thing() { --g_live; }
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == kIid) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG r = --refs;
        if (!r) delete this;
        return r;
    }
};

HRESULT MakeThing(REFIID riid, void** out) {
    auto* t = new Thing;
    HRESULT hr = t->QueryInterface(riid, out);
    // If the query failed, no reference was added, so this Release deletes the Thing and g_live
    // returns to 0.
    t->Release();
    return hr;
}

TEST(Com, CreatesRegisteredClassesOnInitialisedThreads) {
    com::RegisterClass(kClsid, MakeThing);
    void* p = reinterpret_cast<void*>(1);
    // p starts non-null to show that a failure still sets it to nullptr.
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIid, &p), CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    // A non-null reserved pointer gives E_INVALIDARG. The two later inits return S_OK and then
    // S_FALSE, and each is matched by one CoUninitialize at the end.
    EXPECT_EQ(CoInitializeEx(reinterpret_cast<void*>(4), 0), E_INVALIDARG);
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_FALSE);
    ASSERT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIid, &p), S_OK);
    EXPECT_EQ(g_live, 1);
    static_cast<IUnknown*>(p)->Release();
    EXPECT_EQ(g_live, 0);
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(g_live, 0);
    CLSID other = kClsid;
    other.Data1 = 1;
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, kIid, &p), REGDB_E_CLASSNOTREG);
    // The class is registered, yet a local-server context still finds nothing.
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_LOCAL_SERVER, kIid, &p), REGDB_E_CLASSNOTREG);
    CoUninitialize();
    CoUninitialize();
}

TEST(Com, SystemStringsKeepTheirLength) {
    BSTR s = SysAllocString(u"Дела");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    // Each UTF-16 unit is 2 bytes, so 4 units give 8.
    EXPECT_EQ(SysStringByteLen(s), 8u);
    EXPECT_EQ(std::u16string(s), u"Дела");
    SysFreeString(s);
    const char16_t withZero[] = {u'a', 0, u'b'};
    // With an explicit length the embedded zero is kept, and a terminator follows at index 3.
    BSTR z = SysAllocStringLen(withZero, 3);
    EXPECT_EQ(SysStringLen(z), 3u);
    EXPECT_EQ(z[2], u'b');
    EXPECT_EQ(z[3], 0);
    SysFreeString(z);
    // Null is accepted by all three calls: allocation yields nullptr and the length reads 0.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

}  // namespace
