/*
 * Holds process-wide application state, converts between canvas points, frame pixels and surface
 * pixels, and passes message boxes and links on to the installed platform services. A change to
 * the frame or design size runs recompute(), which derives the scale and visible size and ends in
 * present(), which places the frame on the surface; the conversions read only these derived
 * values. Until services are installed, a message box is merely logged and a link is not opened.
 */
#include "engine/platform/Application.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/PlatformServices.h"

namespace eng {

// ---- Application -----------------------------------------------------------------------------

namespace {
// Not owned; the most recently constructed Application is the one returned.
Application* g_application = nullptr;
FrameBufferAttributes g_frameBuffer;
}  // namespace

Application::Application() { g_application = this; }

Application::~Application() {
    // Destroying an older instance must not unhook a newer one.
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

void Application::setFrameBufferAttributes(const FrameBufferAttributes& attrs) { g_frameBuffer = attrs; }

FrameBufferAttributes Application::getFrameBufferAttributes() { return g_frameBuffer; }

// ---- View ------------------------------------------------------------------------------------

View::View(const std::string& name, Size frameSizePixels) : name_(name), frameSize_(frameSizePixels) { recompute(); }

void View::setFrameSize(Size pixels) {
    frameSize_ = pixels;
    recompute();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    designSize_ = Size(width, height);
    policy_ = policy;
    recompute();
}

// Must run after any change to the frame size, design size or policy, since the conversions use
// its stored results.
void View::recompute() {
    const float fw = frameSize_.width, fh = frameSize_.height;
    const float dw = designSize_.width, dh = designSize_.height;
    // Written as !(x > 0) so that NaN is caught along with zero and negative sizes, which protects
    // the divisions below.
    if (policy_ == ResolutionPolicy::Unset || !(dw > 0) || !(dh > 0) || !(fw > 0) || !(fh > 0)) {
        // No canvas yet: one point per pixel over the whole frame.
        scale_ = 1;
        visibleSize_ = (fw > 0 && fh > 0) ? frameSize_ : designSize_;
    } else if (policy_ == ResolutionPolicy::ShowAll) {
        // The smaller ratio makes the whole canvas fit. A 480x320 canvas in a 1920x1080 frame gets
        // min(4, 3.375) = 3.375 and fills 1620x1080 pixels, leaving 150 on each side.
        scale_ = std::min(fw / dw, fh / dh);
        visibleSize_ = designSize_;
    } else {  // FixedHeight
        // The height always fits and the width follows the frame: 1920x1080 with a design height
        // of 320 shows about 569 points across, whatever the design width.
        scale_ = fh / dh;
        visibleSize_ = Size(fw / scale_, dh);
    }
    present();
}

Size View::getVisibleSize() const { return visibleSize_; }

Rect View::getViewportPixels() const {
    const float w = visibleSize_.width * scale_, h = visibleSize_.height * scale_;
    return Rect((frameSize_.width - w) * 0.5f, (frameSize_.height - h) * 0.5f, w, h);
}

// Frame pixels count down from the top and canvas points up from the bottom. With the 480x320
// canvas in a 1920x1080 frame under ShowAll, pixel (150, 1080) is canvas (0, 0) and pixel (150, 0)
// is (0, 320).
Vec2 View::frameToCanvas(const Vec2& pixel) const {
    const Rect viewport = getViewportPixels();
    const float s = scale_ > 0 ? scale_ : 1.0f;
    // The viewport is centred, so its top offset equals its bottom offset.
    return Vec2((pixel.x - viewport.origin.x) / s, (viewport.origin.y + viewport.size.height - pixel.y) / s);
}

// From this call on the surface keeps its own size; before it, present() makes the surface follow
// the frame.
void View::setSurfaceSize(Size pixels) {
    surfaceSet_ = true;
    surfaceSize_ = pixels;
    present();
}

void View::present() {
    if (!surfaceSet_) surfaceSize_ = frameSize_;
    const float fw = frameSize_.width, fh = frameSize_.height;
    const float sw = surfaceSize_.width, sh = surfaceSize_.height;
    if (!(fw > 0) || !(fh > 0) || !(sw > 0) || !(sh > 0)) {
        frameOnSurface_ = Rect(0, 0, fw, fh);
        return;
    }
    if (sw == fw && sh == fh) {
        frameOnSurface_ = Rect(0, 0, fw, fh);
        return;
    }
    // Whole pixels, so the frame's edges are sharp and the bars come out equal (to a pixel).
    const float fit = std::min(sw / fw, sh / fh);
    // A 1000x500 frame on a 1280x720 surface fits at 1.28, giving 1280x640 with bars of 40 above
    // and below. The clamp keeps rounding from exceeding the surface or shrinking a thin frame to
    // nothing.
    const float w = std::clamp(std::round(fw * fit), 1.0f, sw);
    const float h = std::clamp(std::round(fh * fit), 1.0f, sh);
    frameOnSurface_ = Rect(std::floor((sw - w) * 0.5f), std::floor((sh - h) * 0.5f), w, h);
}

Transform View::canvasToSurface() const {
    // Canvas points -> frame pixels (scale, letterbox offset, y flipped) -> surface pixels. The
    // frame's two axes scale by its whole-pixel size on the surface, a hair apart at most.
    const Rect vp = getViewportPixels();
    const float fx = frameSize_.width > 0 ? frameOnSurface_.size.width / frameSize_.width : 1.0f;
    const float fy = frameSize_.height > 0 ? frameOnSurface_.size.height / frameSize_.height : 1.0f;
    Transform t;
    t.a = scale_ * fx;
    t.b = 0;
    t.c = 0;
    // Negative because canvas y points up and surface y down; ty is therefore the viewport's
    // bottom edge, where canvas y = 0 lands.
    t.d = -scale_ * fy;
    t.tx = frameOnSurface_.origin.x + vp.origin.x * fx;
    t.ty = frameOnSurface_.origin.y + (vp.origin.y + vp.size.height) * fy;
    return t;
}

Rect View::getViewportOnSurface() const {
    const Transform t = canvasToSurface();
    return t.applyToRect(Rect(0, 0, visibleSize_.width, visibleSize_.height));
}

// Inverts the very transform that places the canvas, so both directions stay in agreement when the
// layout changes.
Vec2 View::surfaceToCanvas(const Vec2& pixel) const { return canvasToSurface().inverse().apply(pixel); }

// ---- Device ----------------------------------------------------------------------------------

namespace {
bool g_accelerometer = false;
PlatformServices& installedServices() {
    static PlatformServices services;
    return services;
}
}  // namespace

void Platform::installServices(PlatformServices services) { installedServices() = std::move(services); }

// Refers to the live object, so a later installServices() changes what an earlier caller's
// reference sees.
const PlatformServices& Platform::services() { return installedServices(); }

void Device::setAccelerometerEnabled(bool on) { g_accelerometer = on; }
bool Device::isAccelerometerEnabled() { return g_accelerometer; }

void Device::showMessageBox(const std::string& text, const std::string& title) {
    EventLog::emit("messagebox", EventLog::quote(title) + " " + EventLog::quote(text));
    // A copy: the service may install other services while it runs.
    if (const auto show = Platform::services().showMessageBox) show(title, text);
}

// Accepts only http and https links that name a host, up to kMaxLinkBytes long.
bool Device::isOpenableLink(const std::string& url) {
    if (url.size() > kMaxLinkBytes) return false;
    auto startsWithNoCase = [&url](const char* prefix) {
        const std::size_t n = std::char_traits<char>::length(prefix);
        if (url.size() < n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            // Only the link's side is lowered, so the prefixes passed in must be lower case.
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    std::size_t host = 0;
    if (startsWithNoCase("https://")) host = 8;
    else if (startsWithNoCase("http://")) host = 7;
    else return false;
    if (host >= url.size() || url[host] == '/' || url[host] == '?' || url[host] == '#') return false;
    for (unsigned char c : url) {
        // Refuses spaces, control characters and DEL anywhere in the link; bytes from 0x80 up
        // pass.
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

// The request is logged before the check, so refused links leave an event too. Returns the
// service's own answer, or false when none is installed.
bool Device::openURL(const std::string& url) {
    EventLog::emit("openurl", EventLog::url(url));
    if (!isOpenableLink(url)) {
        // At most its first 200 bytes: the link may be huge.
        ENG_LOGW("device", "openURL: not an openable web link, not opened: '%.200s'", EventLog::url(url).c_str());
        return false;
    }
    const auto open = Platform::services().openLink;
    return open ? open(url) : false;
}

}  // namespace eng
