#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/device_start.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"

TEST(Processes, RecorderSeesLaunchesAndOnlyInstalledProgramsStart) {
    device::ScopedTempDevice dev;
    process::LaunchRecorder recorder;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(
        CreateProcessW(u"\\Windows\\Tasks.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_FALSE(CreateProcessW(u"\\Windows\\Calendar.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &pi));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(pi.hProcess, nullptr);
    // Without a program name, the first word of the command line is the program.
    ASSERT_TRUE(CreateProcessW(nullptr, u"\"\\Windows\\contacts.exe\" NAME,Ivan Petrov", nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(CreateProcessW(u"LUMO", u"\\My Documents\\book.lu", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, nullptr));

    auto launches = recorder.launches();
    ASSERT_EQ(launches.size(), 4u);
    EXPECT_EQ(launches[0].binary, "Agendo");
    EXPECT_EQ(launches[1].application, u"\\Windows\\Calendar.exe");
    EXPECT_EQ(launches[1].binary, "");
    EXPECT_EQ(launches[2].application, u"\\Windows\\contacts.exe");
    EXPECT_EQ(launches[2].commandLine, u"NAME,Ivan Petrov");
    EXPECT_EQ(launches[2].binary, "Addrix");
    EXPECT_EQ(launches[3].binary, "Lumo");  // a bare name is looked for in \Windows, with ".exe"
    EXPECT_EQ(launches[3].commandLine, u"\\My Documents\\book.lu");
}

// The address reaches the opener as one argument, however it is spelt; the
// hook's answer is the result.
TEST(Processes, AddressOpenerGetsTheAddressWhole) {
    device::ScopedTempDevice dev;
    std::vector<process::Launch> seen;
    bool answer = true;
    process::SetLaunchHook([&](const process::Launch& launch) {
        seen.push_back(launch);
        return answer;
    });
    EXPECT_TRUE(process::OpenAddress(u"https://example.org/a b?q=\"x\"; rm -rf ~"));
    answer = false;
    EXPECT_FALSE(process::OpenAddress(u"mailto:a@example.org"));
    EXPECT_FALSE(process::OpenAddress(u""));
    process::SetLaunchHook(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].application, process::kAddressOpener);
    EXPECT_EQ(seen[0].commandLine, u"https://example.org/a b?q=\"x\"; rm -rf ~");
    EXPECT_EQ(seen[0].binary, "xdg-open");
    EXPECT_EQ(seen[1].commandLine, u"mailto:a@example.org");
}

TEST(Processes, ChildGetsAnArgumentVectorAndTheDeviceRoot) {
    device::ScopedTempDevice dev;
    std::filesystem::path bin = dev.dir() / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::path out = dev.dir() / "args.txt";
    {
        std::ofstream probe(bin / "probe");
        probe << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" << out.string() << ".tmp\"\nmv \""
              << out.string() << ".tmp\" \"" << out.string() << "\"\nexit 7\n";
    }
    std::filesystem::permissions(bin / "probe", std::filesystem::perms::owner_all);
    const char* old = getenv("SUITE_BIN_DIR");
    std::string saved = old ? old : "";
    setenv("SUITE_BIN_DIR", bin.c_str(), 1);
    process::InstallProgram(u"/Windows/Probe.exe", "probe");

    PROCESS_INFORMATION pi{};
    const char16_t* line = u"a \"b c\"; $HOME `x` | >y";
    BOOL started =
        CreateProcessW(u"\\windows\\probe.exe", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi);
    if (old) setenv("SUITE_BIN_DIR", saved.c_str(), 1);
    else unsetenv("SUITE_BIN_DIR");
    ASSERT_TRUE(started) << GetLastError();
    EXPECT_NE(pi.dwProcessId, 0u);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 7u);
    // Once it has exited (and its pid may belong to another process), a
    // TerminateProcess signals nothing and leaves the code as it was.
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 99));
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    // The command line comes after "--": whatever it says, it is no option of the child.
    EXPECT_EQ(got.str(),
              "[--device]\n[" + device::Root().string() + "]\n[--launched]\n[--]\n[" + Utf16ToUtf8(line) + "]\n");

    // The child takes the device option out and reads the same command line back.
    std::string args[] = {"probe", "--device",       device::Root().string(), process::kLaunchedOption,
                          "--",    Utf16ToUtf8(line)};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), nullptr};
    int argc = 6;
    ASSERT_TRUE(device::ApplyCommandLine(argc, argv, nullptr));
    EXPECT_EQ(process::CommandLineFromArguments(argc, argv), line);

    // A program that is installed but whose binary is missing fails as a missing file.
    process::InstallProgram(u"\\Windows\\Gone.exe", "no-such-binary");
    EXPECT_FALSE(
        CreateProcessW(u"\\Windows\\Gone.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Processes, OnlyTheBundlesProcessesCanBeOpened) {
    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(self, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(CloseHandle(self));
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, 1), nullptr);  // the host's init is not ours
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, 0x7FFFFFF0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
