#pragma once
// The application base, the view (design canvas fitting) and device services.
#include <cstddef>
#include <functional>
#include <string>

#include "engine/base/Geometry.h"

namespace eng {

struct FrameBufferAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// Derived by the game; driven by the platform (desktop main, headless runner or JNI glue).
class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    static void setFrameBufferAttributes(const FrameBufferAttributes& attrs);
    static FrameBufferAttributes getFrameBufferAttributes();
};

enum class ResolutionPolicy {
    ShowAll,     // whole canvas scaled uniformly to fit; spare strips stay outside the canvas
    FixedHeight, // canvas height fixed; visible width follows the screen's aspect ratio
    Unset,
};

// The drawing surface: its frame size in pixels and how the design canvas maps onto it.
class View {
public:
    explicit View(const std::string& name, Size frameSizePixels);
    const std::string& getViewName() const { return name_; }
    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // ShowAll: scale = min(frame / design) per axis, visible = design, viewport centred (letterbox).
    // FixedHeight: scale = frame height / design height, visible = (frame width / scale, design
    // height), viewport = the whole frame. Without a policy: one point per pixel.
    // Visible part of the canvas in points (its origin is (0, 0) for both policies here).
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const { return Vec2(0, 0); }
    // Pixels per point and the viewport's offset in the frame (letterbox), in pixels.
    float getScale() const { return scale_; }
    Rect getViewportPixels() const;
    // A point of the frame (pixels, origin top-left, y down) to canvas points (origin bottom-left).
    Vec2 frameToCanvas(const Vec2& pixel) const;

private:
    void recompute();
    std::string name_;
    Size frameSize_;
    Size designSize_;
    Size visibleSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::Unset;
    float scale_ = 1;
};

// Platform services with pluggable back ends (desktop window, headless runner, Android glue).
// Each call writes its event-log line; the hooks do the real work where there is any.
class Device {
public:
    static void setAccelerometerEnabled(bool on);
    static bool isAccelerometerEnabled();
    // Non-blocking system message box (event `messagebox`).
    static void showMessageBox(const std::string& text, const std::string& title);
    static void setMessageBoxHandler(std::function<void(const std::string& title, const std::string& text)> h);
    // Longest link handed to the system, in bytes: the length every HTTP party is expected to
    // handle. Links may come from downloaded data; a huge one could exceed what a platform can pass
    // to another app (a phone's intent parcel is limited to about 1 MB).
    static constexpr std::size_t kMaxLinkBytes = 8000;
    // Whether a link may be handed to the system: an http or https URL (scheme in any case) with a
    // host, without blanks or control characters, at most kMaxLinkBytes long. Other schemes
    // (file:, intent:, custom handlers) could make the system open local files or programs.
    static bool isOpenableLink(const std::string& url);
    // Hands a link to the system (event `openurl`); returns what the handler returned. Only links
    // that pass isOpenableLink reach the handler; others are logged and refused (false). In the
    // event line blanks and control characters are %XX-encoded.
    static bool openURL(const std::string& url);
    static void setOpenURLHandler(std::function<bool(const std::string&)> h);
};

}  // namespace eng
