#include <gtest/gtest.h>

#include "platform/kernel/device.h"
#include "platform/kernel/testing.h"

TEST(DeviceRoot, FreshRootIsLaidOut) {
    device::ScopedTempDevice dev;
    EXPECT_EQ(device::Root(), std::filesystem::weakly_canonical(dev.dir()));
    for (const char* sub : {"Windows", "My Documents", "Program Files", "Flash Disk"})
        EXPECT_TRUE(std::filesystem::is_directory(dev.dir() / sub)) << sub;
}

TEST(DeviceRoot, CommandLineOptionIsTakenOut) {
    device::ScopedTempDevice dev;
    std::string other = (dev.dir() / "other").string();
    std::string opt = "--device";
    char prog[] = "prog", keep[] = "file.lu";
    char* argv[] = {prog, opt.data(), other.data(), keep, nullptr};
    int argc = 4;
    std::string error;
    ASSERT_TRUE(device::ApplyCommandLine(argc, argv, &error));
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "file.lu");
    EXPECT_EQ(device::Root(), std::filesystem::weakly_canonical(other));

    char* bad[] = {prog, opt.data(), nullptr};
    argc = 2;
    EXPECT_FALSE(device::ApplyCommandLine(argc, bad, &error));
    EXPECT_FALSE(error.empty());
}
