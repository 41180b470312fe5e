// The today screen's frame: a picture header with the date and time, and
// four boxes (owner, calendar, inbox, tasks) over a background picture,
// kept current by two timers; taps on the boxes and the date line, and the
// command bar's buttons, start programs.
#pragma once
#include <memory>

#include "pim/companions/dayfold/counters.h"
#include "pim/companions/dayfold/owner_info.h"
#include "platform/classlib/array.h"
#include "platform/classlib/bars.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/frame.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnRepaint(WPARAM, LPARAM);
    void OnExit();
    void OnSettings();
    void OnCalendar();
    void OnInbox();
    void OnTasks();
    void OnContacts();
    void OnNotes();

    CArray<CRect, const CRect&> m_zones;
    CDC m_boxesDC, m_headerDC, m_spareDC;
    CBitmap m_boxes, m_header, m_spare;
    HGDIOBJ m_oldBoxes = nullptr, m_oldHeader = nullptr, m_oldSpare = nullptr;
    int m_inbox = 0, m_outbox = 0;
    dayfold::OwnerFields m_owner, m_ownerSeen;
    std::unique_ptr<dayfold::CPimCounter> m_counter;
    int m_minute = -1;
    int m_appointments = 0, m_todayAppointments = 0, m_tasks = 0, m_activeTasks = 0;
    CCeCommandBar m_commandBar;

    DECLARE_MESSAGE_MAP()

private:
    void ReadOwnerAtStart();
    void CountMail(bool invalidate);
};
