#pragma once
// Shared set-up of the bridge tests that run against the real JVM: a fresh game world (director,
// view, settings, event log), the stand-ins' recorder emptied, message box and link opener
// captured, and at the end a check that the VM printed no JNI warning and no exception is pending.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HookLayer.h"
#include "JvmHost.h"
#include "engine/platform/Application.h"
#include "remote/RemoteFlags.h"
#include "support/GameWorld.h"
#include "support/ScopedServices.h"

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        jvm = JvmHost::get();
        ASSERT_NE(jvm, nullptr) << "the Java VM could not start (scripts/setup.sh installs openjdk-17-jdk-headless)";
        problemsBefore = JvmHost::problemCount();
        g_is_Ad_Checked = true;  // the test scenes fetch no remote files
        jvm->resetRecorder();
        services_ = std::make_unique<ScopedServices>(ScopedServices::recording(messageBoxes, openedUrls));
    }
    void TearDown() override {
        services_.reset();
        if (jvm == nullptr) return;
        EXPECT_FALSE(jvm->env()->ExceptionCheck()) << "a Java exception was left pending";
        EXPECT_EQ(JvmHost::problemCount(), problemsBefore) << "JNI problems reported by the VM:\n"
                                                           << JvmHost::output();
    }

    // Runs a scene holding a HookLayer and steps until it is on screen.
    HookLayer* showHookScene() {
        HookLayer* layer = nullptr;
        if (world.director()->getRunningScene() == nullptr) {
            world.director()->runWithScene(HookLayer::scene(&layer));
        } else {
            world.director()->replaceScene(HookLayer::scene(&layer));
        }
        world.frame();
        EXPECT_EQ(LayerAll::getRunningLayer(), layer);
        return layer;
    }

    std::vector<std::u16string> calls() { return jvm->drainCalls(); }

    GameWorld world;
    JvmHost* jvm = nullptr;
    int problemsBefore = 0;
    std::vector<std::string> messageBoxes;
    std::vector<std::string> openedUrls;
    std::unique_ptr<ScopedServices> services_;
};

// Readable failure messages for recorded calls.
inline std::vector<std::string> readable(const std::vector<std::u16string>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(utf16ForMessage(c));
    return out;
}
