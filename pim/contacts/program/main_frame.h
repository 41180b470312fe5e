// CMainFrame: Addrix's frame. It owns what the program shows and keeps: the
// command bar, the contact bar and the letter bar, the slots of the views that
// replace the list (card, editor, options, category picker) and, through
// CContactsFrame, what it shares with them: the contact list and its rows, the
// contact store, the current contact and the settings.
// Modes (edit, detail, options flags): list 0/0/0, card 0/1/0, editor 1/1/0,
// viewer 0/1/0, options 0/0/1.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "pim/common/import_progress.h"
#include "pim/common/store_watch.h"
#include "platform/classlib/bars.h"
#include "platform/classlib/dc.h"
#include "pim/contacts/views/abc_bar.h"
#include "pim/contacts/views/contact_bar.h"
#include "pim/contacts/views/contacts_frame.h"
#include "pim/contacts/record/settings.h"
#include "pim/widgets/category_picker.h"

namespace addrix {

class CDetailView;
class COptionView;
class CSHowView;

constexpr int kCommandBarHeight = 26;
constexpr UINT IDC_VIEW = 59648;

constexpr char16_t kFrameClass[] = u"YORVO_CONTACT";
// The frame's reminder to itself to look at the store's changes (private:
// no other window sends it).
constexpr UINT kMsgFollowStore = WM_APP + 1;

class CMainFrame : public CContactsFrame {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame() = default;
    ~CMainFrame() override;

    // The views' slots; each is deleted through its virtual destructor and
    // set to none after.
    CCategoryPicker* m_pPicker = nullptr;
    int m_barHeight = kCommandBarHeight;
    CSHowView* m_pCardView = nullptr;
    COptionView* m_pOptionView = nullptr;
    CDetailView* m_pDetailView = nullptr;
    CAbcBar m_letterBar;
    CContactBar m_contactBar;
    int m_newContact = 0;
    CFont m_boldFont, m_regularFont;
    int m_letterBarTop = kCommandBarHeight + 23;
    int m_storedLayout = kLayoutNameCompany;
    int m_editMode = 0, m_detailMode = 0, m_optionsMode = 0;
    CCeCommandBar m_commandBar;
    // The contacts database opened for its change notifications, and the
    // changes other handles made to it, not yet looked at.
    HANDLE m_contactDatabase = nullptr;
    CENOTIFYREQUEST m_notifyRequest{};
    pim::StoreChanges m_storeChanges;
    // A file import that runs from the frame's timer, its progress over the
    // list.
    pim::FileImport m_import;

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL DestroyWindow() override;

    // What the list shows and asks of the frame, handed to it at creation.
    ContactListHost ListHost();
    void RefillContactList() override;
    void SearchContacts(const CString& text) override;
    void ShowListLayout();
    void OpenContactCard() override;
    // The editor, not in edit mode, on the contact already loaded (the
    // command line's NAME and TEL).
    void OpenContactEditor();
    void CreateEditorView() override;
    void NewContact();
    void ShowOptions();
    // The category picker over the editor, on the contact's EditCategories.
    void OpenCategoryPicker();
    // VERB,FIELD,VALUE from another program (see command_line.h).
    void ProcessCommandLine(const CString& commandLine);
    void ClearContactFields();
    void DeleteSelectedContacts() override;
    void CopySelectedContacts() override;
    void SendSelectedInfrared() override;
    // Contacts in and out as .vcf files (file_commands.cpp).
    void ImportContacts();
    void ExportAllContacts();
    void ExportSelectedContacts();
    std::vector<CEOID> SelectedOids();
    void DeleteAllContacts();
    void BackToList();
    // The save step of a closing editor: the edit copies into the live
    // fields, the contact added or committed, the edit copies emptied and
    // the list refilled.
    void SaveEditedContact();
    void ResizeForInputPanel();
    void LayOutForScreen();
    // Looks at the store's changes when no box or menu is up: when the store
    // no longer holds what the list shows, ReloadInPlace.
    void FollowStore();
    // The list read again from the store (the search as it stands), keeping
    // its selected row, its top row and the row last opened where those
    // contacts still exist.
    void ReloadInPlace();
    // Whether the closing editor's values differ from the live contact.
    bool IsContactModified(const EditorValues& editor) const { return addrix::IsContactModified(m_contact, editor); }

    bool WriteRegion(const CString& text) override;
    bool WriteCountry(const CString& text) override;

    CString ComposeWorkAddress() const { return addrix::ComposeWorkAddress(m_contact); }
    CString ComposeHomeAddress() const { return addrix::ComposeHomeAddress(m_contact); }
    CString ComposeOtherAddress() const { return addrix::ComposeOtherAddress(m_contact); }

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnClose();
    void OnSettingChange(UINT flags, LPCWSTR section);
    LRESULT OnCopyData(WPARAM, LPARAM);
    LRESULT OnCategoryPickerAsked(WPARAM, LPARAM);
    LRESULT OnDbNotification(WPARAM, LPARAM notification);
    LRESULT OnFollowStore(WPARAM, LPARAM);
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

    void WatchContactDatabase();
    bool StoreDiffers(const pim::StoreChange& change) const;

    int m_firstButtonImage = -1;
};

}  // namespace addrix
