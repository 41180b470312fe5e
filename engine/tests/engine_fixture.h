// Every engine test starts from a fresh engine and leaves nothing behind.
#pragma once
#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/heap.h"
#include "engine/host.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngine();
        SetEngineHost(&host);
    }
    void TearDown() override {
        SetEngineHost(nullptr);
        ResetEngine();
    }
    FakeEngineHost host;
};
