// The Format page of Format Cells and its two sub-dialogs, Number Format and
// Date & Time Format. The page lists the workbook's number formats by what
// they make of sample values; New... and Delete change the workbook's
// number-format table at once, outside the undo history.
#include <algorithm>
#include <cstring>

#include "engine/text/datetime.h"
#include "engine/model/locale.h"
#include "engine/edit/undo.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/kernel/locale.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/dialogs/formatcells_number.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/dialogtext.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/window/bookwindow.h"
#include "engine/model/session.h"

namespace {

// The values are the item positions in the IDC_FMT_CATEGORY box, which InitNumberPage fills in
// this order, so LB_GETCURSEL can be compared with them directly.
enum Category { kCategoryNumber = 0, kCategoryDateTime = 1 };

// 23 May 1999 15:45:10, the sample moment of the date and time lists.
constexpr SYSTEMTIME kSampleMoment = {1999, 5, 0, 23, 15, 45, 10, 0};
// A number format's sample is this value and its negative, joined by "/", so both sign forms show;
// percent formats use 10 and -10 instead of 1000 and -1000.
constexpr double kSampleNumber = 1000, kSamplePercent = 10;

// Texts the sub-dialogs read back: the engine's limits on a format's texts.
constexpr int kAffixMax = 254;
// The same cap limits typing in the separator combos, reading them back and building the pattern
// in JoinDatePattern.
constexpr size_t kSeparatorMax = 9;
// The decimals combo offers 0..9, and each item's data is its count; a stored format with more
// decimals is shown as 9.
constexpr int kMaxDecimals = 9;

// The date tokens, longest first where one begins another.
constexpr const char16_t* kDateTokens[] = {u"d", u"M", u"MMM", u"yy", u"yyyy"};
// kDateTokens fixes the part combos' items (token t is item t + 1, item 0 is the empty part); this
// array fixes the order SplitDatePattern tries them in, so "yyyy" is not read as "yy" followed by
// "yy".
constexpr const char16_t* kTokenMatchOrder[] = {u"yyyy", u"yy", u"MMM", u"M", u"d"};
// Time items 0..3 stand for these regional patterns.
constexpr int kTimeItems = 4;

// The current session's table; null without a document, which the callers treat as an empty table.
const NumberFormatTable* Formats() {
    WorkbookDoc* doc = CurrentSession().document;
    return doc ? &doc->numberFormats : nullptr;
}

// Without a table, or for an index outside it, the kind counts as kFormatNumber.
uint32_t KindOf(int32_t index) {
    const NumberFormatTable* table = Formats();
    return table && table->InRange(index) ? (*table)[index].kind : uint32_t(kFormatNumber);
}

// A negative index (-1 for a mixed selection) is looked up as format 0, so a mixed selection opens
// on format 0's category.
Category CategoryOf(int32_t index) {
    return KindOf(index < 0 ? 0 : index) == kFormatDateTime ? kCategoryDateTime : kCategoryNumber;
}

// The serial the date and time samples are formatted from, recomputed on each call.
double SampleSerial() {
    double serial = 0;
    DateToSerial(kSampleMoment.wYear, kSampleMoment.wMonth, kSampleMoment.wDay, kSampleMoment.wHour,
                 kSampleMoment.wMinute, kSampleMoment.wSecond, serial, true);
    return serial;
}

// The large width keeps the sample from being fitted to a column.
std::u16string Display(const CellValue& value, int32_t format) {
    std::u16string text;
    FormatValueText(value, format, 99999, text);
    return text;
}

// With the token as the picture, GetDateFormatW renders the sample moment in the user's regional
// form; "MMM", for example, gives that locale's abbreviation of May. The zeroed buffer leaves an
// empty text if the call fails.
std::u16string DateTokenSample(const char16_t* token) {
    WCHAR text[100] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &kSampleMoment, token, text, 100);
    return text;
}

// Works for list boxes and combos through the message pair passed in: -1 when nothing is selected
// (the error value is negative), else the selected item's data.
int SelectedData(HWND list, UINT getCurSel, UINT getData) {
    const LRESULT at = SendMessageW(list, getCurSel, 0, 0);
    return at < 0 ? -1 : int(SendMessageW(list, getData, WPARAM(at), 0));
}

// ---- The Format page

int SelectedFormat(HWND page) { return SelectedData(GetDlgItem(page, IDC_FMT_LIST), LB_GETCURSEL, LB_GETITEMDATA); }

// No selection, or any item but Date/Time, counts as Number.
Category ShownCategory(HWND page) {
    return SendDlgItemMessageW(page, IDC_FMT_CATEGORY, LB_GETCURSEL, 0, 0) == kCategoryDateTime ? kCategoryDateTime
                                                                                                : kCategoryNumber;
}

// Delete is offered only for a selected format the user made; built-in formats and an empty
// selection keep it disabled.
void UpdateDeleteButton(HWND page) {
    const WorkbookDoc* doc = CurrentSession().document;
    const int format = SelectedFormat(page);
    EnableWindow(GetDlgItem(page, IDC_FMT_DELETE), doc && format >= 0 && IsUserNumberFormat(*doc, format));
}

// The formats of the category, the current one selected (none when mixed).
void FillFormatList(FormatCellsRun& run, HWND page, Category category) {
    // The category box is set to the category being filled, so ShownCategory agrees with the list
    // even when the category came from CategoryOf.
    SendDlgItemMessageW(page, IDC_FMT_CATEGORY, LB_SETCURSEL, WPARAM(category), 0);
    HWND list = GetDlgItem(page, IDC_FMT_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const NumberFormatTable* table = Formats();
    // Text formats are listed under Number; a kind that is none of the three appears in neither
    // category.
    for (int32_t i = 0; table && i < table->size; ++i) {
        const uint32_t kind = (*table)[i].kind;
        const bool listed =
            category == kCategoryDateTime ? kind == kFormatDateTime : kind == kFormatNumber || kind == kFormatText;
        if (!listed) continue;
        const std::u16string text = NumberFormatSampleText(i);
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // An item the box failed to add is skipped rather than given data.
        if (at < 0) continue;
        // The item data holds the table index, since list positions skip the other category's
        // formats and differ from table positions.
        SendMessageW(list, LB_SETITEMDATA, WPARAM(at), i);
        // A mixed selection (-1) matches no index, so the list opens with nothing selected.
        if (i == run.state.numberFormat) SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
    }
    UpdateDeleteButton(page);
}

void ChangeCategory(FormatCellsRun& run, HWND page) {
    const Category category = ShownCategory(page);
    // A format of the other category becomes that category's default (short date or General); a
    // mixed -1 stays -1 until the user picks one.
    if (run.state.numberFormat != -1 && CategoryOf(run.state.numberFormat) != category)
        run.state.numberFormat = category == kCategoryDateTime ? kFmtShortDate : kFmtGeneral;
    FillFormatList(run, page, category);
}

void DeleteSelectedFormat(FormatCellsRun& run, HWND page) {
    WorkbookDoc* doc = SessionOf(*run.view).document;
    const int format = SelectedFormat(page);
    if (!doc || format < 0 || !IsUserNumberFormat(*doc, format)) return;
    // A format that cannot be deleted leaves the table, the undo history and the list as they
    // were.
    if (!DeleteNumberFormat(*doc, format)) return;
    doc->modified = 1;
    // The commands of Undo and Redo name formats by position, and the later
    // ones have moved down: none of them could be run safely any more.
    UndoClear(UndoHistoryOf(SessionOf(*run.view)));
    // The deleted format was the selected one, so the state falls back to the shown category's
    // default, which the refill then selects.
    const Category category = ShownCategory(page);
    run.state.numberFormat = category == kCategoryDateTime ? kFmtShortDate : kFmtGeneral;
    FillFormatList(run, page, category);
    // Cells that used it show General now.
    InvalidateView(*run.view, kRedrawAll);
}

INT_PTR NumberFormatDialog(FormatCellsRun& run, HWND owner);
INT_PTR DateTimeFormatDialog(FormatCellsRun& run, HWND owner);

// The selected format, or General when none is selected, is stored before the sub-dialog opens
// because its initialiser reads run.state.numberFormat as the format to start from.
void NewFormat(FormatCellsRun& run, HWND page) {
    const int selected = SelectedFormat(page);
    run.state.numberFormat = selected < 0 ? kFmtGeneral : selected;
    // The sheet owns the sub-dialog, so that it stays above the pages.
    HWND owner = GetParent(page);
    const INT_PTR answer =
        ShownCategory(page) == kCategoryNumber ? NumberFormatDialog(run, owner) : DateTimeFormatDialog(run, owner);
    // After OK, state points at the new format and the list is refilled in its category so it
    // appears selected; after Cancel the state keeps the selected format the list still shows.
    if (answer == 1) FillFormatList(run, page, CategoryOf(run.state.numberFormat));
}

// ---- Number Format

// The four affix lists, each as the regional currency position has them.
void FillAffixes(HWND dialog, const NumberFormatRec& rec) {
    // The currency text is at most five characters and never longer than the locale's own length.
    const LocaleInfo& locale = TheLocale();
    const std::u16string c(locale.currency, std::min<uint32_t>(locale.currencyLength, 5));
    const int position = locale.currencyPosition;
    // Lists 0..3 are the positive prefix, positive suffix, negative prefix and negative suffix, in
    // the order of kAffixCombos. Currency position 0 puts the currency before the number, 2 before
    // it with a space, 1 after it, and 3 after it with a space.
    std::vector<std::u16string> lists[4];
    lists[0] = {u""};
    if (position == 0) lists[0].push_back(c);
    if (position == 2) lists[0].push_back(c + u" ");
    lists[1] = {u"", u"%"};
    if (position == 1) lists[1].push_back(c);
    if (position == 3) lists[1].push_back(u" " + c);
    lists[2] = {u"-", u"("};
    if (position == 0) lists[2].insert(lists[2].end(), {u"-" + c, u"(" + c});
    if (position == 2) lists[2].insert(lists[2].end(), {u"-" + c + u" ", u"(" + c + u" "});
    lists[3] = {u"", u"%", u")"};
    if (position == 1) lists[3].insert(lists[3].end(), {c, c + u")"});
    if (position == 3) lists[3].insert(lists[3].end(), {u" " + c, u" " + c + u")"});

    constexpr int kAffixCombos[4] = {IDC_NUMFMT_POSPREFIX, IDC_NUMFMT_POSSUFFIX, IDC_NUMFMT_NEGPREFIX,
                                     IDC_NUMFMT_NEGSUFFIX};
    for (int k = 0; k < 4; ++k) {
        HWND combo = GetDlgItem(dialog, kAffixCombos[k]);
        SendMessageW(combo, CB_LIMITTEXT, kAffixMax, 0);
        // A null text counts as empty. A text not in the list is appended, and select, taken from
        // the list's size before the append, is then its index.
        const std::u16string own = rec.texts[k] ? rec.texts[k] : u"";
        auto found = std::find(lists[k].begin(), lists[k].end(), own);
        int select = int(found - lists[k].begin());
        if (found == lists[k].end()) lists[k].push_back(own);
        for (const std::u16string& item : lists[k]) AddComboItem(combo, item, 0);
        SendMessageW(combo, CB_SETCURSEL, WPARAM(select), 0);
    }
}

void InitNumberFormatDialog(FormatCellsRun& run, HWND dialog) {
    const NumberFormatTable* table = Formats();
    // General, an index outside the table, or a date, time or text format starts the dialog from
    // kFmtInteger's settings.
    int32_t base = run.state.numberFormat;
    if (!table || !table->InRange(base) || base == kFmtGeneral || (*table)[base].kind != kFormatNumber)
        base = kFmtInteger;
    NumberFormatRec empty;
    // Without a table the dialog starts from a default record.
    const NumberFormatRec& rec = table && table->InRange(base) ? (*table)[base] : empty;
    FillAffixes(dialog, rec);
    HWND decimals = GetDlgItem(dialog, IDC_NUMFMT_DECIMALS);
    // Items "0" to "9", each carrying its digit as data, so SelectedData returns the decimal
    // count.
    for (int d = 0; d <= kMaxDecimals; ++d) AddComboItem(decimals, std::u16string(1, char16_t(u'0' + d)), d);
    SendMessageW(decimals, CB_SETCURSEL, WPARAM(std::min<int>(rec.decimals, kMaxDecimals)), 0);
    CheckDlgButton(dialog, IDC_NUMFMT_THOUSANDS, rec.thousands ? BST_CHECKED : BST_UNCHECKED);
}

std::u16string AffixText(HWND dialog, int control) { return DialogItemText(dialog, control, kAffixMax); }

// Affixes are read as text so that typed affixes count as well as chosen ones; with no decimals
// item selected the format gets 0 decimals.
void AcceptNumberFormat(FormatCellsRun& run, HWND dialog) {
    WorkbookDoc* doc = SessionOf(*run.view).document;
    if (!doc) return;
    const std::u16string pp = AffixText(dialog, IDC_NUMFMT_POSPREFIX), ps = AffixText(dialog, IDC_NUMFMT_POSSUFFIX),
                         np = AffixText(dialog, IDC_NUMFMT_NEGPREFIX), ns = AffixText(dialog, IDC_NUMFMT_NEGSUFFIX);
    const int decimals = SelectedData(GetDlgItem(dialog, IDC_NUMFMT_DECIMALS), CB_GETCURSEL, CB_GETITEMDATA);
    NumberFormatRec rec;
    MakeNumberFormat(rec, false, IsDlgButtonChecked(dialog, IDC_NUMFMT_THOUSANDS) == BST_CHECKED,
                     decimals < 0 ? 0 : decimals, pp.c_str(), ps.c_str(), np.c_str(), ns.c_str());
    // The new format lands in the workbook's table at once, so it stays even if Format Cells is
    // later cancelled.
    run.state.numberFormat = InternNumberFormat(doc->numberFormats, rec, -1);
}

// Handed the run (NumberFormatDialog).
BOOL NumberFormatDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    // Without the run handed in lParam, messages go to default handling.
    FormatCellsRun* run = DialogHanded<FormatCellsRun>(dialog, msg, l);
    if (!run) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: InitNumberFormatDialog(*run, dialog); return TRUE;
        case WM_HELP: ShowHelp(u"number_format"); return TRUE;
        case WM_COMMAND:
            // The format is stored before the dialog ends with 1, so NewFormat finds run.state
            // already pointing at it.
            if (LOWORD(w) == IDOK) {
                AcceptNumberFormat(*run, dialog);
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (LOWORD(w) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

INT_PTR NumberFormatDialog(FormatCellsRun& run, HWND owner) {
    return DialogBoxParamW(BookOf(*run.view).hInstance, MAKEINTRESOURCEW(IDD_NUMBER_FORMAT), owner,
                           NumberFormatDialogProc, reinterpret_cast<LPARAM>(&run));
}

// ---- Date & Time Format

constexpr int kPartCombos[3] = {IDC_DATEFMT_PART1, IDC_DATEFMT_PART2, IDC_DATEFMT_PART3};
constexpr int kSeparatorCombos[2] = {IDC_DATEFMT_SEPARATOR1, IDC_DATEFMT_SEPARATOR2};

// The part and separator combos follow the Date box and the time list follows the Time box, so a
// disabled half shows it will not be used.
void EnableDateTimeCombos(HWND dialog) {
    const bool date = IsDlgButtonChecked(dialog, IDC_DATEFMT_DATE) == BST_CHECKED;
    for (int id : kPartCombos) EnableWindow(GetDlgItem(dialog, id), date);
    for (int id : kSeparatorCombos) EnableWindow(GetDlgItem(dialog, id), date);
    EnableWindow(GetDlgItem(dialog, IDC_DATEFMT_TIME_LIST),
                 IsDlgButtonChecked(dialog, IDC_DATEFMT_TIME) == BST_CHECKED);
}

// A token not in kDateTokens, including the empty one, selects item 0; "MMM", the third token,
// selects item 3.
void SelectPart(HWND combo, const std::u16string& token) {
    int item = 0;  // the empty part
    for (int t = 0; t < int(std::size(kDateTokens)); ++t)
        if (token == kDateTokens[t]) item = t + 1;
    SendMessageW(combo, CB_SETCURSEL, WPARAM(item), 0);
}

// The regional separator is item 1 and "-" item 2; any other is added.
void SelectSeparator(HWND combo, const std::u16string& separator) {
    // Item 3 exists only because InitDateTimeDialog has already added the empty, regional and "-"
    // items; an empty separator selects item 0, and a regional separator of "-" is found as item
    // 1.
    const std::u16string regional(1, TheLocale().dateSeparator);
    int item = 0;
    if (separator == regional) {
        item = 1;
    } else if (separator == u"-") {
        item = 2;
    } else if (!separator.empty()) {
        AddComboItem(combo, separator, 0);
        item = 3;
    }
    SendMessageW(combo, CB_SETCURSEL, WPARAM(item), 0);
}

void InitDateTimeDialog(FormatCellsRun& run, HWND dialog) {
    const NumberFormatTable* table = Formats();
    int32_t base = run.state.numberFormat;
    // A format that is not a date or time format starts the dialog from kFmtShortDate.
    if (!table || !table->InRange(base) || (*table)[base].kind != kFormatDateTime) base = kFmtShortDate;
    NumberFormatRec empty;
    const NumberFormatRec& rec = table && table->InRange(base) ? (*table)[base] : empty;
    const LocaleInfo& locale = TheLocale();

    // Each part combo lists the empty part and then one sample per token, rendered by the locale,
    // so the item order matches kDateTokens plus one.
    for (int id : kPartCombos) {
        HWND combo = GetDlgItem(dialog, id);
        AddComboItem(combo, u"", 0);
        for (const char16_t* token : kDateTokens) AddComboItem(combo, DateTokenSample(token), 0);
    }
    for (int id : kSeparatorCombos) {
        HWND combo = GetDlgItem(dialog, id);
        SendMessageW(combo, CB_LIMITTEXT, kSeparatorMax, 0);
        for (const std::u16string& item :
             {std::u16string(), std::u16string(1, locale.dateSeparator), std::u16string(u"-")})
            AddComboItem(combo, item, 0);
    }
    HWND times = GetDlgItem(dialog, IDC_DATEFMT_TIME_LIST);
    CellValue sample;
    sample.SetDate(SampleSerial());
    // Item i shows the sample in format kFmtTimeAmPm + i and carries i as data;
    // AcceptDateTimeFormat turns i back into locale pattern kPatternTimeAmPm + i.
    for (int i = 0; i < kTimeItems; ++i) AddComboItem(times, Display(sample, kFmtTimeAmPm + i), i);

    DatePatternParts parts;
    // A time-only format has no date pattern; d-MMM-yyyy with "-" is offered instead, so checking
    // Date starts from a complete date.
    if (rec.DatePattern()) {
        parts = SplitDatePattern(rec.DatePattern());
    } else {
        parts.part[0] = u"d";
        parts.part[1] = u"MMM";
        parts.part[2] = u"yyyy";
        parts.separator[0] = parts.separator[1] = u"-";
    }
    for (int k = 0; k < 3; ++k) SelectPart(GetDlgItem(dialog, kPartCombos[k]), parts.part[k]);
    for (int k = 0; k < 2; ++k) SelectSeparator(GetDlgItem(dialog, kSeparatorCombos[k]), parts.separator[k]);
    int timeItem = 0;
    // Item 0 is already the fallback, so the search starts at 1; a time pattern that matches none
    // of the regional ones keeps item 0.
    for (int i = 1; i < kTimeItems && rec.TimePattern(); ++i)
        if (std::u16string_view(rec.TimePattern()) == locale.patterns[kPatternTimeAmPm + i]) timeItem = i;
    SendMessageW(times, CB_SETCURSEL, WPARAM(timeItem), 0);
    CheckDlgButton(dialog, IDC_DATEFMT_DATE, rec.DatePattern() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_DATEFMT_TIME, rec.TimePattern() ? BST_CHECKED : BST_UNCHECKED);
    EnableDateTimeCombos(dialog);
}

// False (after telling the user) when the date parts do not make a date.
bool AcceptDateTimeFormat(FormatCellsRun& run, HWND dialog) {
    WorkbookDoc* doc = SessionOf(*run.view).document;
    // Without a document nothing is made, and true closes the dialog with the state unchanged.
    if (!doc) return true;
    const bool date = IsDlgButtonChecked(dialog, IDC_DATEFMT_DATE) == BST_CHECKED;
    const bool time = IsDlgButtonChecked(dialog, IDC_DATEFMT_TIME) == BST_CHECKED;
    // With neither box checked no format is built and the state takes the built-in short date.
    if (!date && !time) {
        run.state.numberFormat = kFmtShortDate;
        return true;
    }
    DatePatternParts parts;
    for (int k = 0; k < 3; ++k) {
        const LRESULT item = SendDlgItemMessageW(dialog, kPartCombos[k], CB_GETCURSEL, 0, 0);
        // Item 0 (the empty part) or no selection leaves that part empty.
        if (item >= 1 && item <= LRESULT(std::size(kDateTokens))) parts.part[k] = kDateTokens[item - 1];
    }
    // Separators are read as text, so a typed separator counts as well as a listed one.
    for (int k = 0; k < 2; ++k) parts.separator[k] = DialogItemText(dialog, kSeparatorCombos[k], int(kSeparatorMax));
    // The parts are only read while Date is checked; disabled, they cannot
    // be mended and do not count.
    if (date && !DatePartsValid(parts)) {
        MessageBoxW(dialog, LoadAppString(IDS_INVALID_DATE_FORMAT).c_str(), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::u16string datePattern = JoinDatePattern(parts);
    // An out-of-range time item falls back to item 0.
    int timeItem = int(SendDlgItemMessageW(dialog, IDC_DATEFMT_TIME_LIST, CB_GETCURSEL, 0, 0));
    if (timeItem < 0 || timeItem >= kTimeItems) timeItem = 0;
    const WCHAR* timePattern = TheLocale().patterns[kPatternTimeAmPm + timeItem];
    NumberFormatRec rec;
    // An unchecked half is passed as null, so the record carries only the patterns whose boxes are
    // checked.
    MakeDateTimeFormat(rec, date ? datePattern.c_str() : nullptr, time ? timePattern : nullptr);
    run.state.numberFormat = InternNumberFormat(doc->numberFormats, rec, -1);
    return true;
}

// Handed the run (DateTimeFormatDialog).
BOOL DateTimeDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    FormatCellsRun* run = DialogHanded<FormatCellsRun>(dialog, msg, l);
    if (!run) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: InitDateTimeDialog(*run, dialog); return TRUE;
        case WM_HELP: ShowHelp(u"number_format"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_DATEFMT_DATE:
                case IDC_DATEFMT_TIME:
                    if (HIWORD(w) == BN_CLICKED) EnableDateTimeCombos(dialog);
                    return TRUE;
                case IDOK:
                    // When the parts are refused the dialog stays open so that they can be
                    // corrected.
                    if (AcceptDateTimeFormat(*run, dialog)) EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

INT_PTR DateTimeFormatDialog(FormatCellsRun& run, HWND owner) {
    return DialogBoxParamW(BookOf(*run.view).hInstance, MAKEINTRESOURCEW(IDD_DATETIME_FORMAT), owner,
                           DateTimeDialogProc, reinterpret_cast<LPARAM>(&run));
}

}  // namespace

// ---- The Format page's entry points

void InitNumberPage(FormatCellsRun& run, HWND page) {
    // Number then Date/Time, matching the Category values that ShownCategory compares against.
    HWND categories = GetDlgItem(page, IDC_FMT_CATEGORY);
    for (UINT id : {IDS_FORMAT_NUMBER_CATEGORY, IDS_FORMAT_DATETIME_CATEGORY})
        SendMessageW(categories, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadAppString(id).c_str()));
    // The list opens on the current format's category; for a mixed selection that is format 0's
    // category.
    FillFormatList(run, page, CategoryOf(run.state.numberFormat));
}

void NumberPageCommand(FormatCellsRun& run, HWND page, int control, int code) {
    switch (control) {
        case IDC_FMT_CATEGORY:
            if (code == LBN_SELCHANGE) ChangeCategory(run, page);
            break;
        case IDC_FMT_LIST:
            if (code != LBN_SELCHANGE) break;
            // The list selection is written to the state at once, so New..., Delete and the other
            // pages see it; with nothing selected it is -1, the value a mixed selection starts
            // with.
            run.state.numberFormat = SelectedFormat(page);
            UpdateDeleteButton(page);
            break;
        case IDC_FMT_DELETE:
            if (code == BN_CLICKED) DeleteSelectedFormat(run, page);
            break;
        case IDC_FMT_NEW:
            if (code == BN_CLICKED) NewFormat(run, page);
            break;
    }
}

// On OK the state takes the list's selection again, -1 when nothing is selected.
void ApplyNumberPage(FormatCellsRun& run, HWND page) { run.state.numberFormat = SelectedFormat(page); }

// ---- Sample texts and date patterns

std::u16string NumberFormatSampleText(int32_t index) {
    const NumberFormatTable* table = Formats();
    // General is named before the table is checked, so it has a text even without a document.
    if (index == kFmtGeneral) return LoadAppString(IDS_FORMAT_GENERAL);
    // An index outside the table has no sample: the empty text.
    if (!table || !table->InRange(index)) return {};
    const NumberFormatRec& rec = (*table)[index];
    CellValue value;
    switch (rec.kind) {
        case kFormatText: return LoadAppString(IDS_FORMAT_TEXT);
        case kFormatDateTime: value.SetDate(SampleSerial()); return Display(value, index);
        default: {
            // Both signs are shown so that formats differing only in negative affixes can be told
            // apart.
            const double x = rec.percent ? kSamplePercent : kSampleNumber;
            value.SetNumber(x);
            std::u16string text = Display(value, index) + u"/";
            value.SetNumber(-x);
            return text + Display(value, index);
        }
    }
}

// Reads up to three parts; each is the first token in kTokenMatchOrder the remaining text starts
// with, or stays empty. After parts 0 and 1, one character that does not begin a token (d, M or y)
// becomes the separator. "d-MMM-yyyy" gives "d", "-", "MMM", "-", "yyyy".
DatePatternParts SplitDatePattern(const WCHAR* pattern) {
    DatePatternParts parts;
    const std::u16string_view text = pattern ? pattern : u"";
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        for (const char16_t* token : kTokenMatchOrder) {
            if (text.substr(at).starts_with(token)) {
                parts.part[k] = token;
                at += parts.part[k].size();
                break;
            }
        }
        // No separator follows the last part, and none is read once the text is used up.
        if (k == 2 || at >= text.size()) continue;
        const char16_t c = text[at];
        if (c != u'd' && c != u'M' && c != u'y') {
            parts.separator[k] = std::u16string(1, c);
            ++at;
        }
    }
    return parts;
}

// Parts are compared by their first letter, so "M" and "MMM", or "yy" and "yyyy", count as the
// same part; two empty parts both give 0, so at most one part may be empty. {"d", "", "yyyy"}
// passes, {"M", "MMM", "yy"} fails.
bool DatePartsValid(const DatePatternParts& parts) {
    const char16_t a = parts.part[0].empty() ? 0 : parts.part[0][0];
    const char16_t b = parts.part[1].empty() ? 0 : parts.part[1][0];
    const char16_t c = parts.part[2].empty() ? 0 : parts.part[2][0];
    return a != b && b != c && a != c;
}

// part 0, separator 0, part 1, separator 1, part 2, each separator cut to kSeparatorMax; "d",
// "MMM", "yyyy" with "-" gives "d-MMM-yyyy", which SplitDatePattern reads back into the same
// parts.
std::u16string JoinDatePattern(const DatePatternParts& parts) {
    std::u16string pattern = parts.part[0];
    for (int k = 0; k < 2; ++k) {
        pattern += parts.separator[k].substr(0, kSeparatorMax);
        pattern += parts.part[k + 1];
    }
    return pattern;
}
