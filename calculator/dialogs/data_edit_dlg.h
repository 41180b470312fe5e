// What the three data editors share: a list of whole item lines
// ("name : value"), a name edit and a value edit enabled only while an item
// is added or changed, Add, Edit and Delete buttons that set a mode, and one
// apply step that carries the mode out on the list (Enter runs it). Each
// editor says which file and section it edits, its control ids, and
// whether an apply saves at once.
#pragma once
#include <string>
#include <vector>

#include "calculator/data/data_files.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

class CDataEditDlg : public CDialog {
public:
    enum Mode { kNone = 0, kAdding = 1, kChanging = 2, kDeleting = 3 };
    struct Ids {
        UINT list, name, value, add, edit, remove;
    };
    CDataEditDlg(UINT templateId, const Ids& ids, CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    std::vector<std::u16string> Lines() const;
    int ModeNow() const { return m_mode; }

protected:
    // The file, section and layout edited now.
    virtual std::u16string FilePath() const = 0;
    virtual std::u16string SectionName() const = 0;
    virtual data_files::SectionLayout Layout() const { return data_files::SectionLayout::Plain; }
    // An item needs a value (units and constants) or only a name (currencies).
    virtual bool NeedsValue() const { return true; }
    // Constants and units save at every apply; currencies only on OK.
    virtual bool SavesOnApply() const { return true; }
    virtual void AfterRead() {}
    // Constants and units show a selected item in the edits.
    virtual bool ShowsSelection() const { return true; }
    // Notifications the editor adds (category combo, double-click).
    virtual bool OnOtherCommand(UINT id, UINT code) { return false; }

    void ReadSection();
    // Another category chosen: the edits emptied, its section read.
    void ReloadCategory();
    void Apply();
    void Save();
    void ShowSelected();
    void EnableEdits(bool on);
    // The text after the first ':' of a line, its leading blank kept.
    static std::u16string ValueOfLine(const std::u16string& line);
    static std::u16string NameOfLine(const std::u16string& line);

    Ids m_ids;
    CListBox m_list;
    CEdit m_name, m_value;
    int m_mode = kNone;
};
