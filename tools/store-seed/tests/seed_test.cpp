/*
 * Tests for store-seed, each on its own temporary device where needed. They check that the parser
 * unquotes values and rejects malformed lines with line-numbered errors, that a fixture written by
 * Apply comes back unchanged from Dump, and that the store's no-date dumps as an absent field.
 */
#include <gtest/gtest.h>

#include "platform/kernel/testing.h"
#include "tools/store-seed/seed.h"

namespace {

TEST(StoreSeed, ParsesQuotedValuesAndRefusesMalformedLines) {
    std::vector<seed::Line> lines;
    std::string error;
    ASSERT_TRUE(
        seed::ParseFixture("# comment\n\ntask Subject=\"A \\\"big\\\" one\" Due=2024-03-17\r\n", &lines, &error));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].fields[0].value, "A \"big\" one");
    EXPECT_EQ(lines[0].fields[1].key, "Due");
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"task Subject=\"open", "line 1: unterminated quoted value"},
        {"task Subject", "line 1: expected Key=value"},
        {"\nwidget Name=x", "line 2: unknown kind widget"},
    };
    for (const Bad& b : bad) {
        // Each bad text gets a fresh vector; only the return value and the error text are checked.
        std::vector<seed::Line> none;
        EXPECT_FALSE(seed::ParseFixture(b.text, &none, &error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
}

TEST(StoreSeed, AFixtureDumpsAsItWasWritten) {
    // Dump is compared with the whole fixture, so the stores must hold nothing but what Apply
    // writes here.
    device::ScopedTempDevice dev;
    const std::string fixture =
        "task Subject=\"Report\" Due=\"2024-03-17\" Importance=\"2\" Ink=ffff0042\n"
        "task Subject=\"Call\" Start=\"2024-03-01T09:30\" Complete=\"1\"\n"
        "contact FirstName=\"Ann\" LastName=\"Smith\" Company=\"ABC Corp\" Birthday=\"1990-05-01\"\n"
        "appointment Subject=\"Meeting\" Start=\"2024-03-01T10:00\"\n"
        "message Folder=253 Subject=\"Hello\" From=\"ann@example.org\"\n"
        "record Database=\"Other\" Type=9030 1:i4=5 2:lpwstr=\"\" 3:blob=00ff 4:r8=0.5 5:i2=-3\n";
    std::vector<seed::Line> lines;
    std::string error;
    ASSERT_TRUE(seed::ParseFixture(fixture, &lines, &error)) << error;
    ASSERT_TRUE(seed::Apply(lines, &error)) << error;
    // The round trip needs Dump to repeat the fixture's field order and its quoting, with quoted
    // texts and dates and bare Ink, Folder, Type and typed record values.
    EXPECT_EQ(seed::Dump(), fixture);
    std::vector<seed::Line> bad;
    // Importance=3 is well formed, so parsing passes; only Apply rejects the value.
    ASSERT_TRUE(seed::ParseFixture("task Importance=3\n", &bad, &error));
    EXPECT_FALSE(seed::Apply(bad, &error));
    EXPECT_EQ(error, "line 1: bad value for Importance");
}

// The store's no-date is the whole day 4501-01-01: Agendo writes it at noon,
// and the dump shows it as nothing, as for a task seeded without the date.
TEST(StoreSeed, TheNoDateDumpsAsNothingAtAnyTimeOfItsDay) {
    device::ScopedTempDevice dev;
    std::string error;
    ASSERT_TRUE(
        seed::ApplyFixture("task Subject=\"Agendo\" Start=\"4501-01-01T12:00\" Due=\"4501-01-01T12:00\"\n"
                           "task Subject=\"Seeded\" Due=\"none\"\n"
                           "task Subject=\"Eve\" Due=\"4500-12-31T23:59\"\n",
                           &error))
        << error;
    // Noon on 4501-01-01 and "none" both dump with no date. A minute before that day keeps its
    // Due.
    EXPECT_EQ(seed::Dump(),
              "task Subject=\"Agendo\"\n"
              "task Subject=\"Seeded\"\n"
              "task Subject=\"Eve\" Due=\"4500-12-31T23:59\"\n");
}

}  // namespace
