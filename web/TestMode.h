#pragma once
// A page opened with flags that change what the game does plays on a temporary store: a crafted
// link (`?ad-list-url=https://elsewhere/list.xml`, `?autoplay`) must not plant ad ids or a link
// in a player's saved game, nor farm candies into it. Such a page keeps its settings in memory
// for the visit and says "test mode" on screen. Flags that only report or fix what happens
// (`event-log`, `seed`, `ads`) keep the player's store.
#include "host/Options.h"

namespace web {

inline bool playsOnTemporaryStore(const host::Options& options) {
    return !options.adConfigUrl.empty() || !options.adListUrl.empty() || options.autoplay;
}

}  // namespace web
