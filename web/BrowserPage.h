#pragma once
// What the page asks of the browser it runs in: its address, connectivity, new tabs, the viewport,
// and the listeners for gestures, device motion and the tab's visibility. Browser build only; the
// page's one thread.
//
// The listeners call back into the page's main through these C functions (defined there):
//   tc_page_motion(x, y, z)   a devicemotion reading, m/s² (NaN for a missing axis)
//   tc_page_visibility(hidden) the tab was hidden (1) or shown again (0)
//   tc_page_stop()            another tab takes the game: this one stops for good
#include <functional>
#include <string>

#include "engine/base/Geometry.h"

namespace web {

// location.search, e.g. "?event-log&seed=7" ("" when none).
std::string pageQuery();
// navigator.onLine: false only when the browser knows it has no network.
bool browserOnline();
// Opens a link in a new tab, without a handle back to this page (noopener).
bool openInNewTab(const std::string& url);
// The viewport in CSS pixels, and device pixels per CSS pixel.
eng::Size viewportCssPixels();
double devicePixelRatio();
// True where motion readings follow Safari on iOS (see Motion.h).
bool iosMotionSign();
// Installs the page's listeners: the first gesture resumes audio and (on iOS) asks for motion
// permission; device motion; visibility; no context menu, scrolling or zooming on the canvas.
void installPageListeners();
// One console.warn line.
void consoleWarn(const std::string& text);

// ---- the page around the game (web/page/*.js) ----
// Runs `play` once this tab may play on the site's store: at once when no other tab plays, else
// after the player has pressed "Play here" and the other tab has given the game up
// (web/page/tabs.js). The page calls tc_page_stop() when another tab takes the game from this one.
void whenThisTabPlays(std::function<void()> play);
// Says on the page that nothing of this visit is saved ("test mode").
void showTestMode();
// The game drew its first frame: the loading screen goes and the rest of the media streams.
void firstFrameDrawn();

}  // namespace web
