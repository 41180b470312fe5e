// CTaskCardView: the read-only card of the current task, opened over the list
// when a row is tapped. It shows the subject, the recurrence, the categories,
// state icons, the dates and the notes, all taken when the card is made. Two
// icon buttons give the notes more or less room; a tap anywhere asks the
// frame for the editor, on its notes page when the tap lands on the notes.
#pragma once
#include <memory>
#include <string>

#include "pim/tasks/store/task_record.h"
#include "pim/widgets/icon_button.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/view.h"

namespace agendo {

constexpr UINT kCardViewId = 41321;
constexpr UINT kCardNotesId = 0xFFFF;
constexpr UINT kCardExpand = 32781;
constexpr UINT kCardCollapse = 32780;
constexpr char16_t kNotesHint[] = u"Tab here To enter to Notes...";  // string 61261

class CTaskCardView : public CView {
public:
    explicit CTaskCardView(const CTaskRecord& task);
    ~CTaskCardView() override;

    // A child of `parent` in `rect` (the parent's client coordinates); the
    // card's layout counts from that rectangle's top and bottom.
    BOOL Create(CWnd* parent, const RECT& rect);

    bool IsExpanded() const { return m_expanded; }
    const std::u16string& RecurrenceText() const { return m_recurrence; }
    const std::u16string& Notes() const { return m_notes; }
    CStatic& NotesLabel() { return m_notesLabel; }
    CIconButton& ExpandButton() { return m_expand; }
    CIconButton& CollapseButton() { return m_collapse; }

    void OnDraw(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT nFlags, CPoint point);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    void SetExpanded(bool expanded);
    void PlaceNotes();
    void DrawCard(HDC dc);

    std::u16string m_subject, m_categories, m_start, m_due, m_notes, m_recurrence;
    int32_t m_importance = 1;
    bool m_private = false, m_complete = false, m_recurring = false, m_reminder = false;
    bool m_expanded = false;
    CRect m_place;  // where the parent put the card
    CStatic m_notesLabel;
    CIconButton m_expand{PimBuild::Tasks};
    CIconButton m_collapse{PimBuild::Tasks};
    HBRUSH m_white = nullptr;
    HFONT m_notesFont = nullptr;
    HDC m_surface = nullptr;  // the off-screen picture, made at the first paint
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
};

}  // namespace agendo
