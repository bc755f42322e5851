#pragma once
// The real JVM of the bridge tests (tests/bridge/JvmHost: -Xcheck:jni, the Java stand-ins of the
// app's "module/..." classes, the natives of jni/ registered) for the robustness tests. Each test
// starts with the stand-ins' recorder emptied and ends checking that the VM printed no JNI
// warning and that no Java exception is left pending. Main test thread only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JvmHost.h"

class JvmTest : public ::testing::Test {
protected:
    void SetUp() override {
        jvm = JvmHost::get();
        ASSERT_NE(jvm, nullptr) << "the Java VM could not start (scripts/setup.sh installs openjdk-17-jdk-headless)";
        problemsBefore_ = JvmHost::problemCount();
        jvm->resetRecorder();
    }
    void TearDown() override {
        if (jvm == nullptr) return;
        EXPECT_FALSE(jvm->env()->ExceptionCheck()) << "a Java exception was left pending";
        EXPECT_EQ(JvmHost::problemCount(), problemsBefore_) << "JNI problems reported by the VM:\n" << JvmHost::output();
    }
    // The recorded calls of one Java class and method, e.g. u"NativeX init".
    std::vector<std::u16string> callsOf(const std::u16string& classAndMethod) {
        std::vector<std::u16string> out;
        for (const std::u16string& call : jvm->drainCalls()) {
            if (call.compare(0, classAndMethod.size(), classAndMethod) == 0 &&
                (call.size() == classAndMethod.size() || call[classAndMethod.size()] == u'\x1f')) {
                out.push_back(call);
            }
        }
        return out;
    }

    JvmHost* jvm = nullptr;

private:
    int problemsBefore_ = 0;
};
