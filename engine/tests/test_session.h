// A test's own session: made fresh, ended with the heap it used, so that no
// test sees another's workbook or blocks.
#pragma once
#include <optional>

#include "engine/edit/context.h"
#include "engine/model/heap.h"

class TestSession {
public:
    void Start() { scope_.emplace(); }
    // Deletes the session with its workbook and starts a new one.
    void Fresh() {
        End();
        Start();
    }
    // Deletes the session; blocks a test leaves on the heap on purpose go
    // with the heap, which no other session uses.
    void End() {
        Close();
        DestroyAppHeap();
    }
    // Deletes the session and leaves the heap as it is.
    void Close() { scope_.reset(); }

private:
    std::optional<SessionScope> scope_;
};
