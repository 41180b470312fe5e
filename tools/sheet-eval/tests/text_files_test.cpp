// sheet-eval on text files laid out as other offices write them: the layout
// options and the layout proposed from the file read every amount as a number
// and every date as a date, and --save writes the file back as it came;
// a name whose extension is no format's is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whole units in groups of three, a blank between them.
std::string Grouped(long whole) {
    std::string text = std::to_string(whole % 1000);
    for (whole /= 1000; whole > 0; whole /= 1000) {
        char group[8];
        std::snprintf(group, sizeof group, "%03ld", std::stol(text.substr(0, text.find(' '))));
        text = std::to_string(whole % 1000) + " " + group + text.substr(std::min(text.find(' '), text.size()));
    }
    return text;
}

// 3,000 rows: semicolons, decimal commas, grouped amounts, dotted dates,
// quoted Cyrillic.
std::string Payments() {
    std::string csv = "Name;Amount;Date;Client\r\n";
    for (int i = 1; i <= 3000; ++i) {
        const long cents = long(i) * 123457 % 100000000;
        char amount[64], date[16];
        std::snprintf(amount, sizeof amount, "%s%s,%02ld", i % 7 == 0 ? "-" : "", Grouped(cents / 100).c_str(),
                      cents % 100);
        std::snprintf(date, sizeof date, "%02d.%02d.%04d", 1 + i % 28, 1 + i % 12, 2000 + i % 25);
        csv += "M\xC3\xBCller " + std::to_string(i) + ";" + amount + ";" + date + ";" +
               "\"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2; \xD0\x9F\xD1\x91\xD1\x82\xD1\x80\"\r\n";
    }
    return csv;
}

class SheetEvalText : public ::testing::Test {
protected:
    void SetUp() override {
        std::string made = (fs::temp_directory_path() / "text-XXXXXX").string();
        ASSERT_NE(::mkdtemp(made.data()), nullptr);
        dir_ = made;
        fs::create_directories(dir_ / "device");
    }
    void TearDown() override { fs::remove_all(dir_); }
    device::ChildResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {device::SuiteBinDir() + "/sheet-eval", "--device=" + (dir_ / "device").string()});
        return device::RunChild(args, "/dev/null", std::chrono::seconds(120), device::ChildStderr::Output);
    }
    fs::path dir_;
};

TEST_F(SheetEvalText, AnotherOfficesLayoutReadsAsNumbersAndDatesAndGoesBackAsItCame) {
    const std::string csv = Payments();
    std::ofstream(dir_ / "payments.csv", std::ios::binary) << csv;
    const std::vector<std::vector<std::string>> ways = {
        {"--separator=semicolon", "--decimal-mark=,", "--group-mark=space", "--date-order=dmy", "--encoding=utf-8"},
        {},  // the layout the file shows
    };
    for (const auto& options : ways) {
        SCOPED_TRACE(options.empty() ? "proposed" : "options");
        std::vector<std::string> args = options;
        args.push_back("--open=" + (dir_ / "payments.csv").string());
        args.push_back("--save=" + (dir_ / "again.csv").string());
        const device::ChildResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
        int amounts = 0, dates = 0;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("B", 0) == 0 && line.find("\tnumber\t") != std::string::npos) ++amounts;
            if (line.rfind("C", 0) == 0 && line.find("\tdate\t") != std::string::npos) ++dates;
        }
        EXPECT_EQ(amounts, 3000);
        EXPECT_EQ(dates, 3000);
        EXPECT_EQ(Read(dir_ / "again.csv"), csv);
    }
}

TEST_F(SheetEvalText, ANameOfNoFormatIsRefused) {
    for (const char* option : {"--save=", "--open="}) {
        const device::ChildResult r = Run({option + (dir_ / "book.ods").string()});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.out.find("names no format"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir_ / "book.ods"));
    }
    EXPECT_EQ(Run({"--separator=xy"}).status, 2);
}

}  // namespace
