// Load SubFunction: the stored subfunctions with the comment of the one
// selected; OK inserts its program into Programming mode's entry, Delete
// removes its file.
#pragma once
#include <vector>

#include "calculator/view/subfunction_store.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

class CLoadSubFunctionDlg : public CDialog {
public:
    explicit CLoadSubFunctionDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange();
    void OnDelete();
    // The listed entries, each with the file it came from.
    const std::vector<SubFunctionEntry>& Entries() const { return m_entries; }
    DECLARE_MESSAGE_MAP()

private:
    void FillSubFunctionList();
    // The entry selected, or null.
    const SubFunctionEntry* Selected() const;
    CListBox m_list;
    std::vector<SubFunctionEntry> m_entries;
};
