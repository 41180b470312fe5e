// CFieldGrid: the owner-drawn two-column list of label/value rows on which
// both PIM editors edit an item. A tap in a row's value cell opens the
// in-place editor its kind asks for, or asks the owner for a picker; when
// the editor is done the grid writes the value back into the row and hands
// it to the program. What is the program's own stays behind two small
// interfaces: CTaskGridRules (the task rows' rules) and CContactGridModel
// (the contact's edit copies and the composite-field dialog).
#pragma once
#include <vector>

#include "pim/widgets/grid_editors.h"
#include "pim/widgets/pim_build.h"
#include "pim/widgets/time_edit.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/datetime.h"

// Row kinds, as given to AddRow.
constexpr int kRowTaskCategories = 9, kRowTaskText = 10, kRowTaskChoice = 11, kRowTaskDate = 12;
constexpr int kRowContactText = 1, kRowContactBoolean = 10, kRowContactDate = 11, kRowContactComposite = 12,
              kRowContactCategories = 13;

// One row's item parameter, owned by the grid.
struct CGridRowData {
    std::vector<CString> choices;  // the texts a choice or subject row offers
    bool boolean = false;          // the contacts build's boolean row
    int kind = 0;
    int displayType = 0;
};

// A value an editor gave back, as the grid hands it to the task rules.
struct CGridCommit {
    UINT editorId = 0;
    int row = 0;
    CString text;       // what the row now shows
    int entry = -1;     // the choice list's entry
    CString savedText;  // the choice row's text when its list opened
    COleDateTime date;  // the date picker's value
};

class CFieldGrid;

// The tasks program's side of its grid (the current task's rules).
class CTaskGridRules {
public:
    virtual ~CTaskGridRules() = default;
    // A tap on the row is refused (the grid beeps).
    virtual bool RefusesTap(CFieldGrid& grid, int row) = 0;
    // The row's value is drawn grey.
    virtual bool IsRowGreyed(CFieldGrid& grid, int row) = 0;
    // After the grid wrote commit.text into the row: the task and the other rows.
    virtual void CommitRow(CFieldGrid& grid, const CGridCommit& commit) = 0;
    // Display type 4: the categories row's text.
    virtual CString CategoriesText() = 0;
    // The date row shows no date (the picker then keeps its own default).
    virtual bool RowShowsNoDate(CFieldGrid& grid, int row) = 0;
    // The date and time a date row's editors open on.
    virtual COleDateTime RowDate(int row) = 0;
    // The row edits a date in its left half and a time in its right half.
    virtual bool SplitsDateAndTime(int row) = 0;
    // The choices a choice row's list offers (a row may build its own).
    virtual std::vector<CString> ChoicesFor(CFieldGrid& grid, int row, const std::vector<CString>& own) { return own; }
    // The grid is going: row 0's text becomes the subject.
    virtual void WriteSubject(const CString& subject) = 0;
};

// The contacts program's edit copies of one contact.
enum class ContactCopy {
    // clang-format off
    FirstName, MiddleName, LastName, Suffix, Title,
    WorkStreet, WorkCity, WorkState, WorkZip, WorkCountry,
    HomeStreet, HomeCity, HomeState, HomeZip, HomeCountry,
    OtherStreet, OtherCity, OtherState, OtherZip, OtherCountry,
    // clang-format on
    Categories,
};
enum class Composite { Name, Work, Home, Other };

class CContactGridModel {
public:
    virtual ~CContactGridModel() = default;
    virtual CString GetCopy(ContactCopy which) = 0;
    virtual void SetCopy(ContactCopy which, const CString& text) = 0;
    // The open composite-field dialog (one at most in the program), or null.
    virtual CWnd* CompositeDialog() = 0;
    // Opens it modeless over the grid for a composite row.
    virtual void OpenCompositeDialog(CFieldGrid& grid, int row) = 0;
    virtual void DeleteCompositeDialog() = 0;
    // While the dialog is open its own grid's text goes into the part its
    // row shows (and marks that composite changed); false when no dialog is open.
    virtual bool WriteDialogPart(CFieldGrid& grid, int row, const CString& text) = 0;
};

class CFieldGrid : public CListCtrl {
public:
    explicit CFieldGrid(PimBuild build);
    ~CFieldGrid() override;
    CFieldGrid(const CFieldGrid&) = delete;
    CFieldGrid& operator=(const CFieldGrid&) = delete;

    void SetTaskRules(CTaskGridRules* rules) { m_rules = rules; }
    void SetContactModel(CContactGridModel* model) { m_model = model; }
    PimBuild Build() const { return m_build; }

    void InitColumns(LPCWSTR labelHeading, int labelWidth, LPCWSTR valueHeading, int valueWidth);
    // 0 (and nothing added) for an empty label or kind 0; else 1.
    int AddRow(LPCWSTR label, LPCWSTR value, int kind, const std::vector<CString>* choices = nullptr);
    void DeleteRow(int row);
    void DeleteAllRows();
    CGridRowData* GetRowData(int row) const;
    RECT GetCellRect(int row, int column) const;
    CString GetCellText(int row, const CGridRowData* data) const;
    // The row under a point of the client area, -1 for none.
    int RowFromPoint(POINT pt) const;

    // Tasks build: the subject combo's opening (the editor calls it for a new task).
    void OpenTextCombo(int row, const RECT& cell, CGridRowData* data);
    int m_recurring = 0;

    // Contacts build.
    CString ComposeEditName();
    CString ComposeEditWorkAddress();
    CString ComposeEditHomeAddress();
    CString ComposeEditOtherAddress();
    void RefreshCompositeRow(int row);
    void CloseCompositeDialog();
    // The main window is asked to close while an editor is open: the text
    // being typed is committed, and so is a date changed in the picker.
    void CommitPendingEdit();
    BOOL IsCompositeChanged(Composite which) const { return m_changed[int(which)]; }
    void SetCompositeChanged(Composite which, BOOL changed) { m_changed[int(which)] = changed; }
    int CurrentRow() const { return m_currentRow; }

    // The editors open now (none at most times).
    CGridEdit* TextEditor() const { return m_textEditor; }
    CGridDate* DateEditor() const { return m_dateEditor; }
    CGridChoiceCombo* ChoiceCombo() const { return m_choiceCombo; }
    CGridTextCombo* TextCombo() const { return m_textCombo; }
    CTimeEdit* TimeEditor() const { return m_timeEditor; }

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* info) override;
    void DrawItem(LPDRAWITEMSTRUCT dis);
    void MeasureItem(LPMEASUREITEMSTRUCT mis);

protected:
    void OnClick(NMHDR* hdr, LRESULT* result);
    void OnDblClk(NMHDR* hdr, LRESULT* result);
    LRESULT OnEditorDone(WPARAM id, LPARAM row);
    LRESULT OnOtherEditorDone(WPARAM id, LPARAM row);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void TapTasks(POINT pt);
    void TapContacts(POINT pt);
    void CommitTasks(UINT id, int row);
    void CommitContacts(UINT id, int row);
    void OpenChoiceCombo(int row, const RECT& cell, CGridRowData* data);
    void OpenDateEditor(int row, const RECT& cell);
    void OpenTimeEditor(int row, const RECT& cell);
    void OpenTextEditor(int row, const RECT& cell);
    void DiscardDateEditor();
    void DiscardEditors();
    void PlaceTimeEditor();
    int LineHeight();
    static int ListTop(const RECT& cell, int line);
    // The grid's font, which its editors take too.
    HFONT EditorFont() const;
    void AskForCategoryPicker(int row);
    bool CompositeOfRow(int row, Composite* which) const;
    void TypedIntoComposite(Composite which, const CString& text);
    HICON CompositeIcon(bool changed);

    PimBuild m_build;
    CTaskGridRules* m_rules = nullptr;
    CContactGridModel* m_model = nullptr;
    CGridEdit* m_textEditor = nullptr;
    CGridDate* m_dateEditor = nullptr;
    CGridChoiceCombo* m_choiceCombo = nullptr;
    CGridTextCombo* m_textCombo = nullptr;
    CTimeEdit* m_timeEditor = nullptr;
    int m_currentRow = -1;
    BOOL m_changed[4] = {};
    HFONT m_labelFont = nullptr;   // contacts: "Tahoma" 14
    HFONT m_pickerFont = nullptr;  // tasks: the date picker's "Tahoma" 20
    HICON m_icons[2] = {};         // contacts: a composite row unchanged, changed
};
