#include "platform/display/contrast.h"

#include <gtest/gtest.h>

namespace {

TEST(Contrast, FactorFollowsTheHardwareScale) {
    struct Case {
        uint8_t value;
        double factor;
    } cases[] = {{0, 1.0}, {31, 0.25}, {32, 1.03125}, {63, 2.0}, {200, 2.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(display::ContrastFactor(c.value), c.factor) << int(c.value);
}

TEST(Contrast, ScalesEachChannelAroundMidGrey) {
    const uint32_t pixels[] = {0x000000, 0xFFFFFF, 0x808080, 0x10C040};
    std::vector<uint32_t> out;
    display::ApplyContrast(pixels, 4, 0, &out);
    EXPECT_EQ(out, std::vector<uint32_t>(std::begin(pixels), std::end(pixels)));  // normal: unchanged
    display::ApplyContrast(pixels, 4, 31, &out);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x606060, 0xA0A0A0, 0x808080, 0x649070}));
    display::ApplyContrast(pixels, 4, 63, &out);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x000000, 0xFFFFFF, 0x808080, 0x00FF00}));
}

}  // namespace
