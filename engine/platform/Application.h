#pragma once
// The application base, the view (design canvas fitting) and device services.
#include <cstddef>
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

// The frame and how the design canvas maps onto it, chosen once at launch from the screen the
// platform has then, as a phone does; and how that frame is shown on the drawing surface.
//
// Pixels are of two kinds. Frame pixels: the launch frame (origin top-left, y down), in which
// the canvas is fitted by the policy. Surface pixels: the window's drawable or the page's canvas
// as it is now (origin top-left, y down). Later surface sizes (resize, maximise, fullscreen,
// rotation) never re-fit the canvas: the whole launch frame is scaled uniformly to fit the
// surface and centred, with black bars on two sides. Until a surface size is set the surface is
// the frame itself.
class View {
public:
    explicit View(const std::string& name, Size frameSizePixels);
    const std::string& getViewName() const { return name_; }
    // The frame the canvas is fitted to (the launch frame). Setting it fits the canvas again.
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
    // Frame pixels per point and the viewport's offset in the frame (letterbox), in frame pixels.
    float getScale() const { return scale_; }
    Rect getViewportPixels() const;
    // A point of the frame (frame pixels) to canvas points (origin bottom-left, y up).
    Vec2 frameToCanvas(const Vec2& pixel) const;

    // ---- presentation on the surface ----
    // The surface's size now, in pixels. Changes only how the frame is shown.
    void setSurfaceSize(Size pixels);
    Size getSurfaceSize() const { return surfaceSize_; }
    // Where the whole frame shows on the surface, in surface pixels: whole-pixel edges, centred,
    // as large as fits (the bars either side differ by at most one pixel).
    Rect getFrameOnSurface() const { return frameOnSurface_; }
    // The canvas's viewport on the surface, in surface pixels (what the renderer clips to).
    Rect getViewportOnSurface() const;
    // Canvas points to surface pixels (y flips), the transform every draw goes through.
    Transform canvasToSurface() const;
    // A point of the surface (surface pixels) to canvas points; the inverse of canvasToSurface.
    Vec2 surfaceToCanvas(const Vec2& pixel) const;

private:
    void recompute();
    void present();
    std::string name_;
    Size frameSize_;
    Size designSize_;
    Size visibleSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::Unset;
    float scale_ = 1;
    bool surfaceSet_ = false;   // false: the surface follows the frame
    Size surfaceSize_;
    Rect frameOnSurface_;
};

// The device as the game uses it. Each call writes its event-log line; the platform's services
// (engine/platform/PlatformServices.h) do the real work where there is any.
class Device {
public:
    static void setAccelerometerEnabled(bool on);
    static bool isAccelerometerEnabled();
    // Non-blocking system message box (event `messagebox`).
    static void showMessageBox(const std::string& text, const std::string& title);
    // Longest link handed to the system, in bytes: the length every HTTP party is expected to
    // handle. Links may come from downloaded data; a huge one could exceed what a platform can pass
    // to another app (a phone's intent parcel is limited to about 1 MB).
    static constexpr std::size_t kMaxLinkBytes = 8000;
    // Whether a link may be handed to the system: an http or https URL (scheme in any case) with a
    // host, without blanks or control characters, at most kMaxLinkBytes long. Other schemes
    // (file:, intent:, custom handlers) could make the system open local files or programs.
    static bool isOpenableLink(const std::string& url);
    // Hands a link to the system (event `openurl`); returns what the open-link service returned.
    // Only links that pass isOpenableLink reach the service; others are logged and refused
    // (false). In the event line blanks and control characters are %XX-encoded.
    static bool openURL(const std::string& url);
};

}  // namespace eng
