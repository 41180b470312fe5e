// CContactsFrame: what the list's bars and the views share with Addrix's
// frame and ask of it. The frame (program/main_frame.h) derives from it and
// carries the commands out; the bars and views reach it through
// ContactsFrame(), so they need nothing above this room. The list is handed
// its part at creation (ContactListHost) and does not reach back.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "pim/contacts/fields/edit_model.h"
#include "pim/contacts/record/contact_fields.h"
#include "pim/contacts/record/settings.h"
#include "pim/contacts/store/contact_store.h"
#include "pim/contacts/views/contact_list.h"
#include "platform/classlib/frame.h"

namespace addrix {

class CContactsFrame : public CFrameWnd {
public:
    std::vector<CContactRow> m_rows;
    CAgenListCtrl m_list;
    int m_layout = kLayoutNameCompany;
    std::unique_ptr<CContactStore> m_pStore;
    ContactFields m_contact;
    // The editor grids' access to m_contact's edit copies and the one
    // composite-field dialog.
    ContactEditModel m_editModel{m_contact};
    CString m_country;
    CString m_region;
    int m_showAbcTabs = 1;
    int m_boldList = 0;

    // The list filled with every contact in store order.
    virtual void RefillContactList() = 0;
    // The list filled with the contacts whose key starts with `text`, sorted
    // by their first text without regard to case.
    virtual void SearchContacts(const CString& text) = 0;
    // The card of the list row last opened.
    virtual void OpenContactCard() = 0;
    // The editor on the current contact; from the card it enters edit mode.
    virtual void CreateEditorView() = 0;
    virtual void DeleteSelectedContacts() = 0;
    virtual void CopySelectedContacts() = 0;
    virtual void SendSelectedInfrared() = 0;
    // The settings' texts, written to the registry; false when they were not.
    virtual bool WriteRegion(const CString& text) = 0;
    virtual bool WriteCountry(const CString& text) = 0;

    void SetShowAbcTabs(int show) { m_showAbcTabs = show; }
    int GetShowAbcTabs() const { return m_showAbcTabs; }
    void SetBoldList(int bold) { m_boldList = bold; }
    int GetBoldList() const { return m_boldList; }
    CString ComposeFullName() const { return addrix::ComposeFullName(m_contact); }
    // The Oid of a list row; nothing for a row without one.
    std::optional<CEOID> RowOid(int row) const;
};

// The program's one frame; null before it is made and after it goes.
CContactsFrame* ContactsFrame();

}  // namespace addrix
