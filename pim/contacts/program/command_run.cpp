// The frame's side of the command line: a second start's line received
// (WM_COPYDATA) and, like the first start's, carried out on the list and
// the editor. Splitting and reading the line is command_line's.
#include <utility>

#include "pim/contacts/program/command_line.h"
#include "pim/contacts/program/main_frame.h"
#include "pim/contacts/views/detail_view.h"
#include "platform/base/endian.h"

namespace addrix {

void CMainFrame::ProcessCommandLine(const CString& commandLine) {
    const CommandLineItems items = SplitCommandLine(commandLine);
    if (items.verb == u"NAME" || items.verb == u"TEL") {
        const bool byName = items.verb == u"NAME";
        const int count = m_list.GetItemCount();
        for (int row = 0; row < count; ++row) {
            const std::optional<CEOID> oid = RowOid(row);
            if (!oid) continue;
            m_pStore->LoadContact(*oid);
            if (byName ? ComposeFullName().Left(items.value.GetLength()) == items.value &&
                             ComposeFullName().GetLength() >= items.value.GetLength()
                       : HasNumberHolding(items.value)) {
                m_list.m_rowLastOpened = row;
                OpenContactEditor();
                return;
            }
        }
        return;
    }
    if (items.verb != u"NEW") return;
    NewContact();
    const int row = NewFieldRow(items.field);
    if (row >= 0 && m_pDetailView) m_pDetailView->Grid().SetItemText(row, 1, items.value);
}

bool CMainFrame::HasNumberHolding(const CString& value) const {
    if (value.IsEmpty()) return true;
    const ContactFields& c = m_contact;
    for (const CString* number :
         {&c.WorkTel1, &c.WorkTel2, &c.HomeTel1, &c.HomeTel2, &c.MobileTel, &c.CarTel, &c.PagerTel, &c.RadioTel})
        if (!number->IsEmpty() && CleanTelNumber(*number).Find(value) >= 0) return true;
    return false;
}

// A command line handed over by a second start of the program, run at
// once (the other program waits). Only while no editor or options page is
// open: what is being edited there is never dropped.
LRESULT CMainFrame::OnCopyData(WPARAM, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!data || data->dwData != kCopyDataCommandLine || (data->cbData % 2) != 0 || (data->cbData && !data->lpData))
        return FALSE;
    if (m_pDetailView || m_optionsMode) return FALSE;
    const auto* bytes = static_cast<const BYTE*>(data->lpData);
    std::u16string text;
    text.reserve(data->cbData / 2);
    for (DWORD i = 0; i + 1 < data->cbData; i += 2) text.push_back(char16_t(le::ReadU16(bytes + i)));
    ProcessCommandLine(CString(std::move(text)));
    return TRUE;
}

}  // namespace addrix
