#pragma once
// The screen kept awake while the player plays a run. A tilt game is played without touching the
// screen, so the phone's screen timeout would dim and lock it mid-run; a native game keeps the
// screen on while playing, and so does the page (web/page/phone.js holds a Screen Wake Lock).
//
// Awake exactly while a run is in play (it has started and not ended) in a visible tab that the
// player has not paused. Not in the menu: it is where a player puts the phone down, and the
// phone's own timeout is what they expect there; not before the run's first tap (the player is
// touching the screen) nor on the game-over panel (the run is over; its buttons are tapped).
// Browsers without the API play on without it.
//
// Lifetime: the page's. Thread: the page's only thread.
namespace web {

class WakeLock {
public:
    // Once a frame (and when the tab is hidden or shown): what the page knows of the game.
    void follow(bool visible, bool paused);
    bool wanted() const { return wanted_; }

private:
    bool wanted_ = false;
};

// Whether the scene on screen is a run that has started and not ended.
bool runInPlay();

}  // namespace web
