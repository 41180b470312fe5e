// The task card: its recurrence line, what it draws, the notes' two places
// and the taps that ask for the editor.
#include <gtest/gtest.h>

#include "pim/tasks/program/task_app.h"
#include "pim/tasks/list/task_list.h"
#include "pim/tasks/views/recurrence_line.h"
#include "pim/tasks/views/task_card_view.h"
#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/stores/poom.h"

namespace {

using agendo::CTaskCardView;
using agendo::CTaskRecord;

// Builds a recurring record with one fixed pattern start date, so every expected line ends in the
// same effective text. DayOfMonth and MonthOfYear stay 0 unless a case sets them.
CTaskRecord Recurring(int32_t type, int32_t mask, int32_t instance, int32_t interval) {
    CTaskRecord t;
    t.IsRecurring = 1;
    t.RecurrenceType = type;
    t.DayOfWeekMask = mask;
    t.Instance = instance;
    t.Interval = interval;
    t.PatternStartDate = SYSTEMTIME{2026, 3, 0, 17, 9, 0, 0, 0};
    return t;
}

// Russian is the user default for each test and English US is restored afterwards, so the expected
// lines below are the ones produced under that locale.
class RecurrenceLineTest : public ::testing::Test {
protected:
    void SetUp() override { nls::SetUserDefault(nls::kRussian); }
    void TearDown() override { nls::SetUserDefault(nls::kEnglishUS); }
    device::ScopedTempDevice dev;
};

TEST_F(RecurrenceLineTest, WordsEachPattern) {
    struct Case {
        CTaskRecord task;
        std::u16string line;
    };
    // Takes the record by value and returns the changed copy, so the record it was given is not
    // altered.
    auto with = [](CTaskRecord t, int32_t day, int32_t month) {
        t.DayOfMonth = day;
        t.MonthOfYear = month;
        return t;
    };
    const std::u16string effective = u" effective 17.03.2026";
    // Masks use bit 0 for Sunday: 62 is Monday to Friday, 127 is every day, 2|8 is Monday and
    // Wednesday, 65 is Sunday and Saturday, and 1<<4 is Thursday. Instance 1 is the first and 5
    // the last.
    const Case cases[] = {
        {Recurring(olRecursDaily, 62, 0, 1), u"Каждый рабочи\r\n " + effective},
        {Recurring(olRecursDaily, 127, 0, 1), u"Каждый д" + effective},
        {Recurring(olRecursWeekly, 2 | 8, 0, 1), u"Каждыйпонедельник,среда\r\n " + effective},
        {with(Recurring(olRecursMonthly, 0, 0, 1), 15, 0), u"15 день каждого месяца(е\r\n " + effective},
        {with(Recurring(olRecursMonthly, 0, 0, 3), 15, 0), u"15 день каждого 3 месяца(е\r\n " + effective},
        {Recurring(olRecursMonthNth, 65, 5, 2), u"Посл выходной каждого 2 месяца(е\r\n " + effective},
        {Recurring(olRecursMonthNth, 127, 1, 1), u"Первы ден каждого 1 месяца(е\r\n " + effective},
        {Recurring(olRecursMonthNth, 1 << 4, 2, 1), u"Второй четверг каждого 1 месяца(е\r\n " + effective},
        {Recurring(olRecursMonthNth, 62 | 1, 3, 1), u"Трети  каждого 1 месяца(е\r\n " + effective},
        // An instance outside the five words draws none.
        {Recurring(olRecursMonthNth, 65, 0, 2), u" выходной каждого 2 месяца(е\r\n " + effective},
        {Recurring(olRecursMonthNth, 65, 9, 2), u" выходной каждого 2 месяца(е\r\n " + effective},
        {with(Recurring(olRecursYearly, 0, 0, 1), 15, 7), u"Каждый год 15 июля\r\n " + effective},
        {with(Recurring(olRecursYearNth, 2, 1, 1), 0, 7), u"Первы понедельник июля каждого года\r\n " + effective},
        {with(Recurring(olRecursYearNth, 2, 0, 1), 0, 7), u"  июля каждого года\r\n " + effective},
    };
    // The failure message prints the recurrence type, which shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(agendo::RecurrenceLine(c.task), c.line) << c.task.RecurrenceType;
    // A full weekly pattern with IsRecurring 0 still gives an empty line, so the flag alone
    // decides whether a line is drawn.
    CTaskRecord plain = Recurring(olRecursWeekly, 2, 0, 1);
    plain.IsRecurring = 0;
    EXPECT_EQ(agendo::RecurrenceLine(plain), u"");
}

// The month's and the day's names speak the line's language; its start date
// keeps the user's picture. Both ways round, on one device.
TEST_F(RecurrenceLineTest, NamesFollowTheInterfaceAndTheDateTheLocale) {
    struct Case {
        LCID userLocale;
        DWORD interface;
        std::u16string yearly, weekly, date, foreign;
    };
    // Each case pairs a user locale with the other interface language (0x409 and 0x419 as CurLang
    // values). The names must therefore come from the interface and the date picture from the
    // locale.
    const Case cases[] = {
        {nls::kRussian, 0x409, u"July", u"Monday", u"17.03.2026", u"июл"},
        {nls::kEnglishUS, 0x419, u"15 июля", u"понедельник", u"3/17/2026", u"July"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(nls::SetUserDefault(c.userLocale));
        // The interface language is chosen through the CurLang value under HKEY_CURRENT_USER\MUI.
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", c.interface), ERROR_SUCCESS);
        CTaskRecord yearly = Recurring(olRecursYearly, 0, 0, 1);
        yearly.DayOfMonth = 15;
        yearly.MonthOfYear = 7;
        const std::u16string yearlyLine = agendo::RecurrenceLine(yearly);
        const std::u16string weeklyLine = agendo::RecurrenceLine(Recurring(olRecursWeekly, 2 | 8, 0, 1));
        EXPECT_NE(yearlyLine.find(c.yearly), std::u16string::npos) << c.interface;
        EXPECT_NE(yearlyLine.find(c.date), std::u16string::npos) << c.interface;
        // foreign is the month's name in the other language and must not appear in the line.
        EXPECT_EQ(yearlyLine.find(c.foreign), std::u16string::npos) << c.interface;
        EXPECT_NE(weeklyLine.find(c.weekly), std::u16string::npos) << c.interface;
    }
    // CurLang is set back to 0 so later tests do not inherit the last case's interface language.
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 0), ERROR_SUCCESS);
}

// A parent that hears what the card asks of the frame.
class CSpy : public CWnd {
public:
    // Records the wParam of each editor request in arrival order; that message is answered here
    // and not passed on to CWnd.
    std::vector<WPARAM> editorAsks;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == agendo::kMsgOpenEditor) {
            editorAsks.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CardTest : public ::testing::Test {
protected:
    // The resource handle is set to the program's module so the card can load its texts; the spy
    // is a 240 by 294 popup that stands where the frame would be.
    void SetUp() override {
        nls::SetUserDefault(nls::kRussian);
        AfxSetResourceHandle(agendoResourceModule());
        ASSERT_TRUE(spy.CreateEx(0, AfxWndClass(), u"spy", WS_POPUP | WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr));
    }
    void TearDown() override {
        if (card && card->m_hWnd) card->DestroyWindow();
        spy.DestroyWindow();
        nls::SetUserDefault(nls::kEnglishUS);
    }
    // The card is placed 26 from the spy's top, and the harness is pumped until idle so that
    // layout and messages from creation are finished before any check.
    void Open(const CTaskRecord& task) {
        card = new CTaskCardView(task);
        ASSERT_TRUE(card->Create(&spy, CRect(0, 26, 240, 294)));
        t.PumpUntilIdle();
    }
    // Texts the card draws at its next paint.
    std::vector<gdi::testing::DrawRecord> Drawn() {
        // The recorder is active only for this paint. Invalidate followed by UpdateWindow forces
        // the paint to happen now, and only text draws are kept.
        gdi::testing::ScopedRecorder recorder;
        card->Invalidate();
        card->UpdateWindow();
        std::vector<gdi::testing::DrawRecord> texts;
        for (auto& r : gdi::testing::TakeRecords())
            if (r.kind == gdi::testing::DrawKind::Text) texts.push_back(r);
        return texts;
    }
    // Matches the whole drawn text exactly and returns the first record that matches.
    const gdi::testing::DrawRecord* Find(const std::vector<gdi::testing::DrawRecord>& drawn, std::u16string_view text) {
        for (const auto& r : drawn)
            if (r.text == text) return &r;
        return nullptr;
    }
    CRect NotesRect() {
        CRect r;
        card->NotesLabel().GetWindowRect(&r);
        // Converted to spy client coordinates, so the values include the card's top of 26.
        spy.ScreenToClient(&r);
        return r;
    }
    device::ScopedTempDevice dev;
    display::TestHarness t;
    CSpy spy;
    CTaskCardView* card = nullptr;
};

TEST_F(CardTest, NoSubjectNotesOrDatesShowTheirStandIns) {
    Open(CTaskRecord{});
    const auto drawn = Drawn();
    const auto* noSubject = Find(drawn, u"Нет темы");
    ASSERT_NE(noSubject, nullptr);
    EXPECT_EQ(noSubject->colour, RGB(255, 0, 0));
    EXPECT_EQ(noSubject->rect.top, 22);
    EXPECT_NE(Find(drawn, u"Дата начала: "), nullptr);
    EXPECT_NE(Find(drawn, u"Дата окончани"), nullptr);
    EXPECT_EQ(Find(drawn, u"Дата начала: ")->colour, RGB(0, 0, 255));
    CString notes;
    card->NotesLabel().GetWindowText(notes);
    EXPECT_EQ(std::u16string(notes), u"Нажмите здесь, чтобы ввести заметки...");
}

// Dates appear as year-month-day without zero padding, and the categories line is drawn at top 65.
TEST_F(CardTest, ShowsSubjectCategoriesDatesAndTheWeeklyLine) {
    CTaskRecord task = Recurring(olRecursWeekly, 2 | 8, 0, 1);
    task.Subject = u"Отчёт";
    task.Categories = u"Деловые";
    task.StartDate = SYSTEMTIME{2026, 3, 0, 5, 0, 0, 0, 0};
    task.DueDate = SYSTEMTIME{2026, 12, 0, 31, 0, 0, 0, 0};
    task.Body = u"Notes here";
    Open(task);
    const auto drawn = Drawn();
    EXPECT_NE(Find(drawn, u"Отчёт"), nullptr);
    EXPECT_NE(Find(drawn, u"Каждыйпонедельник,среда"), nullptr);
    const auto* categories = Find(drawn, u"Категории:  Деловые");
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->rect.top, 65);
    EXPECT_NE(Find(drawn, u"Дата начала: 2026-3-5"), nullptr);
    EXPECT_NE(Find(drawn, u"Дата окончани2026-12-31"), nullptr);
}

// A subject or categories wider than their place end in "..." inside it
// (the icons lie right of the subject's), never clipped mid-letter.
TEST_F(CardTest, ALongSubjectAndCategoriesEndInDotsInsideTheirPlaces) {
    CTaskRecord task;
    task.Subject = u"Подготовить подробный квартальный отчёт для отдела продаж";
    task.Categories = u"Деловые, Личные, Здоровье, Поездки, Семья";
    task.Importance = 2;
    Open(task);
    struct Line {
        std::u16string start;
        LONG right;
    };
    const auto texts = Drawn();
    // The subject must end by x 150 and the categories by x 200, both measured in the card.
    for (const Line& line : {Line{u"Подготовить", 150}, Line{u"Категории:", 200}}) {
        const gdi::testing::DrawRecord* drawn = nullptr;
        for (const auto& r : texts)
            if (r.text.rfind(line.start, 0) == 0) drawn = &r;
        ASSERT_NE(drawn, nullptr) << Utf16ToUtf8(line.start);
        EXPECT_EQ(drawn->text.substr(drawn->text.size() - 3), u"...") << Utf16ToUtf8(drawn->text);
        // The drawn text is measured with the font it was drawn in, on the card's own DC, so the
        // width matches what was painted.
        SIZE extent{};
        HDC dc = GetDC(card->m_hWnd);
        HFONT font = CreateFontIndirectW(&drawn->font);
        HGDIOBJ old = SelectObject(dc, font);
        GetTextExtentPoint32W(dc, drawn->text.c_str(), int(drawn->text.size()), &extent);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(card->m_hWnd, dc);
        EXPECT_LE(5 + extent.cx, line.right) << Utf16ToUtf8(drawn->text);
    }
}

TEST_F(CardTest, TheButtonsMoveTheNotesAndTradePlaces) {
    Open(CTaskRecord{});
    // The card's top is 26 within the frame; the notes count from it.
    EXPECT_EQ(NotesRect().top, 26 + 26 + 60);
    EXPECT_FALSE(card->IsExpanded());
    EXPECT_TRUE(card->ExpandButton().IsWindowVisible());
    EXPECT_FALSE(card->CollapseButton().IsWindowVisible());
    // The click is sent directly as WM_COMMAND, so the test needs neither a tap nor the button's
    // position.
    card->SendMessage(WM_COMMAND, MAKEWPARAM(agendo::kCardExpand, BN_CLICKED), 0);
    EXPECT_TRUE(card->IsExpanded());
    // Expanded: top 26+26+130 = 182 and height 294-52-130 = 112, so the notes still end at 294.
    // Collapsed: top 112 and height 182, which also end at 294.
    EXPECT_EQ(NotesRect().top, 26 + 26 + 130);
    EXPECT_EQ(NotesRect().Height(), 294 - 2 * 26 - 130);
    EXPECT_FALSE(card->ExpandButton().IsWindowVisible());
    EXPECT_TRUE(card->CollapseButton().IsWindowVisible());
    card->SendMessage(WM_COMMAND, MAKEWPARAM(agendo::kCardCollapse, BN_CLICKED), 0);
    EXPECT_FALSE(card->IsExpanded());
    EXPECT_EQ(NotesRect().top, 26 + 26 + 60);
    EXPECT_EQ(NotesRect().Height(), 294 - 2 * 26 - 60);
}

TEST_F(CardTest, ATapOnTheNotesAsksForTheNotesPageElsewhereForTheGrid) {
    Open(CTaskRecord{});
    // The first tap, 20 below the card's top, lands above the notes and asks with 0; the second
    // tap, 30 below the notes' top, asks with 1.
    t.Tap(60, 26 + 20);
    const CRect notes = NotesRect();
    t.Tap(60, notes.top + 30);
    EXPECT_EQ(spy.editorAsks, (std::vector<WPARAM>{0, 1}));
}

TEST_F(CardTest, InstancesOutsideTheWordsDrawNoWord) {
    // Instances 0 and 9 lie outside 1..5, so the line starts with no instance word.
    for (int32_t instance : {0, 9}) {
        Open(Recurring(olRecursMonthNth, 65, instance, 2));
        EXPECT_EQ(card->RecurrenceText().substr(0, 9), u" выходной");
        // Paints once so the drawing code also runs for these instances; the drawn texts are not
        // checked.
        Drawn();
        card->DestroyWindow();
        // Each card is destroyed and cleared inside the loop, so the next Open starts fresh and
        // TearDown finds no card.
        card = nullptr;
    }
}

}  // namespace
