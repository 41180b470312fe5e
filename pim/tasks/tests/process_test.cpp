// Agendo among other processes: one instance per device, and the one
// private message another process may send it.
#include <gtest/gtest.h>

#include <algorithm>

#include "pim/tasks/list/task_list.h"
#include "pim/tasks/res/ids.h"
#include "pim/tasks/store/task_settings.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/remote.h"
#include "platform/user/user.h"
#include "tools/store-seed/seed.h"

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void TearDown() override { registry::CloseForTesting(); }
    void Seed(const std::string& fixture) {
        std::string error;
        ASSERT_TRUE(seed::ApplyFixture(fixture, &error)) << error;
    }
    // The program kept up by a script until the test closes it.
    device::Child StartStaying() {
        registry::CloseForTesting();
        return device::StartProgram({.program = "Agendo", .device = dev.dir(), .script = "stay 60000\n"});
    }
    device::ScopedTempDevice dev;
};

TEST_F(ProcessTest, ASecondStartBringsTheFirstForwardAndExits) {
    device::Child first = StartStaying();
    EXPECT_TRUE(first.WaitForLine("started"));
    const HWND frame = FindWindowW(u"WCE_YORVO_TASK", nullptr);
    ASSERT_NE(frame, nullptr);
    const device::ChildResult second = device::RunProgram({.program = "Agendo", .device = dev.dir()});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");  // it never made a frame
    EXPECT_EQ(user::remote::ForegroundAnywhere(), frame);
    EXPECT_EQ(user::remote::AllOtherTopLevel().size(), 1u);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.Finish().status, 0);
}

TEST_F(ProcessTest, OnlyTheReloadMessageIsTakenFromOutside) {
    Seed("task Subject=First\ntask Subject=Second\n");
    device::Child agendo = StartStaying();
    EXPECT_TRUE(agendo.WaitForLine("started"));
    const HWND frame = FindWindowW(u"WCE_YORVO_TASK", nullptr);
    ASSERT_NE(frame, nullptr);
    Seed("task Subject=Later Categories=Внешняя\n");
    // The list's and the views' messages carry pointers: from outside they
    // reach nothing (a delete would ask its question and wait here; a quick
    // entry, a copy or a delete would change the store).
    for (UINT message : {agendo::kMsgDeleteRows, agendo::kMsgCopyRows, agendo::kMsgToggleComplete, agendo::kMsgOpenCard,
                         agendo::kMsgHeaderChoice, agendo::kMsgQuickCreate})
        SendMessageW(frame, message, WPARAM(0x1234), LPARAM(3));
    SendMessageW(frame, agendo::kMsgReload, 0, 0);
    registry::CloseForTesting();
    // The reload merged the new task's category into the list it writes back
    // (the program may have followed the seeding by itself already).
    EXPECT_EQ(agendo::ReadCategoryList(), (std::vector<std::u16string>{u"Деловые", u"Личные", u"Внешняя"}));
    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(agendo.Finish().status, 0);
    registry::CloseForTesting();
    const std::string dump = seed::Dump();
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 3) << dump;
    for (const char* subject : {"First", "Second", "Later"})
        EXPECT_NE(dump.find("Subject=\"" + std::string(subject) + "\""), std::string::npos) << dump;
}

// Another process sends every message number to the frame, each with the
// pen's point over the list: whatever a message starts (a pen held down, a
// menu) the program goes on answering each in turn, and afterwards.
TEST_F(ProcessTest, EveryMessageNumberFromAnotherProcessIsAnswered) {
    Seed("task Subject=First\ntask Subject=Second\ntask Subject=Third\n");
    device::Child agendo = StartStaying();
    EXPECT_TRUE(agendo.WaitForLine("started"));
    const HWND frame = FindWindowW(u"WCE_YORVO_TASK", nullptr);
    ASSERT_NE(frame, nullptr);
    const LPARAM point = MAKELPARAM(60, 80);
    for (UINT message = 0; message <= 0xFFFF; ++message) {
        if (message == WM_CLOSE || message == WM_QUIT) continue;              // those end it
        if (message == WM_COPYDATA || message == WM_SETTINGCHANGE) continue;  // their lParam is our pointer
        SetLastError(ERROR_SUCCESS);
        SendMessageW(frame, message, 0, point);
        ASSERT_NE(GetLastError(), DWORD(ERROR_TIMEOUT)) << "message " << message;
    }
    SetLastError(ERROR_SUCCESS);
    SendMessageW(frame, agendo::kMsgReload, 0, 0);
    EXPECT_NE(GetLastError(), DWORD(ERROR_TIMEOUT));
    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(agendo.Finish().status, 0);
}

// A message from another process that opens a dialog (Import's file dialog, by its menu
// command) waits there for a person, and its sender stops waiting for the
// answer. The sender's later messages are answered all the same, by the
// dialog's loop, in their order; closing the dialog ends the first.
TEST_F(ProcessTest, AMessageThatOpensADialogHoldsUpNoLaterOne) {
    Seed("task Subject=First\n");
    device::Child agendo = StartStaying();
    EXPECT_TRUE(agendo.WaitForLine("started"));
    const HWND frame = FindWindowW(u"WCE_YORVO_TASK", nullptr);
    ASSERT_NE(frame, nullptr);
    SetLastError(ERROR_SUCCESS);
    SendMessageW(frame, WM_COMMAND, ID_IMPORT_TASKS, 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));  // the dialog waits for a person
    std::vector<HWND> others = user::remote::AllOtherTopLevel();
    EXPECT_EQ(others.size(), 2u);  // the frame and the dialog
    for (UINT message : {UINT(WM_NULL), agendo::kMsgReload, UINT(WM_NULL)}) {
        SetLastError(ERROR_SUCCESS);
        SendMessageW(frame, message, 0, 0);
        EXPECT_NE(GetLastError(), DWORD(ERROR_TIMEOUT)) << "message " << message;
    }
    for (HWND dialog : others)
        if (dialog != frame) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(agendo.Finish().status, 0);
}

}  // namespace
