// Buttons' one dialog: the ten button actions with the program each starts,
// and a combo box of the programs found, to change the selected action's.
// Nothing is written before OK except the factory table at set-up.
#pragma once
#include <array>
#include <vector>

#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/string_map.h"
#include "utilities/buttons/button_keys.h"

class CButtonsDlg : public CDialog {
public:
    explicit CButtonsDlg(CWnd* pParent = nullptr);
    ~CButtonsDlg() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnActionChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnProgramChosen();
    void OnRestoreDefault();

    int m_programCount = 0;
    int m_currentRow = -1;  // none until a row is selected
    CImageList m_imageList;
    CString m_labels[buttons::kActionCount];
    CString m_shown[buttons::kActionCount];  // each action's program, by display name
    std::vector<CString> m_offered;          // the programs found, in search order
    CMapStringToString m_programPaths{10};   // display name -> path, of the programs found
    CMapStringToString m_readPaths{10};      // display name -> path, of the actions read
    CComboBox m_combo;
    CListCtrl m_list;
    HICON m_hIcon = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    // Takes the labels and programs of the actions read (the list's rows when it has them).
    void ShowActions(const std::array<buttons::Action, buttons::kActionCount>& actions);
    void SelectProgramOf(int row);
    CString PathOf(const CString& name) const;
};
