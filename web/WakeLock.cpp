#include "web/WakeLock.h"

#include <emscripten.h>

#include "engine/scene/Director.h"
#include "framework/LayerAll.h"
#include "game/Scene_MainGame.h"

namespace web {

namespace {

EM_JS(void, tc_js_keep_awake, (int on), {
    if (Module.tcAwake) Module.tcAwake.set(on != 0);
});

}  // namespace

bool runInPlay() {
    if (!eng::Director::getInstanceIfExists()) return false;
    auto* game = dynamic_cast<Scene_MainGame*>(LayerAll::getRunningLayer());
    return game && game->isStarted && !game->isGameOver;
}

void WakeLock::follow(bool visible, bool paused) {
    const bool want = visible && !paused && runInPlay();
    if (want == wanted_) return;
    wanted_ = want;
    tc_js_keep_awake(want ? 1 : 0);
}

}  // namespace web
