// CSubFieldDlg: the small modeless pop-up in which the parts of one
// composite row of the editor are edited: the five name parts or the five
// parts of the work, home or other address. Its grid works on the contact's
// edit copies; OK writes its rows back and recomposes the editor's row,
// Cancel only closes it. The window deletes its object when it goes.
#pragma once
#include <array>

#include "pim/contacts/record/contact_fields.h"
#include "platform/classlib/dialog.h"
#include "pim/contacts/res/ids.h"
#include "pim/widgets/field_grid.h"

namespace addrix {

// The dialog's mode is the editor's composite row (kRowName, ...).
// The five edit copies a mode's rows show, in row order; false for a row
// that is no composite.
bool DialogParts(int mode, std::array<ContactCopy, 5>* parts);

class CSubFieldDlg : public CDialog {
public:
    CSubFieldDlg(CContactGridModel& model, CFieldGrid& editorGrid, int mode);

    BOOL Open();
    int Mode() const { return m_mode; }
    CFieldGrid& Grid() { return m_grid; }
    CFieldGrid& EditorGrid() { return m_editorGrid; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void PostNcDestroy() override { delete this; }
    void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()

private:
    CContactGridModel& m_model;
    CFieldGrid& m_editorGrid;
    CFieldGrid m_grid{PimBuild::Contacts};
    int m_mode = 0;
};

}  // namespace addrix
