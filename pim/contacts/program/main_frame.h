// CMainFrame: Addrix's frame. It owns what the program shows and keeps: the
// command bar, the contact bar and the letter bar, the contact list and its
// rows, the slots of the views that replace the list (card, editor, options,
// category picker), the contact store, the current contact and the settings.
// Modes (edit, detail, options flags): list 0/0/0, card 0/1/0, editor 1/1/0,
// viewer 0/1/0, options 0/0/1.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "platform/classlib/bars.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/frame.h"
#include "pim/contacts/program/abc_bar.h"
#include "pim/contacts/program/contact_bar.h"
#include "pim/contacts/record/contact_fields.h"
#include "pim/contacts/program/contact_list.h"
#include "pim/contacts/store/contact_store.h"
#include "pim/contacts/fields/edit_model.h"
#include "pim/contacts/record/settings.h"
#include "pim/widgets/category_picker.h"

namespace addrix {

class CDetailView;
class COptionView;
class CSHowView;

constexpr int kCommandBarHeight = 26;
constexpr UINT IDC_VIEW = 59648;

constexpr char16_t kFrameClass[] = u"YORVO_CONTACT";

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame() = default;
    ~CMainFrame() override;

    std::vector<CContactRow> m_rows;
    // The views' slots; each is deleted through its virtual destructor and
    // set to none after.
    CCategoryPicker* m_pPicker = nullptr;
    int m_barHeight = kCommandBarHeight;
    CSHowView* m_pCardView = nullptr;
    COptionView* m_pOptionView = nullptr;
    CDetailView* m_pDetailView = nullptr;
    CAgenListCtrl m_list;
    int m_layout = kLayoutNameCompany;
    CAbcBar m_letterBar;
    CContactBar m_contactBar;
    std::unique_ptr<CContactStore> m_pStore;
    ContactFields m_contact;
    // The editor grids' access to m_contact's edit copies and the one
    // composite-field dialog.
    ContactEditModel m_editModel{m_contact};
    CString m_country;
    CString m_region;
    int m_newContact = 0;
    CFont m_boldFont, m_regularFont;
    int m_letterBarTop = kCommandBarHeight + 23;
    int m_showAbcTabs = 1;
    int m_boldList = 0;
    int m_storedLayout = kLayoutNameCompany;
    int m_editMode = 0, m_detailMode = 0, m_optionsMode = 0;
    CCeCommandBar m_commandBar;

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL DestroyWindow() override;

    // The list filled with every contact in store order.
    void RefillContactList();
    // The list filled with the contacts whose key starts with `text`, sorted
    // by their first text without regard to case.
    void SearchContacts(const CString& text);
    void ShowListLayout();
    // The card of the list row last opened.
    void OpenContactCard();
    // The editor, not in edit mode, on the contact already loaded (the
    // command line's NAME and TEL).
    void OpenContactEditor();
    // The editor on the current contact; from the card it enters edit mode.
    void CreateEditorView();
    void NewContact();
    void ShowOptions();
    // The category picker over the editor, on the contact's EditCategories.
    void OpenCategoryPicker();
    // VERB,FIELD,VALUE from another program (see command_line.h).
    void ProcessCommandLine(CString commandLine);
    void ClearContactFields();
    void DeleteSelectedContacts();
    void CopySelectedContacts();
    void SendSelectedInfrared();
    void DeleteAllContacts();
    void BackToList();
    // The save step of a closing editor: the edit copies into the live
    // fields, the contact added or committed, the edit copies emptied and
    // the list refilled.
    void SaveEditedContact();
    void ResizeForInputPanel();
    // Whether the closing editor's values differ from the live contact.
    bool IsContactModified(const EditorValues& editor) const { return addrix::IsContactModified(m_contact, editor); }

    void SetShowAbcTabs(int show) { m_showAbcTabs = show; }
    int GetShowAbcTabs() const { return m_showAbcTabs; }
    void SetBoldList(int bold) { m_boldList = bold; }
    int GetBoldList() const { return m_boldList; }
    bool WriteRegion(const CString& text);
    bool WriteCountry(const CString& text);

    CString ComposeFullName() const { return addrix::ComposeFullName(m_contact); }
    CString ComposeWorkAddress() const { return addrix::ComposeWorkAddress(m_contact); }
    CString ComposeHomeAddress() const { return addrix::ComposeHomeAddress(m_contact); }
    CString ComposeOtherAddress() const { return addrix::ComposeOtherAddress(m_contact); }

    // The Oid of a list row; nothing for a row without one.
    std::optional<CEOID> RowOid(int row) const;

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnClose();
    void OnSettingChange(UINT flags, LPCWSTR section);
    LRESULT OnCopyData(WPARAM, LPARAM);
    LRESULT OnCategoryPickerAsked(WPARAM, LPARAM);
    void OnUpdateNewContact(CCmdUI* pCmdUI);
    void OnUpdateOptions(CCmdUI* pCmdUI);
    void OnUpdateBackToList(CCmdUI* pCmdUI);
    void OnUpdateDeleteSelected(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    bool CreateCommandBar();
    // The command bar with menu bar `menu`, the three buttons and the adornments.
    bool SetMenuBar(UINT menu);
    void InsertItems();
    // The bars and the list out of sight while a view replaces them.
    void HideList();
    // A view over the client area below the command bar.
    template <class View>
    View* CreateView(int right);
    // Whether one of the current contact's eight numbers, cleaned, holds value.
    bool HasNumberHolding(const CString& value) const;
    // The picker closed: its names are in EditCategories, which the editor's row shows.
    void ClosePicker();
    template <class View>
    void DeleteView(View*& view) {
        if (!view) return;
        View* going = std::exchange(view, nullptr);
        going->DestroyWindow();
        delete going;
    }

    int m_firstButtonImage = -1;
};

// The program's one frame.
CMainFrame* GetMainFrame();

}  // namespace addrix
