// Load SubFunction: the stored subfunctions with the comment of the one
// selected; OK hands its program to `insert` (Programming mode's entry), or
// calls `cannotOpen` when it cannot be read; Delete removes its file.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "calculator/data/subfunction_store.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

class CLoadSubFunctionDlg : public CDialog {
public:
    using InsertFn = std::function<void(const std::u16string& program)>;
    CLoadSubFunctionDlg(InsertFn insert, std::function<void()> cannotOpen, CWnd* parent = nullptr);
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
    InsertFn m_insert;
    std::function<void()> m_cannotOpen;
};
