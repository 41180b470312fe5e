/*
 * Checks KernelIoControl's panel contrast code on a temporary device. A four-byte input sets a
 * value that panel::Contrast reads back, and an IoControlRecorder keeps each accepted call with
 * its code and input bytes. Other codes, other sizes or a null input fail, set GetLastError and
 * store nothing.
 */
#include "platform/kernel/iocontrol.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/kernel/testing.h"

namespace {

TEST(KernelIoControl, ContrastIsKeptDeviceWideAndRecorded) {
    device::ScopedTempDevice dev;
    panel::IoControlRecorder recorder;
    EXPECT_FALSE(panel::Contrast());
    BYTE in[4] = {32, 0, 0, 0};
    // Set to 99 beforehand, so the test shows that the call writes 0 to it.
    DWORD returned = 99;
    ASSERT_TRUE(KernelIoControl(IOCTL_PANEL_SET_CONTRAST, in, 4, nullptr, 0, &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(panel::Contrast(), 32);
    in[0] = 0;
    // A null bytes-returned pointer is also accepted.
    ASSERT_TRUE(KernelIoControl(IOCTL_PANEL_SET_CONTRAST, in, 4, nullptr, 0, nullptr));
    EXPECT_EQ(panel::Contrast(), 0);
    auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, IOCTL_PANEL_SET_CONTRAST);
    EXPECT_EQ(calls[0].input, (std::vector<BYTE>{32, 0, 0, 0}));
}

TEST(KernelIoControl, RefusesOtherCodesAndSizes) {
    device::ScopedTempDevice dev;
    BYTE in[8] = {5};
    struct Case {
        DWORD code;
        DWORD size;
        DWORD error;
    } cases[] = {
        {0x01012025, 4, ERROR_NOT_SUPPORTED},
        {0, 0, ERROR_NOT_SUPPORTED},
        {IOCTL_PANEL_SET_CONTRAST, 3, ERROR_INVALID_PARAMETER},
        {IOCTL_PANEL_SET_CONTRAST, 8, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Only exactly four input bytes are accepted here, so sizes 3 and 8 are both refused.
        EXPECT_FALSE(KernelIoControl(c.code, in, c.size, nullptr, 0, nullptr)) << c.code;
        EXPECT_EQ(GetLastError(), c.error) << c.code;
    }
    EXPECT_FALSE(KernelIoControl(IOCTL_PANEL_SET_CONTRAST, nullptr, 4, nullptr, 0, nullptr));
    EXPECT_FALSE(panel::Contrast());  // nothing was kept
}

}  // namespace
