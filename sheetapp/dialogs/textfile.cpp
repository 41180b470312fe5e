/*
 * Runs the modal dialog that sets a text file's separator, decimal and group marks, code page and
 * date order, either for opening or for saving. AskTextLayout binds a TextFileDialog to the
 * caller's layout, and InitDialog fills the combo boxes and selects the layout's choices. After
 * each change to a control, ShowPreview reads the controls into a copy of the layout and lists
 * either the file head parsed that way or the active sheet written that way. Only Confirm, on OK,
 * copies the chosen layout back to the caller.
 */
#include "sheetapp/dialogs/textfile.h"

#include <algorithm>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/workbook.h"
#include "engine/text/valuetext.h"
#include "fileio/text/textio.h"
#include "platform/base/codepage.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/window/resources.h"

namespace {

constexpr int kPreviewRows = 8;
// A selection index equal to this array's size is the Other item, whose character comes from the
// edit box.
constexpr WCHAR kSeparators[] = {u',', u';', u'\t', u' '};  // then "Other"
constexpr WCHAR kDecimals[] = {u'.', u','};
// A group of 0 is never checked against the separator in Confirm.
constexpr WCHAR kGroups[] = {0, u' ', u'.', u',', u'\''};
constexpr uint8_t kOrders[] = {kOrderDMY, kOrderMDY, kOrderYMD};

// Holds references only: head and layout belong to AskTextLayout's caller and must outlive the
// dialog, and Confirm writes the choice through layout.
struct TextFileDialog {
    View& view;
    TextFileUse use;
    const std::string& head;
    TextLayout& layout;
};

// The items of a list, from a string of them separated by "|".
void Fill(HWND dialog, int id, UINT items) {
    const std::u16string all = LoadAppString(items);
    size_t start = 0;
    for (;;) {
        const size_t bar = all.find(u'|', start);
        // When no bar is left, bar - start is huge and substr takes the rest, so the last item is
        // added too; "a|b" gives two items, and an empty string gives one empty item.
        const std::u16string item = all.substr(start, bar - start);
        SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        if (bar == std::u16string::npos) break;
        start = bar + 1;
    }
}

int Selected(HWND dialog, int id) { return int(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }
void Select(HWND dialog, int id, int item) { SendDlgItemMessageW(dialog, id, CB_SETCURSEL, WPARAM(item), 0); }

template <class T, size_t N>
int IndexOf(const T (&items)[N], T value, int otherwise) {
    for (size_t i = 0; i < N; ++i)
        if (items[i] == value) return int(i);
    return otherwise;
}

void InitDialog(HWND dialog, const TextFileDialog& d) {
    if (d.use == TextFileUse::kSave) {
        const std::u16string caption = LoadAppString(IDS_TEXT_SAVE_CAPTION);
        SetWindowTextW(dialog, caption.c_str());
        // Dates are written as their cells' formats show them.
        EnableWindow(GetDlgItem(dialog, IDC_TEXT_DATES), FALSE);
    }
    Fill(dialog, IDC_TEXT_SEPARATOR, IDS_TEXT_SEPARATORS);
    Fill(dialog, IDC_TEXT_DECIMAL, IDS_TEXT_DECIMALS);
    Fill(dialog, IDC_TEXT_GROUP, IDS_TEXT_GROUPS);
    Fill(dialog, IDC_TEXT_DATES, IDS_TEXT_DATES);
    for (UINT page : kTextCodePages) {
        const std::u16string name = TextCodePageName(page);
        SendDlgItemMessageW(dialog, IDC_TEXT_ENCODING, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // The Other box takes one character, the separator itself.
    SendDlgItemMessageW(dialog, IDC_TEXT_OTHER, EM_LIMITTEXT, 1, 0);
    const TextLayout& l = d.layout;
    // A separator not in the list selects the item after the last one, Other, and shows the
    // character in its box; for example, '|' gives index 4.
    const int separator = IndexOf(kSeparators, l.separator, int(std::size(kSeparators)));
    Select(dialog, IDC_TEXT_SEPARATOR, separator);
    if (separator == int(std::size(kSeparators)))
        SetDlgItemTextW(dialog, IDC_TEXT_OTHER, std::u16string(1, l.separator).c_str());
    Select(dialog, IDC_TEXT_DECIMAL, IndexOf(kDecimals, l.decimal, 0));
    Select(dialog, IDC_TEXT_GROUP, IndexOf(kGroups, l.group, 0));
    Select(dialog, IDC_TEXT_ENCODING, IndexOf(kTextCodePages, l.codePage, 0));
    // An unknown date order falls back to item 1 (kOrderMDY), while the other lists fall back to
    // item 0.
    Select(dialog, IDC_TEXT_DATES, IndexOf(kOrders, l.dateOrder, 1));
}

// The layout the controls show; false when the separator is "Other" with no
// character given.
bool ReadControls(HWND dialog, TextLayout& l) {
    const int separator = Selected(dialog, IDC_TEXT_SEPARATOR);
    // CB_ERR (-1), returned when nothing is selected, also counts as Other, and the Other box is
    // enabled only then.
    const bool other = separator < 0 || separator >= int(std::size(kSeparators));
    EnableWindow(GetDlgItem(dialog, IDC_TEXT_OTHER), other);
    if (other) {
        WCHAR text[4] = {};
        GetDlgItemTextW(dialog, IDC_TEXT_OTHER, text, 4);
        // A quote is refused because the preview parser uses it to enclose fields.
        if (!text[0] || text[0] == u'"') return false;
        l.separator = text[0];
    } else {
        l.separator = kSeparators[separator];
    }
    // Clamping maps no selection (-1) to the first entry, so no lookup runs off its array.
    l.decimal = kDecimals[std::clamp(Selected(dialog, IDC_TEXT_DECIMAL), 0, int(std::size(kDecimals)) - 1)];
    l.group = kGroups[std::clamp(Selected(dialog, IDC_TEXT_GROUP), 0, int(std::size(kGroups)) - 1)];
    l.codePage = kTextCodePages[std::clamp(Selected(dialog, IDC_TEXT_ENCODING), 0, int(std::size(kTextCodePages)) - 1)];
    l.dateOrder = kOrders[std::clamp(Selected(dialog, IDC_TEXT_DATES), 0, int(std::size(kOrders)) - 1)];
    return true;
}

// The first rows of the file as the layout reads them, a field's value as
// the program shows it, fields apart by " | ".
std::vector<std::u16string> OpenPreview(Session& session, const std::string& head, const TextLayout& l) {
    std::string_view bytes = head;
    // A UTF-8 byte order mark is skipped before decoding; 65001 is the UTF-8 code page.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::u16string text = l.codePage == 65001 ? Utf8ToUtf16(bytes) : DecodeCodePage(l.codePage, bytes);
    std::vector<std::u16string> rows;
    std::u16string row, field;
    bool quoted = false, any = false;
    // Reads the finished field as a cell would, shows text fields as typed and other values as
    // ValueToText renders them, then releases the value.
    auto endField = [&] {
        CellValue v;
        ReadTextField(session, field, l, CellPos{0, 0, 0}, v);
        row += (any ? u" | " : u"") + (v.Type() == kValueText ? field : ValueToText(v));
        ReleaseValue(session, v, false);
        field.clear();
        any = true;
    };
    // Stops at kPreviewRows; only rows closed by a newline are listed, so a last line cut off at
    // the end of the head never shows.
    for (size_t i = 0; i < text.size() && rows.size() < size_t(kPreviewRows); ++i) {
        const WCHAR c = text[i];
        if (c == u'"') {
            // Inside quotes, a doubled quote is one literal quote: "a""b" gives a"b.
            if (quoted && i + 1 < text.size() && text[i + 1] == u'"') field += u'"', ++i;
            else quoted = !quoted;
        } else if (c == l.separator && !quoted) {
            endField();
        } else if (c == u'\n') {
            endField();
            rows.push_back(row);
            row.clear();
            any = quoted = false;
        } else if (c >= 32) {
            field += c;
        }
    }
    return rows;
}

std::vector<std::u16string> SavePreview(View& view, const TextLayout& l) {
    std::vector<std::u16string> rows;
    const WorkbookDoc* doc = BookOf(view).doc;
    const Worksheet* sheet = doc ? doc->activeSheet : nullptr;
    // With no workbook or no active sheet, the preview is empty.
    if (!sheet) return rows;
    std::u16string text;
    SheetToText(*doc, *sheet, l, text, nullptr, kPreviewRows);
    // Splits on CRLF; after the last line, start reaches or passes the size, so "a\r\nb\r\n" gives
    // a and b with no empty row.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        std::replace(line.begin(), line.end(), u'\t', u' ');
        rows.push_back(line);
        start = end + 2;
    }
    return rows;
}

void ShowPreview(HWND dialog, const TextFileDialog& d) {
    // Works on a copy, so changing the controls never alters the caller's layout before OK.
    TextLayout l = d.layout;
    HWND list = GetDlgItem(dialog, IDC_TEXT_PREVIEW);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // When Other has no usable character, the list stays empty.
    if (!ReadControls(dialog, l)) return;
    for (const std::u16string& row :
         d.use == TextFileUse::kOpen ? OpenPreview(*BookOf(d.view).doc.session, d.head, l) : SavePreview(d.view, l))
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
}

// The choice is taken when the marks can be told apart.
bool Confirm(HWND dialog, TextFileDialog& d) {
    TextLayout l = d.layout;
    // An empty or quote Other, a separator equal to the decimal mark, a group equal to the
    // decimal, or a nonzero group equal to the separator all keep the dialog open with one
    // message; for example, separator ',' with decimal ',' is refused.
    if (!ReadControls(dialog, l) || l.separator == l.decimal || l.group == l.decimal ||
        (l.group && l.group == l.separator)) {
        const std::u16string text = LoadAppString(IDS_TEXT_MARKS_CLASH);
        MessageBoxW(dialog, text.c_str(), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Only here does the choice reach the caller's layout.
    d.layout = l;
    return true;
}

BOOL TextFileDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    TextFileDialog* d = DialogHanded<TextFileDialog>(dialog, msg, l);
    // Messages that arrive before the dialog's data is bound get default handling.
    if (!d) return FALSE;
    switch (msg) {
        case WM_INITDIALOG:
            InitDialog(dialog, *d);
            ShowPreview(dialog, *d);
            return TRUE;
        case WM_HELP: ShowHelp(u"textfile"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_TEXT_SEPARATOR:
                case IDC_TEXT_DECIMAL:
                case IDC_TEXT_GROUP:
                case IDC_TEXT_ENCODING:
                case IDC_TEXT_DATES:
                    // Only a new selection refreshes the preview; other notifications from these
                    // boxes are swallowed.
                    if (HIWORD(w) == CBN_SELCHANGE) ShowPreview(dialog, *d);
                    return TRUE;
                case IDC_TEXT_OTHER:
                    if (HIWORD(w) == EN_CHANGE) ShowPreview(dialog, *d);
                    return TRUE;
                case IDOK:
                    // A clash leaves the dialog up, so only a confirmed choice ends with 1.
                    if (Confirm(dialog, *d)) EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

bool AskTextLayout(View& view, TextFileUse use, const std::string& head, TextLayout& layout) {
    TextFileDialog d{view, use, head, layout};
    // True only for result 1, from OK; cancelling leaves layout as it was proposed.
    return RunDialog(d, IDD_TEXT_FILE, BookOf(view).hwndMain, TextFileDialogProc) == 1;
}
