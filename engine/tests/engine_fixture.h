// Every engine test starts from a fresh engine and leaves nothing behind.
#pragma once
#include <gtest/gtest.h>

#include "engine/edit/context.h"
#include "engine/model/heap.h"
#include "engine/model/fake_host.h"
#include "engine/formula/recalc.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngine();
        SetEngineHost(&host);
    }
    void TearDown() override {
        SetEngineHost(nullptr);
        ResetEngine();
        // Formula records live in an arena, where a leaked one hides from
        // the leak checker: closing everything must free them all.
        EXPECT_EQ(FormulaRec::Arena().Live(), 0u);
    }
    FakeEngineHost host;
};
