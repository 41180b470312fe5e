// Every engine test works in a fresh session of its own and leaves nothing
// behind.
#pragma once
#include <gtest/gtest.h>

#include "engine/edit/context.h"
#include "engine/model/fake_host.h"
#include "engine/formula/recalc.h"
#include "engine/tests/test_session.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_.Start();
        SetEngineHost(&host);
    }
    void TearDown() override {
        SetEngineHost(nullptr);
        EndSession();
        // Formula records live in an arena, where a leaked one hides from
        // the leak checker: closing everything must free them all.
        EXPECT_EQ(FormulaRec::Arena().Live(), 0u);
    }
    void FreshSession() { session_.Fresh(); }
    void EndSession() { session_.End(); }
    FakeEngineHost host;
    TestSession session_;
};
