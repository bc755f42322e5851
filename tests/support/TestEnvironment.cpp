// Linked into every test executable: SDL uses its dummy video and audio drivers unless the caller
// chose others, so tests run the same with and without a display or a sound card; and the engine
// is told an application identity before any test runs (the game's canvas and store id, so
// engine tests meet the sizes and stores the game makes, but a data folder and User-Agent of the
// tests' own: a test that forgot its temporary folder never writes into a player's).
#include <cstdlib>

#include "engine/platform/AppIdentity.h"

namespace {
const int kEnvironmentReady = [] {
#ifdef _WIN32
    if (!std::getenv("SDL_VIDEODRIVER")) _putenv_s("SDL_VIDEODRIVER", "dummy");
    if (!std::getenv("SDL_AUDIODRIVER")) _putenv_s("SDL_AUDIODRIVER", "dummy");
#else
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#endif
    eng::AppIdentity identity;
    identity.canvas = eng::Size(640, 1136);
    identity.dataFolderName = "tavrilo-candy-tests";
    identity.userAgent = "TavriloCandy-tests";
    identity.storeId = 0x54434E44;  // "TCND"
    eng::setAppIdentity(identity);
    return 0;
}();
}  // namespace
