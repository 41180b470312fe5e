// Stand-ins for the programs' side of the field grid: task rules that
// record their commits, and a contact model holding its edit copies.
#pragma once
#include <map>
#include <vector>

#include "pim/widgets/field_grid.h"

namespace widgets_test {

// Task rules whose answers come from public fields a test sets, with every committed row kept in
// order in commits.
class FakeTaskRules : public CTaskGridRules {
public:
    std::vector<CGridCommit> commits;
    // Rows listed here are refused by RefusesTap; a duplicate entry changes nothing.
    std::vector<int> refused;
    // SplitsDateAndTime is true only for this row, 7 unless a test changes it.
    int splitRow = 7;
    COleDateTime date{2024, 3, 14, 9, 30, 0};
    CString subject;

    bool RefusesTap(CFieldGrid&, int row) override {
        for (int r : refused)
            if (r == row) return true;
        return false;
    }
    bool IsRowGreyed(CFieldGrid&, int) override { return false; }
    void CommitRow(CFieldGrid&, const CGridCommit& commit) override { commits.push_back(commit); }
    CString CategoriesText() override { return u"Business"; }
    // A row counts as dateless when its column 1 text contains "Нет" anywhere or equals "None"
    // exactly.
    bool RowShowsNoDate(CFieldGrid& grid, int row) override {
        CString text = grid.GetItemText(row, 1);
        return text.Find(u"Нет") >= 0 || text == u"None";
    }
    COleDateTime RowDate(int) override { return date; }
    bool SplitsDateAndTime(int row) override { return row == splitRow; }
    void WriteSubject(const CString& s) override { subject = s; }
};

// The composite dialog: a window over the grid that closes on IDOK.
class CFakeCompositeDialog : public CWnd {
public:
    int oks = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        if (LOWORD(wParam) == IDOK) ++oks;
        return TRUE;
    }
};

class FakeContactModel : public CContactGridModel {
public:
    std::map<ContactCopy, CString> copies;
    CFakeCompositeDialog* dialog = nullptr;
    int opened = 0;
    int dialogOks = 0;

    // Deleting the dialog here keeps its window from outliving the model.
    ~FakeContactModel() override { DeleteCompositeDialog(); }
    // operator[] stores an empty CString for a copy never set, so reading one also adds its key.
    CString GetCopy(ContactCopy which) override { return copies[which]; }
    void SetCopy(ContactCopy which, const CString& text) override { copies[which] = text; }
    CWnd* CompositeDialog() override { return dialog; }
    void OpenCompositeDialog(CFieldGrid& grid, int) override {
        ++opened;
        dialog = new CFakeCompositeDialog;
        dialog->CreateEx(0, AfxWndClass(), u"parts", WS_POPUP | WS_VISIBLE | WS_BORDER, 30, 50, 180, 105, grid.m_hWnd,
                         nullptr);
    }
    // The dialog's IDOK count is added to dialogOks before it is deleted, so counts from earlier
    // dialogs add up; with no dialog this does nothing.
    void DeleteCompositeDialog() override {
        if (!dialog) return;
        dialogOks += dialog->oks;
        dialog->DestroyWindow();
        delete dialog;
        dialog = nullptr;
    }
    // Set: the grid under test is the composite dialog's own grid.
    bool dialogGrid = false;
    std::vector<CString> parts;
    // Returns dialogGrid, so a part is taken, and recorded, only when the grid under test is the
    // dialog's own grid.
    bool WriteDialogPart(CFieldGrid&, int, const CString& text) override {
        if (dialogGrid) parts.push_back(text);
        return dialogGrid;
    }
};

}  // namespace widgets_test
