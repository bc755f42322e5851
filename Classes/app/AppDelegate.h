#pragma once
// The application object: frame-buffer format, the view and design canvas with its fitting policy,
// the first scene, and background/foreground. Created once when the native side starts; lives for
// the whole process (the platform owns it). Game thread only.
#include "engine/platform/Application.h"

class AppDelegate : public eng::Application {
public:
    static constexpr float DESIGN_WIDTH = 640.0f;
    static constexpr float DESIGN_HEIGHT = 1136.0f;
    static constexpr const char* VIEW_NAME = "Tavrilo Candy";

    AppDelegate();
    ~AppDelegate() override;
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The policy the launch sequence picks for a frame of that size (pixels, either orientation).
    static eng::ResolutionPolicy policyForFrame(eng::Size framePixels);
};
