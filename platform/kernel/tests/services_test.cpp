// The services manager over a service of the test's own module.
#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/kernel/resource_module.h"
#include "platform/kernel/services.h"

namespace {

// Counters shared by the three entry points below and cleared in SetUp before each test; setting
// refuse makes TstInit return 0, which RegisterService answers with ERROR_NOT_SUPPORTED and an
// unloaded library.
struct Calls {
    int inits = 0, deinits = 0;
    DWORD lastCode = 0;
    bool refuse = false;
} g_calls;

// Gives back the context plus 100; every registration here passes context 5, so the instance is
// 105, the value that TstDeinit and TstIoControl check they are handed.
DWORD TstInit(DWORD context) {
    ++g_calls.inits;
    return g_calls.refuse ? 0 : context + 100;
}
BOOL TstDeinit(DWORD instance) {
    EXPECT_EQ(instance, 105u);
    ++g_calls.deinits;
    return TRUE;
}
// Records the code and succeeds only for 0x01040004, so a true result from ServiceIoControl shows
// the call reached this entry point with the right instance.
BOOL TstIoControl(DWORD instance, DWORD code, BYTE*, DWORD, BYTE*, DWORD, DWORD*) {
    EXPECT_EQ(instance, 105u);
    g_calls.lastCode = code;
    return code == 0x01040004;
}

// A module with no resources; its address is what module::LoadCount is asked about, to see loads
// and frees balance.
constexpr ResourceModule kSvc{"svctest", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
// Entry points are found by the registered prefix plus an underscore, so "TST" finds these and
// "ABC" finds none.
const module::Export kSvcExports[] = {
    {"TST_Init", 0, reinterpret_cast<FARPROC>(&TstInit)},
    {"TST_Deinit", 0, reinterpret_cast<FARPROC>(&TstDeinit)},
    {"TST_IOControl", 0, reinterpret_cast<FARPROC>(&TstIoControl)},
};

class Services : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before every test, together with the core module, so each test can load the
        // library by name and starts with zero calls counted.
        module::Register({u"svctest.dll", &kSvc, kSvcExports});
        services::RegisterCoreModule();
        g_calls = {};
    }
};

TEST_F(Services, RegisterFindControlDeregister) {
    // The library name differs in case from the registered "svctest.dll" and still loads;
    // GetServiceHandle later hands back the name exactly as given here.
    HANDLE h = RegisterService(u"TST", 0, u"SvcTest.dll", 5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(g_calls.inits, 1);
    EXPECT_EQ(module::LoadCount(&kSvc), 1);
    EXPECT_EQ(RegisterService(u"TST", 0, u"svctest.dll", 5), nullptr);  // one instance of a name
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // Looked up as prefix plus index plus colon, in any case: "tst0:" finds the service registered
    // as TST with index 0, while "TST1:" finds nothing.
    WCHAR name[] = u"tst0:";
    WCHAR dll[260];
    DWORD context = 0;
    EXPECT_EQ(GetServiceHandle(name, dll, &context), h);
    EXPECT_EQ(std::u16string(dll), u"SvcTest.dll");
    EXPECT_EQ(context, 5u);
    WCHAR other[] = u"TST1:";
    EXPECT_EQ(GetServiceHandle(other, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);

    EXPECT_TRUE(ServiceIoControl(h, 0x01040004, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(g_calls.lastCode, 0x01040004u);
    EXPECT_TRUE(DeregisterService(h));
    EXPECT_EQ(g_calls.deinits, 1);
    EXPECT_EQ(module::LoadCount(&kSvc), 0);
    EXPECT_FALSE(DeregisterService(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ServiceIoControl(h, 0x01040004, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetServiceHandle(name, nullptr, nullptr), nullptr);
}

TEST_F(Services, RefusesBadNamesMissingLibrariesAndARefusingInit) {
    // A prefix must be three characters, and index 10 is refused as well.
    EXPECT_EQ(RegisterService(u"TS", 0, u"svctest.dll", 5), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegisterService(u"TST", 10, u"svctest.dll", 5), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegisterService(u"TST", 0, u"nothere.dll", 5), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(RegisterService(u"ABC", 0, u"svctest.dll", 5), nullptr);  // no ABC_ entry points
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    g_calls.refuse = true;
    EXPECT_EQ(RegisterService(u"TST", 0, u"svctest.dll", 5), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(module::LoadCount(&kSvc), 0);
}

TEST_F(Services, CoreModuleExportsTheCallsByNameUnlessHidden) {
    HMODULE core = LoadLibraryW(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(GetProcAddressW(core, u"RegisterService"), reinterpret_cast<FARPROC>(&RegisterService));
    EXPECT_NE(GetProcAddressW(core, u"DeregisterService"), nullptr);
    EXPECT_NE(GetProcAddressW(core, u"GetServiceHandle"), nullptr);
    EXPECT_NE(GetProcAddressW(core, u"ServiceIoControl"), nullptr);
    FreeLibrary(core);
    // Hiding takes the calls out of the core module; re-registering at the end restores them so
    // later tests still find them.
    services::HideCoreExportsForTests();
    core = LoadLibraryW(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(GetProcAddressW(core, u"RegisterService"), nullptr);
    FreeLibrary(core);
    services::RegisterCoreModule();
}

}  // namespace
