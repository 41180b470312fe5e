// ContactEditModel: the editor grids' view of the frame's contact. The
// grids read and write the contact's edit copies through it, and it keeps
// the one composite-field dialog the program may have open.
#pragma once
#include "pim/contacts/record/contact_fields.h"
#include "pim/widgets/field_grid.h"

namespace addrix {

class CSubFieldDlg;

// The edit copy that stands for one grid copy.
CString ContactFields::*EditCopyOf(ContactCopy which);

class ContactEditModel : public CContactGridModel {
public:
    explicit ContactEditModel(ContactFields& contact) : m_contact(contact) {}
    ~ContactEditModel() override;
    ContactEditModel(const ContactEditModel&) = delete;
    ContactEditModel& operator=(const ContactEditModel&) = delete;

    CString GetCopy(ContactCopy which) override { return m_contact.*EditCopyOf(which); }
    void SetCopy(ContactCopy which, const CString& text) override { m_contact.*EditCopyOf(which) = text; }
    CWnd* CompositeDialog() override;
    void OpenCompositeDialog(CFieldGrid& grid, int row) override;
    void DeleteCompositeDialog() override;
    bool WriteDialogPart(CFieldGrid& grid, int row, const CString& text) override;

    CSubFieldDlg* Dialog() const { return m_dialog; }
    // An open dialog is closed with its OK command: its rows are kept.
    void CloseDialogWithOk();

private:
    ContactFields& m_contact;
    CSubFieldDlg* m_dialog = nullptr;
};

}  // namespace addrix
