/*
 * Tests ReadIsRotate against the IsRotate value under HKEY_CURRENT_USER "ControlPanel" on a
 * temporary device: a missing value is created as 0, a stored DWORD is returned as it is, and a
 * value of another type or size is overwritten with 0.
 */
#include "platform/shell/rotation.h"

#include <gtest/gtest.h>

#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

namespace {

TEST(ReadIsRotate, CreatesTheKeyAndValueWhenMissingAndReadsWhatIsStored) {
    device::ScopedTempDevice dev;
    EXPECT_EQ(ReadIsRotate(), 0u);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, u"ControlPanel", u"IsRotate"), 0u);
    registry::WriteDword(HKEY_CURRENT_USER, u"ControlPanel", u"IsRotate", 1);
    EXPECT_EQ(ReadIsRotate(), 1u);
    // A value of another size is written over with 0 rather than read as garbage.
    const BYTE odd[2] = {7, 7};
    registry::WriteValue(HKEY_CURRENT_USER, u"ControlPanel", u"IsRotate", REG_BINARY, odd, sizeof odd);
    EXPECT_EQ(ReadIsRotate(), 0u);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, u"ControlPanel", u"IsRotate"), 0u);
}

}  // namespace
