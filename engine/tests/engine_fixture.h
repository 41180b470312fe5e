// Every engine test works in a fresh session of its own and leaves nothing
// behind.
#pragma once
#include <gtest/gtest.h>

#include <optional>

#include "engine/edit/context.h"
#include "engine/model/heap.h"
#include "engine/model/fake_host.h"
#include "engine/formula/recalc.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_.emplace();
        SetEngineHost(&host);
    }
    void TearDown() override {
        SetEngineHost(nullptr);
        EndSession();
        // Formula records live in an arena, where a leaked one hides from
        // the leak checker: closing everything must free them all.
        EXPECT_EQ(FormulaRec::Arena().Live(), 0u);
    }
    // Deletes the test's session with its workbook and starts a new one.
    void FreshSession() {
        EndSession();
        session_.emplace();
    }
    // Deletes the test's session; blocks a test leaves on the heap on purpose
    // go with the heap, which no other session uses.
    void EndSession() {
        session_.reset();
        DestroyAppHeap();
    }
    FakeEngineHost host;
    std::optional<SessionScope> session_;
};
