#include "pim/contacts/program/command_line.h"

#include <utility>

#include "pim/contacts/views/detail_view.h"
#include "pim/contacts/program/main_frame.h"

namespace addrix {
namespace {

struct NewField {
    const char16_t* key;
    int row;
};
constexpr NewField kNewFields[] = {
    {u"WORK1", 4}, {u"WORK2", 5}, {u"HOME1", 6}, {u"HOME2", 7},
    {u"MOBILE", 8}, {u"Car", 10}, {u"Pager", 9}, {u"RADIO", 14},
};

}  // namespace

CommandLineItems SplitCommandLine(const CString& line) {
    CString text = line;
    text.Trim();
    CommandLineItems items;
    const int c1 = text.Find(u',');
    const int c2 = c1 < 0 ? -1 : text.Find(u',', c1 + 1);
    if (c1 >= 0) items.verb = text.Left(c1);
    if (c1 >= 0 && c2 >= 0) items.field = text.Mid(c1 + 1, c2 - c1 - 1);
    items.value = c2 >= 0 ? text.Mid(c2 + 1) : text;
    return items;
}

int NewFieldRow(const CString& key) {
    for (const NewField& f : kNewFields)
        if (key == f.key) return f.row;
    return -1;
}

CString CleanTelNumber(const CString& number) {
    CString clean;
    for (int i = 0; i < number.GetLength(); ++i) {
        const char16_t c = number[i];
        if (c != u'(' && c != u')' && c != u'-' && c != u'/' && c != u',' && c != u' ') clean += c;
    }
    return clean;
}

void CMainFrame::ProcessCommandLine(CString commandLine) {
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
    for (const CString* number : {&c.WorkTel1, &c.WorkTel2, &c.HomeTel1, &c.HomeTel2, &c.MobileTel, &c.CarTel,
                                  &c.PagerTel, &c.RadioTel})
        if (!number->IsEmpty() && CleanTelNumber(*number).Find(value) >= 0) return true;
    return false;
}

}  // namespace addrix
