/*
 * Parses a row's Oid from the list's third column, which holds the row's oid, and finds the frame
 * as the main window.
 */
#include "pim/contacts/views/contacts_frame.h"

#include "platform/classlib/app.h"

namespace addrix {

std::optional<CEOID> CContactsFrame::RowOid(int row) const {
    if (row < 0 || row >= m_list.GetItemCount()) return std::nullopt;
    return ParseOid(m_list.GetItemText(row, 2));
}

CContactsFrame* ContactsFrame() { return dynamic_cast<CContactsFrame*>(AfxGetMainWnd()); }

}  // namespace addrix
