/*
 * Runs the contacts program's frame. OnCreate reads the stored settings, builds the command bar,
 * the contact bar, the letter bar and the list, and fills the list from the store. After that, the
 * list, a card, the editor, the options page and the category picker take turns in the client area
 * below the command bar. m_editMode, m_detailMode and m_optionsMode record which of them is up,
 * and the command updates, key handling and OnClose branch on them. The store rebuilds m_rows,
 * InsertItems copies those rows into the list control, and RowOid maps a list row back to a
 * contact id.
 */
#include "pim/contacts/program/main_frame.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/user/sip.h"
#include "pim/contacts/views/command_texts.h"
#include "pim/contacts/views/detail_view.h"
#include "pim/contacts/views/fonts.h"
#include "pim/contacts/views/option_view.h"
#include "pim/contacts/res/ids.h"
#include "pim/contacts/views/show_view.h"

namespace addrix {
namespace {

// A search sorts on this many characters of each first text.
constexpr int kSortChars = 59;

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

// Keyboard and mouse messages, which PreTranslateMessage lets through without first following
// pending store changes.
bool IsInputMessage(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_SETTINGCHANGE()
    ON_COMMAND(ID_BACK_TO_LIST, BackToList)
    ON_COMMAND(ID_DELETE_SELECTED, DeleteSelectedContacts)
    ON_COMMAND(ID_DELETE_CONTACTS, DeleteSelectedContacts)
    ON_COMMAND(ID_CREATE_COPY, CopySelectedContacts)
    ON_COMMAND(ID_SEND_INFRARED, SendSelectedInfrared)
    ON_COMMAND(ID_IMPORT_CONTACTS, ImportContacts)
    ON_COMMAND(ID_EXPORT_ALL, ExportAllContacts)
    ON_COMMAND(ID_EXPORT_SELECTED, ExportSelectedContacts)
    ON_COMMAND(ID_DELETE_ALL, DeleteAllContacts)
    ON_COMMAND(ID_NEW_CONTACT, NewContact)
    ON_COMMAND(ID_OPTIONS, ShowOptions)
    ON_MESSAGE(WM_COPYDATA, OnCopyData)
    ON_MESSAGE(WM_USER + 18, OnCategoryPickerAsked)
    ON_MESSAGE(WM_DBNOTIFICATION, OnDbNotification)
    ON_MESSAGE(kMsgFollowStore, OnFollowStore)
    ON_UPDATE_COMMAND_UI(ID_NEW_CONTACT, OnUpdateNewContact)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS, OnUpdateOptions)
    ON_UPDATE_COMMAND_UI(ID_BACK_TO_LIST, OnUpdateBackToList)
    ON_UPDATE_COMMAND_UI(ID_DELETE_SELECTED, OnUpdateDeleteSelected)
END_MESSAGE_MAP()

CMainFrame::~CMainFrame() = default;

// The frame's own class, which other processes find as "WCE_YORVO_CONTACT".
BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    return AfxUseFrameClass(cs, kFrameClass, IDR_MAINFRAME);
}

bool CMainFrame::CreateCommandBar() {
    // A failure here makes OnCreate return -1, so the frame is not made.
    if (!m_commandBar.Create(this, IDC_COMMAND_BAR) || !m_commandBar.InsertMenuBar(IDR_MAINFRAME)) {
        AfxMessageBox(u"Failed to create menubar\n");
        return false;
    }
    // The menu texts are localised as soon as the menu bar is in, before any buttons exist.
    LocalizeCommandTexts(m_commandBar.GetMenu());
    // The three button images are added only once. Their first index is kept so that SetMenuBar
    // can rebuild the buttons for every menu change.
    m_firstButtonImage = m_commandBar.AddBitmap(IDB_BUTTONS, 3);
    // A negative image index counts as failure. SetMenuBar then inserts IDR_MAINFRAME again and
    // adds the buttons.
    if (m_firstButtonImage < 0 || !SetMenuBar(IDR_MAINFRAME)) {
        AfxMessageBox(u"Failed to create toolbar\n");
        return false;
    }
    return true;
}

bool CMainFrame::SetMenuBar(UINT menu) {
    if (!m_commandBar.m_hWnd || !m_commandBar.InsertMenuBar(menu)) return false;
    // The buttons go and come back with the menu bar, as they were.
    while (m_commandBar.SendMessage(TB_BUTTONCOUNT) > 0) m_commandBar.SendMessage(TB_DELETEBUTTON, 0);
    const int first = m_firstButtonImage;
    // A separator, then the back, new and delete buttons at image offsets 0, 1 and 2 from
    // m_firstButtonImage.
    const TBBUTTON buttons[] = {
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, 0, 0},
        {first + 0, ID_BACK_TO_LIST, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
        {first + 1, ID_NEW_CONTACT, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
        {first + 2, ID_DELETE_SELECTED, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
    };
    if (!m_commandBar.AddButtons(UINT(std::size(buttons)), buttons)) return false;
    m_commandBar.AddAdornments();
    return true;
}

int CMainFrame::OnCreate(LPCREATESTRUCTW lpcs) {
    CString title;
    title.LoadString(IDS_TITLE);
    SetWindowText(title);

    // Country and region get defaults from the string resources before the settings are read.
    ContactSettings settings;
    settings.country.LoadString(IDS_DEFAULT_COUNTRY);
    settings.region.LoadString(IDS_DEFAULT_REGION);
    const bool keyFound = ReadSettings(settings);
    m_showAbcTabs = settings.showAbcTabs;
    m_boldList = settings.boldList;
    m_storedLayout = settings.layout;
    m_country = settings.country;
    m_region = settings.region;
    // With no settings key, the defaults are written at once. A failed write leaves the members as
    // already set above.
    if (!keyFound) {
        WriteRegion(settings.region);
        WriteCountry(settings.country);
    }

    // The bars stack down from the command bar: the contact bar is 23 pixels high, and the letter
    // bar, 17 high, sits right below it. If the bar height were 26, the contact bar would span 26
    // to 49 and the letter bar 49 to 66.
    m_barHeight = kCommandBarHeight;
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    if (!CreateCommandBar()) return -1;

    const int width = ScreenWidth();
    if (!m_contactBar.Create(this, CRect(0, m_barHeight, width, m_barHeight + 23), IDC_CONTACT_BAR)) {
        AfxMessageBox(IDS_NO_CONTACTBAR);
        return -1;
    }
    m_letterBarTop = m_barHeight + 23;
    if (!m_letterBar.Create(this, CRect(0, m_letterBarTop, width, m_letterBarTop + 17), IDC_LETTER_BAR)) {
        AfxMessageBox(IDS_NO_SELECTBAR);
        return -1;
    }
    // The letter bar is always created; the setting only hides it.
    if (!m_showAbcTabs) m_letterBar.ShowWindow(SW_HIDE);

    // A stored layout that is not a list layout falls back to name and company.
    m_layout = IsListLayout(m_storedLayout) ? m_storedLayout : kLayoutNameCompany;
    m_contactBar.SetLayout(m_layout);
    m_list.m_layout = m_layout;
    // The list is made one pixel high here; ShowListLayout at the end of OnCreate gives it its
    // real height.
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER,
                       CRect(0, m_letterBarTop + 16, width + 1, m_letterBarTop + 17), this, IDC_CONTACT_LIST,
                       ListHost()))
        return -1;
    // Two visible columns, each half the width less 10 (110 on a 240 screen). The third is zero
    // wide and carries the oid text that InsertItems sets.
    m_list.InsertColumn(0, u"", LVCFMT_LEFT, width / 2 - 10);
    m_list.InsertColumn(1, u"", LVCFMT_LEFT, width / 2 - 10);
    m_list.InsertColumn(2, u"", LVCFMT_LEFT, 0);

    // The store is made with the window and the shared m_contact it loads into. It must exist
    // before RefillContactList below.
    m_pStore = std::make_unique<CContactStore>(m_hWnd, m_contact);
    CreateTahomaFont(m_boldFont, 14, FW_BOLD);
    CreateTahomaFont(m_regularFont, 14, FW_NORMAL);
    ClearContactFields();
    RefillContactList();
    ShowListLayout();
    m_editMode = m_detailMode = m_optionsMode = 0;
    WatchContactDatabase();
    return 0;
}

BOOL CMainFrame::DestroyWindow() {
    m_import.FinishQuietly();  // an import under way keeps its items
    // The model drops its dialog pointer before destroying the window, so nothing refers to the
    // dialog when the editor view goes.
    m_editModel.DeleteCompositeDialog();
    DeleteView(m_pPicker);
    DeleteView(m_pDetailView);
    DeleteView(m_pCardView);
    DeleteView(m_pOptionView);
    m_pStore.reset();
    // The handle is cleared after closing, so it is never closed twice.
    if (m_contactDatabase) CloseHandle(m_contactDatabase);
    m_contactDatabase = nullptr;
    m_boldFont.DeleteObject();
    m_regularFont.DeleteObject();
    return CFrameWnd::DestroyWindow();
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
    // Changes kept while a box was up are looked at with the next message
    // that is not the pen or a key (the pen acts on the rows the person saw).
    if (m_storeChanges.Pending() && !IsInputMessage(pMsg->message)) FollowStore();
    // Enter, Up and Down become list messages only while no card, editor or options page is up.
    // The key still goes on to normal translation.
    if (!m_editMode && !m_detailMode && !m_optionsMode && pMsg->message == WM_KEYDOWN && m_list.m_hWnd) {
        switch (pMsg->wParam) {
            case VK_RETURN: m_list.SendMessage(WM_LIST_OPEN); break;
            case VK_UP: m_list.SendMessage(WM_LIST_PREVIOUS); break;
            case VK_DOWN: m_list.SendMessage(WM_LIST_NEXT); break;
            default: break;
        }
    }
    return CFrameWnd::PreTranslateMessage(pMsg);
}

// While the editor is open it alone takes commands and their update
// requests: the Edit menu reaches it and the frame's own commands wait.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (m_pDetailView) {
        m_pDetailView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// New and Delete are off on the options page. Options is off while a card or the editor is up, and
// Back is on only then.
void CMainFrame::OnUpdateNewContact(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_optionsMode); }
void CMainFrame::OnUpdateOptions(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_detailMode); }
void CMainFrame::OnUpdateBackToList(CCmdUI* pCmdUI) { pCmdUI->Enable(m_detailMode != 0); }
void CMainFrame::OnUpdateDeleteSelected(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_optionsMode); }

// The callbacks capture this, so the host must not outlive the frame. loadPhoneNumbers returns
// false for a row without an oid.
ContactListHost CMainFrame::ListHost() {
    ContactListHost host;
    host.rows = &m_rows;
    host.contact = &m_contact;
    host.openCard = [this] { OpenContactCard(); };
    host.copySelected = [this] { CopySelectedContacts(); };
    host.deleteSelected = [this] { DeleteSelectedContacts(); };
    host.sendInfrared = [this] { SendSelectedInfrared(); };
    host.exportSelected = [this] { ExportSelectedContacts(); };
    host.loadPhoneNumbers = [this](int row) {
        const std::optional<CEOID> oid = RowOid(row);
        return oid && m_pStore->LoadPhoneNumbers(*oid);
    };
    return host;
}

void CMainFrame::InsertItems() {
    m_list.DeleteAllItems();
    // The count is set first so the control reserves room for every row at once.
    ListView_SetItemCount(m_list.m_hWnd, int(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // InsertItem returns the index actually used, which the two SetItemText calls need.
        const int item = m_list.InsertItem(int(i), m_rows[i].first);
        m_list.SetItemText(item, 1, m_rows[i].second);
        m_list.SetItemText(item, 2, m_rows[i].oid);
    }
}

void CMainFrame::RefillContactList() {
    CWaitCursor wait;
    // A refill shows the whole list: searching is turned off before the rows are built.
    m_pStore->m_searching = false;
    // Redraw stays off while the rows are rebuilt, so the list paints once, after the last insert.
    m_list.SendMessage(WM_SETREDRAW, FALSE);
    m_pStore->BuildRows(m_layout, m_rows);
    InsertItems();
    m_list.SendMessage(WM_SETREDRAW, TRUE);
}

void CMainFrame::SearchContacts(const CString& text) {
    CWaitCursor wait;
    // The store gets the search text in lower case; with m_searching set, BuildRows works from it.
    m_pStore->m_searchText = CString(ToLower(text.View()));
    m_pStore->m_searching = true;
    m_pStore->BuildRows(m_layout, m_rows);
    m_list.DeleteAllItems();
    // Slots of the row's index and its first text's first characters, sorted
    // as a Russian reader expects without regard to case; the rows follow the slots.
    struct Slot {
        size_t index;
        std::u16string key;
    };
    std::vector<Slot> slots;
    slots.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        slots.push_back({i, SortKeyNoCase(m_rows[i].first.Left(kSortChars).View())});
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.key < b.key; });
    std::vector<CContactRow> sorted;
    sorted.reserve(m_rows.size());
    // Each row is moved out of m_rows exactly once, and the emptied vector is replaced on the next
    // line.
    for (const Slot& s : slots) sorted.push_back(std::move(m_rows[s.index]));
    m_rows = std::move(sorted);
    InsertItems();
}

void CMainFrame::ShowListLayout() {
    // Showing the list clears all three modes, whatever view was up.
    m_editMode = m_detailMode = m_optionsMode = 0;
    m_letterBarTop = m_barHeight + 23;
    CRect client;
    GetClientRect(&client);
    // With tabs, the list starts 16 below the letter bar's top, on its last pixel row. Without
    // tabs, it starts 22 below the command bar, on the contact bar's last row: 48 for a bar height
    // of 26.
    const int top = m_showAbcTabs ? m_letterBarTop + 16 : m_barHeight + 22;
    // The list runs to the client bottom, never with a negative height, and is one pixel wider
    // than the screen.
    m_list.MoveWindow(0, top, ScreenWidth() + 1, std::max(0, int(client.bottom) - top));
    m_letterBar.ShowWindow(m_showAbcTabs ? SW_SHOW : SW_HIDE);
    m_list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(HGDIOBJ(m_boldList ? m_boldFont : m_regularFont)), TRUE);
    m_list.ShowWindow(SW_SHOW);
    m_contactBar.ShowWindow(SW_SHOW);
    // A card stays until another view replaces it; the list is what shows.
    if (m_pCardView) m_pCardView->ShowWindow(SW_HIDE);
}

void CMainFrame::HideList() {
    // Only the list's three windows are hidden; any view stays as it is.
    m_contactBar.ShowWindow(SW_HIDE);
    m_letterBar.ShowWindow(SW_HIDE);
    m_list.ShowWindow(SW_HIDE);
}

// Views end at the client area's bottom, which is the input panel's top
// while the panel is up: their tab strips stay in sight.
template <class View>
View* CMainFrame::CreateView(int right) {
    CRect client;
    GetClientRect(&client);
    // On failure the object is deleted and null is returned, which callers store as having no
    // view.
    auto* view = new View;
    // Clipping its children: a view's background never covers its tab strip.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                      CRect(0, m_barHeight, right, std::max(int(client.bottom), m_barHeight)), this, IDC_VIEW)) {
        delete view;
        return nullptr;
    }
    view->SetFocus();
    view->ShowWindow(SW_SHOW);
    return view;
}

void CMainFrame::OpenContactCard() {
    // The card is for the row last opened in the list. A row with no oid opens nothing and leaves
    // the current view.
    const std::optional<CEOID> oid = RowOid(m_list.m_rowLastOpened);
    if (!oid) return;
    DeleteView(m_pDetailView);
    DeleteView(m_pCardView);
    m_pStore->LoadContact(*oid);
    // With m_newContact 0, a later save commits to that row's oid instead of adding a contact.
    m_newContact = 0;
    HideList();
    // Cards and the editor are three pixels wider than the screen; the options page is exactly as
    // wide.
    m_pCardView = CreateView<CSHowView>(ScreenWidth() + 3);
    m_editMode = 0;
    m_detailMode = 1;
}

void CMainFrame::CreateEditorView() {
    // Only a card that is still open turns edit mode on when the editor replaces it.
    if (m_pCardView) {
        DeleteView(m_pCardView);
        m_editMode = 1;
    }
    DeleteView(m_pDetailView);
    m_pDetailView = CreateView<CDetailView>(ScreenWidth() + 3);
    // The editor has its own menu bar; OnClose puts IDR_MAINFRAME back.
    SetMenuBar(IDR_EDIT_MENU);
}

void CMainFrame::OpenContactEditor() {
    DeleteView(m_pDetailView);
    DeleteView(m_pCardView);
    m_newContact = 0;
    m_editMode = 0;
    m_detailMode = 1;
    HideList();
    // The editor opens with edit mode 0, so OnClose skips the save question and simply closes it.
    CreateEditorView();
}

void CMainFrame::NewContact() {
    // An open composite dialog keeps its rows, and the picker hands its categories to the editor
    // before that editor is deleted.
    m_editModel.CloseDialogWithOk();
    ClosePicker();
    DeleteView(m_pDetailView);
    m_newContact = 1;
    // The fields are cleared to a blank contact with m_country before the editor reads them.
    ClearContactFields();
    CreateEditorView();
    HideList();
    // With both modes on, OnClose will ask whether to save the new contact.
    m_editMode = m_detailMode = 1;
}

LRESULT CMainFrame::OnCategoryPickerAsked(WPARAM, LPARAM) {
    OpenCategoryPicker();
    return 0;
}

void CMainFrame::OpenCategoryPicker() {
    ClosePicker();
    CategoryLinks links;
    // The lambdas convert between CString and std::u16string for the picker.
    links.readList = [] {
        std::vector<std::u16string> names;
        for (const CString& name : ReadAllCategories()) names.push_back(name.Str());
        return names;
    };
    links.writeList = [](const std::vector<std::u16string>& names) {
        SaveCategories(CategoryList(names.begin(), names.end()));
    };
    links.readItem = [this] { return m_contact.EditCategories.Str(); };
    // The picker writes only the categories' edit copy; ClosePicker copies it into the editor's
    // row.
    links.writeItem = [this](const std::u16string& text) { m_contact.EditCategories = CString(text); };
    CRect client;
    GetClientRect(&client);
    SIPINFO sip{};
    sip.cbSize = sizeof sip;
    // The panel state is read before the picker exists, since making and focusing the picker can
    // change it.
    const bool panelWasUp = SipGetInfo(&sip) && (sip.fdwFlags & SIPF_ON);
    auto* picker = new CCategoryPicker(PimBuild::Contacts, std::move(links));
    if (!picker->Create(this, CRect(0, m_barHeight, client.right, std::max(int(client.bottom), m_barHeight)),
                        IDC_VIEW)) {
        delete picker;
        return;
    }
    ::SetWindowPos(picker->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_pPicker = picker;
    // The names are ticked first: the list takes the focus from the hidden
    // entry line, and the input panel stays as the user had it.
    picker->List().SetFocus();
    // The panel is lowered only if it was down before; if it was up, it is left alone.
    if (!panelWasUp) SipShowIM(SIPF_OFF);
    // The picker's bottom then follows the panel, as the other views do.
    ResizeForInputPanel();
}

void CMainFrame::ClosePicker() {
    if (!m_pPicker) return;
    DeleteView(m_pPicker);
    // The editor's categories row takes the edit copy the picker wrote.
    if (m_pDetailView) m_pDetailView->Grid().SetItemText(kRowCategories, 1, m_contact.EditCategories);
}

// A second "Options..." replaces the page: the old one writes its choices
// back as it goes and the new one reads them.
void CMainFrame::ShowOptions() {
    DeleteView(m_pOptionView);
    HideList();
    // The card is hidden, not deleted.
    if (m_pCardView) m_pCardView->ShowWindow(SW_HIDE);
    m_pOptionView = CreateView<COptionView>(ScreenWidth());
    m_editMode = m_detailMode = 0;
    m_optionsMode = 1;
}

void CMainFrame::ClearContactFields() { addrix::ClearContactFields(m_contact, m_country); }

void CMainFrame::DeleteSelectedContacts() {
    m_editModel.CloseDialogWithOk();
    ClosePicker();
    // Nothing is deleted unless the answer is Yes; No is the default button.
    if (AfxMessageBox(IDS_ASK_DELETE, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) return;
    const std::vector<int> selected = m_list.SelectedRows();
    for (int row : selected)
        if (std::optional<CEOID> oid = RowOid(row)) m_pStore->DeleteContact(*oid);
    // Items are removed in reverse order of selection, which keeps the remaining indices valid
    // when SelectedRows comes in ascending order.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) m_list.DeleteItem(*it);
    // With no row selected, the question is still asked first, then the no-selection box shows.
    if (selected.empty()) AfxMessageBox(IDS_NO_SELECTION);
    ShowListLayout();
}

void CMainFrame::DeleteAllContacts() {
    if (AfxMessageBox(IDS_ASK_DELETE_ALL, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) return;
    const int count = m_list.GetItemCount();
    for (int row = 0; row < count; ++row)
        if (std::optional<CEOID> oid = RowOid(row)) m_pStore->DeleteContact(*oid);
    // The list items are removed from the last row up, after every stored contact is deleted.
    for (int row = count - 1; row >= 0; --row) m_list.DeleteItem(row);
    if (count == 0) AfxMessageBox(IDS_NO_SELECTION);
    ShowListLayout();
}

void CMainFrame::CopySelectedContacts() {
    CWaitCursor wait;
    std::vector<CEOID> oids;
    for (int row : m_list.SelectedRows())
        if (std::optional<CEOID> oid = RowOid(row)) oids.push_back(*oid);
    // All oids are collected before any copy is made; the refill then shows the copies.
    for (CEOID oid : oids) m_pStore->CopyContact(oid);
    // The list is refilled only when something was copied.
    if (oids.empty()) AfxMessageBox(IDS_NO_SELECTION);
    else RefillContactList();
}

void CMainFrame::SendSelectedInfrared() {
    std::vector<CEOID> oids;
    for (int row : m_list.SelectedRows())
        if (std::optional<CEOID> oid = RowOid(row)) oids.push_back(*oid);
    if (oids.empty()) {
        AfxMessageBox(IDS_NO_SELECTION);
        return;
    }
    // The second argument is true only for the last contact, e.g. the third of three.
    for (size_t i = 0; i < oids.size(); ++i) m_pStore->SendContactInfrared(oids[i], i + 1 == oids.size());
}

void CMainFrame::BackToList() {
    m_editModel.CloseDialogWithOk();
    ClosePicker();
    // With the editor open, going back works exactly like closing it, save question included.
    if (m_pDetailView) OnClose();
    else ShowListLayout();
}

void CMainFrame::SaveEditedContact() {
    // The edit copies go into the fields before the store writes. A new contact is added, and an
    // existing one is committed to the oid of the row last opened. With neither, nothing is
    // stored.
    ApplyEditCopies(m_contact);
    if (m_newContact) {
        m_pStore->AddContact();
    } else if (std::optional<CEOID> oid = RowOid(m_list.m_rowLastOpened)) {
        m_pStore->CommitContact(*oid);
    }
    ClearEditCopies(m_contact);
    RefillContactList();
}

// A close that comes while a question of Addrix's waits for its answer is
// held by the class library and comes here once the question is gone.
void CMainFrame::OnClose() {
    // A close steps back one level at a time: options page to list, picker to editor, editor or
    // card to list. Only from the list does the frame itself close.
    if (m_optionsMode) {
        DeleteView(m_pOptionView);
        m_optionsMode = 0;
        ShowListLayout();
        return;
    }
    if (m_detailMode) {
        // In edit mode an open picker is closed by itself; the editor stays open.
        if (m_editMode && m_pPicker) {
            ClosePicker();
            return;
        }
        if (m_editMode && m_pDetailView) {
            // An open text editor commits, and the close it then sends does
            // the whole close: this one ends once the editor view is gone.
            m_pDetailView->Grid().CommitPendingEdit();
            if (!m_pDetailView) return;
            m_editModel.CloseDialogWithOk();
            // An unchanged contact gets no question. An unchanged contact and a No answer both
            // leave the store untouched.
            if (IsContactModified(m_pDetailView->Values()) &&
                AfxMessageBox(IDS_ASK_SAVE, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
                // The editor writes its rows into the live fields as it goes.
                DeleteView(m_pDetailView);
                SaveEditedContact();
            }
        }
        // The viewer leaves menu bar 151 too.
        if (m_pDetailView) DeleteView(m_pDetailView);
        // The main menu bar comes back for the card as well as the editor.
        SetMenuBar(IDR_MAINFRAME);
        ClearContactFields();
        ShowListLayout();
        // The input panel is lowered whenever a card or the editor closes.
        SipShowIM(SIPF_OFF);
        return;
    }
    // If the list settings cannot be written, the frame stays open.
    if (!WriteListSettings(m_showAbcTabs, m_boldList, m_layout)) return;
    CFrameWnd::OnClose();
}

bool CMainFrame::WriteRegion(const CString& text) {
    if (!WriteRegionText(text)) return false;
    // Only the first 127 characters are kept in the member, and only after a successful write.
    m_region = text.Left(127);
    return true;
}

bool CMainFrame::WriteCountry(const CString& text) {
    if (!WriteCountryText(text)) return false;
    m_country = text.Left(127);
    return true;
}

// The platform's frame ends where the input panel begins (the panel does not
// cover windows here); the list and the views then take the new bottom.
void CMainFrame::OnSettingChange(UINT flags, LPCWSTR section) {
    CFrameWnd::OnSettingChange(flags, section);
    // A reset can bring a new screen size, so the layout is redone first and the bottoms are then
    // fitted to the panel.
    if (flags == SETTINGCHANGE_RESET) LayOutForScreen();
    // Input panel changes count only when they come with a section name.
    if ((flags == SPI_SETSIPINFO && section) || flags == SETTINGCHANGE_RESET) ResizeForInputPanel();
}

// The screen took another size: the bars, the list and the views take its
// width (as they were made), the list and the views its height below.
void CMainFrame::LayOutForScreen() {
    const int width = ScreenWidth();
    // The bars keep their position and height; only their width changes.
    for (CWnd* bar : {static_cast<CWnd*>(&m_contactBar), static_cast<CWnd*>(&m_letterBar)}) {
        if (!bar->m_hWnd) continue;
        CRect r;
        bar->GetWindowRect(&r);
        ScreenToClient(&r);
        bar->MoveWindow(r.left, r.top, width, r.Height());
    }
    CRect client;
    GetClientRect(&client);
    if (m_list.m_hWnd) {
        CRect r;
        m_list.GetWindowRect(&r);
        ScreenToClient(&r);
        // The list keeps its top and takes the client bottom, its height never negative.
        m_list.MoveWindow(r.left, r.top, width + 1, std::max(0, int(client.bottom) - int(r.top)));
    }
    // These widths are the ones CreateView was given: three extra pixels for the card and the
    // editor, none for the options page.
    for (auto [view, extra] :
         {std::pair{static_cast<CWnd*>(m_pCardView), 3}, std::pair{static_cast<CWnd*>(m_pDetailView), 3},
          std::pair{static_cast<CWnd*>(m_pOptionView), 0}}) {
        if (!view || !view->m_hWnd) continue;
        CRect r;
        view->GetWindowRect(&r);
        ScreenToClient(&r);
        view->MoveWindow(r.left, r.top, width + extra, std::max(0, int(client.bottom) - int(r.top)));
    }
}

void CMainFrame::ResizeForInputPanel() {
    CRect client;
    GetClientRect(&client);
    // Client coordinates start at 0, so the height is the bottom.
    int bottom = client.Height();
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (SipGetInfo(&info) && (info.fdwFlags & SIPF_ON)) {
        CRect panel(info.rcSipRect);
        ScreenToClient(&panel);
        // The bottom moves up to the panel's top only when the panel ends at the client's bottom
        // edge; a panel elsewhere leaves the full height.
        if (panel.bottom == bottom) bottom = panel.top;
    }
    for (CWnd* child :
         {static_cast<CWnd*>(&m_list), static_cast<CWnd*>(m_pDetailView), static_cast<CWnd*>(m_pOptionView),
          static_cast<CWnd*>(m_pCardView), static_cast<CWnd*>(m_pPicker)}) {
        if (!child || !child->m_hWnd) continue;
        CRect r;
        child->GetWindowRect(&r);
        ScreenToClient(&r);
        // Each child keeps its left, top and width, and its height never goes below zero.
        child->MoveWindow(r.left, r.top, r.Width(), std::max(0, bottom - int(r.top)));
    }
}

}  // namespace addrix
