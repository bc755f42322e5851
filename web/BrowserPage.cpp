#include "web/BrowserPage.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

namespace web {

namespace {

EM_JS(char*, tc_js_query, (), {
    return allocateUTF8(String(window.location.search || ""));
});

EM_JS(int, tc_js_online, (), {
    return (typeof navigator.onLine == 'boolean' && !navigator.onLine) ? 0 : 1;
});

EM_JS(int, tc_js_open, (const char* urlText), {
    var url = UTF8ToString(urlText);
    try {
        // With noopener the new tab gets no handle on this page, and open() returns null.
        window.open(url, '_blank', 'noopener');
    } catch (e) {
        console.warn('page: cannot open ' + url + ': ' + e);
        return 0;
    }
    return 1;
});

EM_JS(double, tc_js_viewport_width, (), { return window.innerWidth || 0; });
EM_JS(double, tc_js_viewport_height, (), { return window.innerHeight || 0; });
EM_JS(double, tc_js_pixel_ratio, (), { return window.devicePixelRatio || 1; });

EM_JS(int, tc_js_ios, (), {
    var ua = navigator.userAgent || "";
    // iPadOS presents itself as a Mac, but with a touch screen.
    return (/iPad|iPhone|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1)) ? 1 : 0;
});

EM_JS(void, tc_js_warn, (const char* text), { console.warn(UTF8ToString(text)); });

EM_JS(void, tc_js_install, (), {
    var canvas = Module.canvas;
    var number = function(v) { return (typeof v == 'number') ? v : NaN; };
    var motionOn = false;
    var onMotion = function(e) {
        var g = e.accelerationIncludingGravity;
        if (!g) return;
        _tc_page_motion(number(g.x), number(g.y), number(g.z));
    };
    var startMotion = function() {
        if (motionOn) return;
        motionOn = true;
        window.addEventListener('devicemotion', onMotion);
    };
    var needsPermission = typeof DeviceMotionEvent != 'undefined' &&
                          typeof DeviceMotionEvent.requestPermission == 'function';
    if (!needsPermission) startMotion();

    // Audio and (on iOS) motion may only start from a user's gesture.
    var gestureSeen = false;
    var onGesture = function() {
        var ctx = Module.SDL2 && Module.SDL2.audioContext;
        if (ctx && ctx.state == 'suspended' && ctx.resume) ctx.resume().catch(function() {});
        if (gestureSeen) return;
        gestureSeen = true;
        if (needsPermission) {
            DeviceMotionEvent.requestPermission().then(function(answer) {
                if (answer == 'granted') startMotion();
                else console.warn('page: motion permission ' + answer + ': tilt by the arrow keys only');
            }).catch(function(e) { console.warn('page: motion permission failed: ' + e); });
        }
    };
    ['touchend', 'mouseup', 'keydown'].forEach(function(type) {
        window.addEventListener(type, onGesture, true);
    });

    document.addEventListener('visibilitychange', function() {
        _tc_page_visibility(document.visibilityState == 'hidden' ? 1 : 0);
    });

    // A touch game: no context menu, no scrolling, no pinch or double-tap zoom.
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    var still = function(e) { if (e.cancelable) e.preventDefault(); };
    ['touchstart', 'touchmove', 'touchend', 'gesturestart'].forEach(function(type) {
        document.addEventListener(type, still, {passive: false});
    });
});

std::function<void()>& playCallback() {
    static std::function<void()> play;
    return play;
}

EM_JS(void, tc_js_acquire_tab, (), {
    var granted = function() { Module.ccall('tc_page_tab_plays', null, [], []); };
    if (Module.tcTabs) Module.tcTabs.acquire(granted);
    else setTimeout(granted, 0);
});

EM_JS(void, tc_js_show_test_mode, (), {
    var badge = document.getElementById('test-mode');
    if (badge) badge.hidden = false;
});

EM_JS(void, tc_js_first_frame, (), {
    Module.tcFirstFrameMs = performance.now();
    if (Module.tcPage) Module.tcPage.firstFrame();
});

}  // namespace

void whenThisTabPlays(std::function<void()> play) {
    playCallback() = std::move(play);
    tc_js_acquire_tab();
}

void showTestMode() { tc_js_show_test_mode(); }

void firstFrameDrawn() { tc_js_first_frame(); }

std::string pageQuery() {
    char* text = tc_js_query();
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

bool browserOnline() { return tc_js_online() != 0; }

bool openInNewTab(const std::string& url) { return tc_js_open(url.c_str()) != 0; }

eng::Size viewportCssPixels() { return eng::Size(float(tc_js_viewport_width()), float(tc_js_viewport_height())); }

double devicePixelRatio() { return tc_js_pixel_ratio(); }

bool iosMotionSign() { return tc_js_ios() != 0; }

void installPageListeners() { tc_js_install(); }

void consoleWarn(const std::string& text) { tc_js_warn(text.c_str()); }

}  // namespace web

extern "C" EMSCRIPTEN_KEEPALIVE void tc_page_tab_plays() {
    auto play = std::move(web::playCallback());
    web::playCallback() = nullptr;
    if (play) play();
}
