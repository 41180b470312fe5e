/*
 * Maps each grid copy to its edit-copy field through a table of member pointers, and keeps the
 * composite dialog. Opening a dialog first gets rid of any dialog already open. The dialog's own
 * grid sends row writes through WriteDialogPart, which stores the matching edit copy and flags the
 * editor's composite row as changed. A dialog's window deletes its object, so the model only drops
 * its pointer and destroys the window; it deletes an object itself only when no window exists.
 */
#include "pim/contacts/fields/edit_model.h"

#include <utility>

#include "pim/contacts/fields/sub_field_dlg.h"

namespace addrix {

CString ContactFields::*EditCopyOf(ContactCopy which) {
    // In ContactCopy's order.
    static constexpr CString ContactFields::*kCopies[] = {
        &ContactFields::EditFirstName,   &ContactFields::EditMiddleName,   &ContactFields::EditLastName,
        &ContactFields::EditSuffix,      &ContactFields::EditTitle,        &ContactFields::EditWorkStreet,
        &ContactFields::EditWorkCity,    &ContactFields::EditWorkState,    &ContactFields::EditWorkZip,
        &ContactFields::EditWorkCountry, &ContactFields::EditHomeStreet,   &ContactFields::EditHomeCity,
        &ContactFields::EditHomeState,   &ContactFields::EditHomeZip,      &ContactFields::EditHomeCountry,
        &ContactFields::EditOtherStreet, &ContactFields::EditOtherCity,    &ContactFields::EditOtherState,
        &ContactFields::EditOtherZip,    &ContactFields::EditOtherCountry, &ContactFields::EditCategories,
    };
    // The table's length is tied to the enum. A ContactCopy value added before Categories without
    // a table entry fails to compile, which holds only while Categories stays the last enumerator.
    static_assert(std::size(kCopies) == size_t(ContactCopy::Categories) + 1);
    // which must be a ContactCopy enumerator: it indexes the table unchecked.
    return kCopies[size_t(which)];
}

ContactEditModel::~ContactEditModel() { DeleteCompositeDialog(); }

CWnd* ContactEditModel::CompositeDialog() { return m_dialog; }

void ContactEditModel::OpenCompositeDialog(CFieldGrid& grid, int row) {
    DeleteCompositeDialog();
    auto* dialog = new CSubFieldDlg(*this, grid, row);
    m_dialog = dialog;
    // A dialog that could not be made has deleted itself with its window,
    // or never had one.
    if (!dialog->Open()) {
        // Only an object that still has no window and is still the one held is deleted here. One
        // whose window was made and destroyed has already gone through PostNcDestroy.
        if (m_dialog == dialog && !dialog->m_hWnd) delete dialog;
        m_dialog = nullptr;
    }
}

void ContactEditModel::DeleteCompositeDialog() {
    // The window's end deletes the object (it may be in one of its own
    // handlers now, which touch nothing of it afterwards).
    if (CSubFieldDlg* dialog = std::exchange(m_dialog, nullptr)) dialog->DestroyWindow();
}

void ContactEditModel::CloseDialogWithOk() {
    // SendMessage runs the dialog's OnOK at once: the rows are written and the editor recomposes
    // its row, which closes the dialog, so m_dialog is not touched after this.
    if (m_dialog) m_dialog->SendMessage(WM_COMMAND, IDOK);
}

bool ContactEditModel::WriteDialogPart(CFieldGrid& grid, int row, const CString& text) {
    // False only when no dialog is open or the grid is not the dialog's own; the caller then
    // handles the write. For the dialog's grid it returns true even when the row is out of range
    // and nothing is written.
    if (!m_dialog || &grid != &m_dialog->Grid()) return false;
    std::array<ContactCopy, 5> parts;
    if (DialogParts(m_dialog->Mode(), &parts) && row >= 0 && row < int(parts.size())) {
        SetCopy(parts[size_t(row)], text);
        const int mode = m_dialog->Mode();
        // Any mode other than name, work or home flags the Other composite.
        m_dialog->EditorGrid().SetCompositeChanged(mode == kRowName          ? Composite::Name
                                                   : mode == kRowWorkAddress ? Composite::Work
                                                   : mode == kRowHomeAddress ? Composite::Home
                                                                             : Composite::Other,
                                                   TRUE);
    }
    return true;
}

}  // namespace addrix
