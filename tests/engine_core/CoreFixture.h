#pragma once
// Shared set-up of the engine core tests: a fresh director per test, frames stepped by hand.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Director::reset(); }
    void TearDown() override {
        eng::EventLog::setSink(nullptr);
        eng::Director::reset();
    }
    eng::Director* director() { return eng::Director::getInstance(); }
    // Steps n frames of dt seconds each.
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) director()->stepFrame(dt);
    }
};
