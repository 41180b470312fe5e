// Unit Conversion and Exchange Rates in the running calculator.
#include <filesystem>
#include <fstream>

#include "calculator/data/data_files.h"
#include "calculator/tests/numora_fixture.h"
#include "calculator/data/conversion.h"
#include "calculator/view/modes/unit_mode.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/paths.h"

namespace numora_test {
namespace {

namespace fs = std::filesystem;

// The device's data folder, mapped to a folder on the host.
fs::path DataFolder() { return device::HostPath(u"\\Program Files\\Numora\\Data"); }

// Writes the text as UTF-16 little-endian without a byte order mark: each unit becomes its low
// byte, then its high byte.
void PutUtf16(const char* name, const std::u16string& text) {
    fs::create_directories(DataFolder());
    std::string bytes;
    for (char16_t c : text) bytes += std::string{char(c & 0xFF), char(c >> 8)};
    std::ofstream(DataFolder() / name, std::ios::binary) << bytes;
}

class ConversionTest : public NumoraTest {
protected:
    // SetCurSel alone sends no CBN_SELCHANGE, so the notification is sent to the view as a user's
    // choice would send it.
    void Choose(CComboBox& combo, int index) {
        combo.SetCurSel(index);
        view->SendMessage(WM_COMMAND, MAKEWPARAM(combo.GetDlgCtrlID(), CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(combo.m_hWnd));
        t.PumpUntilIdle();
    }
    // Focus goes to the value edit first so that a following Enter key lands there.
    void Value(const std::u16string& text) {
        view->m_value.SetFocus();
        view->m_value.SetWindowText(text.c_str());
        t.PumpUntilIdle();
    }
    std::string Result() const { return TextOf(view->m_result); }
};

TEST_F(ConversionTest, TemperatureScales) {
    Start();
    Command(ID_MODE_UNITS);
    EXPECT_EQ(view->m_categoryCombo.GetCount(), kUnitCategories);
    Choose(view->m_categoryCombo, kTemperatureCategory);
    ASSERT_EQ(view->m_fromCombo.GetCount(), 5);
    Choose(view->m_fromCombo, 1);
    Value(u"100");
    for (const auto& [to, want] :
         std::vector<std::pair<int, const char*>>{{2, "212.000"}, {0, "373.150"}, {3, "80.000"}, {4, "671.670"}}) {
        Choose(view->m_toCombo, to);  // another target converts at once
        EXPECT_EQ(Result(), want) << to;
    }
    // The reverse direction: 80 on scale 3 comes back as 100 Celsius.
    Choose(view->m_fromCombo, 3);
    Value(u"80");
    Choose(view->m_toCombo, 1);
    EXPECT_EQ(Result(), "100.000");
    Choose(view->m_fromCombo, 1);  // Celsius to Celsius: the input's value
    // The value is an expression, so "2*3" converts as 6.
    Value(u"2*3");
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(Result(), "6.000");
}

// 10 inches gives 0.254 metres and 12 inches gives 30.48 centimetres, both exactly at 3 figures.
// Tapping Enter also sets the last answer.
TEST_F(ConversionTest, QuotientFactorsCountWhole) {
    Start();
    Command(ID_MODE_UNITS);
    const int inch = 5, meter = 0, centimeter = 2;
    Choose(view->m_fromCombo, inch);
    Choose(view->m_toCombo, meter);
    Value(u"10");
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(Result(), "0.254");
    Choose(view->m_toCombo, centimeter);
    Value(u"12");
    TapLabel(u"Enter");
    EXPECT_EQ(Result(), "30.480");
    EXPECT_EQ(U8(view->LastAnswer()), "30.480");
}

// A missing UnitData.txt reports "Can't Open File" and leaves the combos empty. A file holding
// only Length reports a format error for Area. Length then has one unit, so the "to" combo has no
// selection. With no pair of units, Enter leaves the result empty.
TEST_F(ConversionTest, MissingFileOrSectionLeavesTheCombosEmpty) {
    Start();
    fs::remove(DataFolder() / "UnitData.txt");
    Command(ID_MODE_UNITS);
    Choose(view->m_categoryCombo, kTemperatureCategory);
    EXPECT_EQ(TextOf(view->m_status), "Can't Open File");
    EXPECT_EQ(view->m_fromCombo.GetCount(), 0);
    PutUtf16("UnitData.txt", u"%%Length%%\r\nMeter : 1\r\n%%End Length%%\r\n");
    Choose(view->m_categoryCombo, 1);  // Area: no section
    EXPECT_EQ(TextOf(view->m_status), "File format does not fix to law");
    EXPECT_EQ(view->m_fromCombo.GetCount(), 0);
    Value(u"5");
    t.Key("Enter");  // no pair: nothing converts, nothing is read
    t.PumpUntilIdle();
    EXPECT_EQ(Result(), "");
    Choose(view->m_categoryCombo, 0);  // one unit: no "to" entry
    EXPECT_EQ(view->m_toCombo.GetCurSel(), -1);
    Value(u"5");
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(Result(), "");
}

// Indexes 15 and -1 lie outside the categories. The status line is hidden first, so an empty
// status afterwards means no message was shown.
TEST_F(ConversionTest, CategoryOutsideTheTableLoadsNothingSilently) {
    Start();
    Command(ID_MODE_UNITS);
    view->HideStatusLine();
    UnitConversionMode* units = ModeAs<UnitConversionMode>();
    ASSERT_NE(units, nullptr);
    units->LoadUnitCategory(15);
    EXPECT_EQ(view->m_fromCombo.GetCount(), 0);
    EXPECT_TRUE(units->Factors().empty());
    EXPECT_EQ(TextOf(view->m_status), "");
    units->LoadUnitCategory(-1);
    EXPECT_EQ(TextOf(view->m_status), "");
}

TEST_F(ConversionTest, EditorCommandsOnlyInTheirModes) {
    Start();
    // Enabled stays true unless a handler calls Enable, so a command with no update handler counts
    // as enabled.
    struct Probe : CCmdUI {
        void Enable(BOOL on) override { enabled = on; }
        bool enabled = true;
    };
    auto enabled = [&](UINT id) {
        Probe probe;
        probe.m_nID = id;
        Frame()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        return probe.enabled;
    };
    const std::tuple<UINT, UINT> cases[] = {
        {ID_MODE_ENGINEERING, ID_CONSTANTS}, {ID_MODE_UNITS, ID_UNIT_CONFIG}, {ID_MODE_EXCHANGE, ID_CURRENCY_CONFIG}};
    // In each mode, only that mode's editor command is enabled.
    for (const auto& [mode, command] : cases) {
        Command(mode);
        for (const auto& [otherMode, other] : cases)
            EXPECT_EQ(enabled(other), other == command) << mode << " " << other;
    }
}

// With the dollar at 1 and the euro at 2, one dollar is 0.5 euros, shown with 4 decimals. A rate
// of 1 is then typed. The result groups thousands with commas, while the last answer keeps the
// plain digits.
TEST_F(ConversionTest, CurrencyRateAndGroupedAmount) {
    PutUtf16("Data.txt", u"\r\n%%ExchNation%%\r\nUS Dollar : 1\r\nEuro : 2\r\n\r\n%%End ExchNation%%\r\n");
    Start();
    Command(ID_MODE_EXCHANGE);
    EXPECT_EQ(TextOf(view->m_value), "0.5000");  // dollars per euro... one dollar in euros
    view->m_value.SetWindowText(u"1");
    view->m_value.SetFocus();
    t.PumpUntilIdle();
    t.Key("Enter");  // Enter in the rate edit does not convert
    t.PumpUntilIdle();
    EXPECT_EQ(Result(), "");
    view->m_amount.SetFocus();
    view->m_amount.SetWindowText(u"1234567");
    t.PumpUntilIdle();
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(Result(), "1,234,567.000");
    EXPECT_EQ(U8(view->LastAnswer()), "1234567.000");
    // A negative amount is typed as "0-123456", and its sign stays in front of the grouped digits.
    view->m_amount.SetWindowText(u"0-123456");
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(Result(), "-123,456.000");
}

// The rate edit shows 4 decimals, but an amount converts with the whole rate;
// a rate typed over it is taken as typed.
TEST_F(ConversionTest, AmountsConvertWithTheWholeRate) {
    PutUtf16("Data.txt",
             u"\r\n%%ExchNation%%\r\nUS Dollar : 1\r\nEuro : 1.09\r\nKorean Won : 0.00075\r\n\r\n"
             u"%%End ExchNation%%\r\n");
    Start();
    Command(ID_MODE_EXCHANGE);
    auto convert = [&](const char16_t* amount) {
        view->m_amount.SetFocus();
        view->m_amount.SetWindowText(amount);
        t.PumpUntilIdle();
        t.Key("Enter");
        t.PumpUntilIdle();
        return Result();
    };
    // 1/1.09 shows as 0.9174, but 1234567 converts with 0.917431..., giving 1,132,630.275. The
    // shown rate would give about 1,132,591.8.
    EXPECT_EQ(TextOf(view->m_value), "0.9174");
    EXPECT_EQ(convert(u"1234567"), "1,132,630.275");
    // Won (index 2) to dollar (index 0) has a rate of 0.00075, which shows as 0.0008; a million
    // won converts to 750.
    Choose(view->m_fromCombo, 2);
    Choose(view->m_toCombo, 0);
    EXPECT_EQ(TextOf(view->m_value), "0.0008");
    EXPECT_EQ(convert(u"1000000"), "750.000");
    view->m_value.SetWindowText(u"0.0008");  // typed, the same text: still the whole rate
    EXPECT_EQ(convert(u"1000000"), "750.000");
    // A text that differs from the shown one, even by a trailing zero, is taken as typed: 0.00080
    // gives 800.
    view->m_value.SetWindowText(u"0.00080");
    EXPECT_EQ(convert(u"1000000"), "800.000");
}

// The rate's unit fits its place beside the rate: on one line when it can,
// else on two, a name too long for its line ending in "...".
TEST_F(ConversionTest, RateUnitFitsBesideTheRate) {
    PutUtf16("Data.txt",
             u"%%ExchNation%%\r\nUS Dollar : 1\r\nEuro : 1.09\r\nKorean Won : 0.00075\r\n"
             u"Very long currency name of a country : 2\r\n%%End ExchNation%%\r\n");
    Start();
    Command(ID_MODE_EXCHANGE);
    // A repaint is recorded. Only DrawTextW text in the band from y 40 to 80, with a right edge of
    // at least 100, is kept. Each kept label must lie between x 110 and 230.
    auto labels = [&] {
        gdi::testing::ScopedRecorder recorder;
        view->Invalidate(FALSE);
        view->UpdateWindow();
        // The view's own paint: its labels in client coordinates.
        std::vector<gdi::testing::DrawRecord> out;
        for (const auto& r : recorder.Take()) {
            if (r.kind != gdi::testing::DrawKind::Text || r.call != "DrawTextW" || r.rect.right < 100 ||
                r.rect.top < 40 || r.rect.top > 80)
                continue;
            EXPECT_GE(r.rect.left, 110) << U8(r.text);
            EXPECT_LE(r.rect.right, 230) << U8(r.text);
            out.push_back(r);
        }
        return out;
    };
    auto texts = [](const std::vector<gdi::testing::DrawRecord>& records) {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(U8(r.text));
        return out;
    };
    EXPECT_EQ(texts(labels()), std::vector<std::string>{"Euro / US Dollar"});
    Choose(view->m_toCombo, 2);
    // "Korean Won / US Dollar" is too wide for one line, so it breaks after the slash.
    EXPECT_EQ(texts(labels()), (std::vector<std::string>{"Korean Won /", "US Dollar"}));
    Choose(view->m_fromCombo, 3);
    const std::vector<std::string> cut = texts(labels());
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], "Korean Won /");
    EXPECT_EQ(cut[1].substr(0, 9), "Very long");
    EXPECT_EQ(cut[1].substr(cut[1].size() - 3), "...");
}

// A result wider than its 100-pixel box loses decimals until it fits; the
// last answer keeps all of them.
TEST_F(ConversionTest, LongResultsFitTheirBox) {
    Start();
    // The file is in place before Exchange Rates is chosen. Its two rates of 1 leave each amount
    // unchanged.
    PutUtf16("Data.txt", u"%%ExchNation%%\r\nUS Dollar : 1\r\nSame Dollar : 1\r\n%%End ExchNation%%\r\n");
    Command(ID_FIGURES_9);
    // EM_GETRECT gives the formatting rectangle. The text's first position and the position behind
    // its last character must both lie inside it.
    auto fits = [&](const std::string& shown) {
        RECT room{};
        view->m_result.SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
        // Where the text starts, and where a caret behind it would stand.
        const LRESULT start = view->m_result.SendMessage(EM_POSFROMCHAR, 0);
        const LRESULT end = view->m_result.SendMessage(EM_POSFROMCHAR, WPARAM(shown.size()));
        return GET_X_LPARAM(start) >= room.left && GET_X_LPARAM(end) <= room.right;
    };
    Command(ID_MODE_UNITS);  // metres to kilometres
    Value(u"123456789");
    t.Key("Enter");
    t.PumpUntilIdle();
    // 123456789 metres is 123456.789 km. The last answer keeps all nine decimals, while the shown
    // result is shortened but starts with the same digits.
    EXPECT_EQ(U8(view->LastAnswer()), "123456.789000000");
    EXPECT_EQ(Result().substr(0, 11), "123456.7890");
    EXPECT_TRUE(fits(Result())) << Result();
    Command(ID_MODE_EXCHANGE);
    view->m_amount.SetWindowText(u"917400");
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(U8(view->LastAnswer()), "917400.000000000");
    EXPECT_EQ(Result().substr(0, 9), "917,400.0");
    EXPECT_TRUE(fits(Result())) << Result();
    view->m_amount.SetWindowText(u"0-999999999999999");
    t.Key("Enter");
    t.PumpUntilIdle();
    // Negative 999999999999999 fits only in the exponent form, rounded to -1.…e+15.
    EXPECT_EQ(Result().substr(0, 3), "-1.");
    EXPECT_NE(Result().find("e+15"), std::string::npos) << Result();
    EXPECT_TRUE(fits(Result())) << Result();
}

// With a single currency there is no target, so no rate is shown.
TEST_F(ConversionTest, OneCurrencyGivesNoRate) {
    PutUtf16("Data.txt", u"%%ExchNation%%\r\nUS Dollar : 1\r\n%%End ExchNation%%\r\n");
    Start();
    Command(ID_MODE_EXCHANGE);
    EXPECT_EQ(view->m_toCombo.GetCurSel(), -1);
    EXPECT_EQ(TextOf(view->m_value), "");
}

}  // namespace
}  // namespace numora_test
