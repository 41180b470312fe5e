// The today screen's counts: tasks and appointments from the object model,
// messages of the inbox and outbox from the message store.
#pragma once
#include "pim/common/poom_session.h"

namespace dayfold {

// Opens the object model once (its failures shown once, in boxes without
// owner) and recounts on demand. A counter whose opening failed counts
// nothing: its counts stay 0.
class CPimCounter {
public:
    explicit CPimCounter(HWND frame);
    virtual ~CPimCounter();
    CPimCounter(const CPimCounter&) = delete;
    CPimCounter& operator=(const CPimCounter&) = delete;

    bool usable() const { return m_session.IsOpen(); }
    // Recounts the four values; 1.
    int Count();

    int m_tasks = 0;
    int m_activeTasks = 0;  // tasks not complete
    int m_appointments = 0;
    int m_todayAppointments = 0;  // appointments starting on the current date

private:
    pim::PoomSession m_session;
};

// Counts the messages of the inbox (254) and outbox (253) for one look.
class CMailCounter {
public:
    virtual ~CMailCounter() = default;
    void Count();

    int m_inbox = 0;
    int m_outbox = 0;
    HANDLE m_store = nullptr;
};

}  // namespace dayfold
