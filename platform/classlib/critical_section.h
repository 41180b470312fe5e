// A critical section object: the platform's recursive critical section,
// owned for the object's life. Lock waits; it may be taken again by the
// thread that holds it and is then left as often as it was taken.
#pragma once
#include "platform/kernel/sync.h"

class CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&m_sect); }
    ~CCriticalSection() { DeleteCriticalSection(&m_sect); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    bool Lock() {
        EnterCriticalSection(&m_sect);
        return true;
    }
    // True when taken without waiting.
    bool TryLock() { return TryEnterCriticalSection(&m_sect) != FALSE; }
    bool Unlock() {
        LeaveCriticalSection(&m_sect);
        return true;
    }
    operator CRITICAL_SECTION*() { return &m_sect; }

    CRITICAL_SECTION m_sect;
};
