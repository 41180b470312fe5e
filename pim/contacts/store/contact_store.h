// CContactStore: Addrix's only way to the platform contact store. It opens
// the object model once the frame's window exists, enumerates the contacts
// into list rows by layout and search prefix, loads one contact into the
// frame's ContactFields, writes the record into a new or existing contact,
// deletes and copies contacts. Every operation runs on the window thread.
//
// A contact is addressed by its Oid. After a failed start-up there is no
// collection: every operation then returns 0 and adds no row.
#pragma once
#include <vector>

#include "pim/common/poom_session.h"
#include "pim/contacts/record/categories.h"
#include "pim/contacts/record/contact_fields.h"

namespace addrix {

// One row of the contact list: the Oid as unsigned decimal, the first and
// the second column's texts.
struct CContactRow {
    CString oid, first, second;
};

class CContactStore {
public:
    // Opens the store for `owner` (the frame's window); each failed step shows
    // its text and leaves the store without a collection.
    CContactStore(HWND owner, ContactFields& record);
    // Releases the collection and folders, logs off, releases the application.
    virtual ~CContactStore();
    CContactStore(const CContactStore&) = delete;
    CContactStore& operator=(const CContactStore&) = delete;

    bool IsOpen() const { return items_ != nullptr; }

    // The search: its text (the frame keeps it lower case) and its switch.
    CString m_searchText;
    bool m_searching = false;

    // Replaces `rows` by one row per contact in store order for `layout`
    // (only those whose key starts with the search text while searching) and
    // merges every contact's categories into the stored category list.
    int BuildRows(int layout, std::vector<CContactRow>& rows);
    // The row BuildRows would make of contact `oid` now; false when the
    // store has no such contact or the list would not show it (the search
    // leaves it out).
    bool RowOf(CEOID oid, int layout, CContactRow* row) const;
    // Fills every live field of the record from the contact; 0 when not found.
    int LoadContact(CEOID oid);
    // Fills the seven telephone numbers the dial menu shows; 0 when not found.
    int LoadPhoneNumbers(CEOID oid);
    // Puts every live field of the record into the item (not saved).
    int WriteFields(IContact* item);
    // A new contact from the record; 0 (after its message) when it cannot be
    // made or saved.
    int AddContact();
    // The record written into the contact; 0 when not found (silently) or
    // when the save fails (after its message).
    int CommitContact(CEOID oid);
    // 0 when not found (silently) or when the delete fails (after its message).
    int DeleteContact(CEOID oid);
    // The contact loaded into the record and saved again as a new contact.
    int CopyContact(CEOID oid);
    // Adds the contact to the infrared folder; the last one sends the folder.
    int SendContactInfrared(CEOID oid, bool last);

    // The store's application object, for files and beaming (null when the store did not open).
    IPOutlookApp* App() const { return app_; }

    // The category list as the last enumeration left it.
    const CategoryList& AllCategories() const { return allCategories_; }

private:
    IContact* Find(CEOID oid) const;
    // The item's row for `layout`; false when the list would not show it.
    bool MakeRow(IContact* item, int layout, CContactRow* row) const;

    ContactFields& record_;
    pim::PoomSession session_;
    IPOutlookApp* app_ = nullptr;
    IPOutlookItemCollection* items_ = nullptr;
    CategoryList allCategories_;
};

// The unsigned decimal Oid of a row's text; nothing when it is not one.
std::optional<CEOID> ParseOid(const CString& text);

}  // namespace addrix
