/*
 * Builds an options screen with three check boxes laid out from kBoxes, a read-only edit that
 * shows the reminder sound path with ".wav" removed, and a button that changes the sound. The
 * boxes start from the options word passed in, and m_checked follows every click. On destroy the
 * checks are folded back into a bitmask that goes to the caller's word and to the TASK_OPTIONS
 * value under HKEY_LOCAL_MACHINE. The sound path is read at creation and written back each time
 * the file dialog closes. The view deletes itself once its window is gone.
 */
#include "pim/tasks/views/option_view.h"

#include <algorithm>

#include "pim/tasks/res/ids.h"
#include "pim/tasks/store/task_settings.h"
#include "pim/tasks/views/view_fonts.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/filedlg.h"
#include "platform/kernel/registry.h"
#include "pim/tasks/store/texts.h"

namespace agendo {

BEGIN_MESSAGE_MAP(COptionView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

// The boxes in screen order, with their option bits and texts.
struct Box {
    UINT id;
    DWORD bit;
    UINT textId;
};
// The array index matches m_boxes and m_checked, and the boxes sit 20 pixels apart: entry 0 spans
// y 30 to 50 and entry 2 spans y 70 to 90.
constexpr Box kBoxes[3] = {
    {kRemindersBoxId, kOptionReminders, IDS_OPTION_REMINDERS},
    {kDatesBoxId, kOptionDates, IDS_OPTION_DATES},
    {kLargeFontBoxId, kOptionLargeFont, IDS_OPTION_LARGE_FONT},
};

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

std::u16string SoundShownText(std::u16string path) {
    constexpr std::u16string_view wav = u".wav";
    // Every occurrence is erased, not only a trailing one, and the search is case-sensitive.
    // "\Windows\alarm.wav" shows as "\Windows\alarm", while ".WAV" stays.
    for (size_t at = path.find(wav); at != std::u16string::npos; at = path.find(wav, at)) path.erase(at, wav.size());
    return path;
}

COptionView::COptionView(DWORD* options) : m_options(options) {}

COptionView::~COptionView() {
    if (m_white) DeleteObject(m_white);
}

BOOL COptionView::Create(CWnd* parent, const RECT& rect) {
    return CView::Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parent, kOptionViewId);
}

int COptionView::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CView::OnCreate(lpcs) == -1) return -1;
    // A null options pointer reads as every switch off.
    const DWORD options = m_options ? *m_options : 0;
    for (int i = 0; i < 3; ++i) {
        const CString text = LoadText(kBoxes[i].textId);
        if (!m_boxes[i].Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                               CRect(10, 30 + 20 * i, 230, 50 + 20 * i), this, kBoxes[i].id))
            return -1;
    }
    m_sound = ReadReminderSound();
    if (!m_soundEdit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, CRect(30, 140, 220, 160),
                            this, kSoundEditId))
        return -1;
    if (!m_change.Create(Text(IDS_CHANGE_SOUND).c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                         CRect(140, 117, 220, 135), this, kChangeSoundId))
        return -1;
    // The sound text can be shown only once the edit has been created.
    m_soundEdit.SetWindowText(SoundShownText(m_sound).c_str());
    for (int i = 0; i < 3; ++i) {
        // m_checked mirrors the boxes so that OnDestroy can build the mask from it.
        m_checked[i] = options & kBoxes[i].bit;
        m_boxes[i].SetCheck(m_checked[i] ? BST_CHECKED : BST_UNCHECKED);
    }
    Invalidate();
    // Until this brush exists, OnCtlColor falls back to the system window brush.
    m_white = CreateSolidBrush(RGB(255, 255, 255));
    return 0;
}

// A box without a window keeps its last read state in m_checked.
void COptionView::ReadBoxes() {
    for (int i = 0; i < 3; ++i)
        if (m_boxes[i].m_hWnd) m_checked[i] = m_boxes[i].GetCheck() == BST_CHECKED;
}

// The switches go to the frame even when the registry cannot take them.
void COptionView::OnDestroy() {
    CView::OnDestroy();
    ReadBoxes();
    DWORD options = 0;
    for (int i = 0; i < 3; ++i)
        if (m_checked[i]) options |= kBoxes[i].bit;
    if (m_options) *m_options = options;
    HKEY key = nullptr;
    DWORD disposition = 0;
    // The key is created if it is absent, and the mask is written as a four-byte REG_DWORD.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTaskKey, 0, nullptr, 0, 0, nullptr, &key, &disposition) == ERROR_SUCCESS) {
        RegSetValueExW(key, u"TASK_OPTIONS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&options), sizeof options);
        RegCloseKey(key);
    }
}

BOOL COptionView::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kChangeSoundId && code == BN_CLICKED) {
        ChooseSound();
        return TRUE;
    }
    // A click on any of the three boxes refreshes all three states.
    if ((id == kRemindersBoxId || id == kDatesBoxId || id == kLargeFontBoxId) && code == BN_CLICKED) {
        ReadBoxes();
        return TRUE;
    }
    return CView::OnCommand(wParam, lParam);
}

// The path is written back whether or not a file was chosen.
void COptionView::ChooseSound() {
    // The dialog takes its filter as texts each ended by a zero.
    std::u16string filter = Text(IDS_WAV_FILTER);
    // The string keeps its length, so each '|' becomes an embedded zero and c_str supplies the
    // final terminator.
    std::replace(filter.begin(), filter.end(), u'|', u'\0');
    // TRUE gives an open dialog, with "wav" as the default extension and the current path as the
    // initial file.
    CFileDialog dialog(TRUE, u"wav", m_sound.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), this);
    dialog.m_ofn.lpstrInitialDir = u"\\Windows";
    if (dialog.DoModal() == IDOK) {
        m_sound = static_cast<LPCWSTR>(dialog.GetPathName());
        m_soundEdit.SetWindowText(SoundShownText(m_sound).c_str());
    }
    WriteReminderSound(m_sound);
}

HBRUSH COptionView::OnCtlColor(CDC* pDC, CWnd*, UINT) {
    pDC->SetBkColor(RGB(255, 255, 255));
    // The background of every control is painted white.
    return m_white ? m_white : GetSysColorBrush(COLOR_WINDOW);
}

void COptionView::OnDraw(CDC* pDC) {
    HDC dc = pDC->m_hDC;
    CRect client;
    GetClientRect(&client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    pDC->FillSolidRect(0, 0, client.Width(), 1, RGB(0, 0, 0));
    pDC->FillSolidRect(0, 25, client.Width(), 1, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT sound{10, 120, 150, 140};
    const std::u16string label = Text(IDS_SOUND_FILE);
    DrawTextW(dc, label.data(), int(label.size()), &sound, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    HFONT title = MakeTahoma(14, FW_BOLD);
    SelectObject(dc, title);
    SetTextColor(dc, RGB(0, 0, 255));
    const CString heading = LoadText(IDS_OPTIONS_TITLE);
    RECT head{15, 5, 240, 25};
    DrawTextW(dc, heading, heading.GetLength(), &head, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    // The old font is selected back before the title font is deleted, because a font still
    // selected into the DC would not be freed.
    SelectObject(dc, oldFont);
    DeleteObject(title);
    // The icon is drawn only if it loads, and always at 16 by 16 pixels beside the sound edit.
    HICON icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_CARD_REMINDER));
    if (icon) DrawIconEx(dc, 10, 146, icon, 16, 16, 0, nullptr, DI_NORMAL);
}

}  // namespace agendo
