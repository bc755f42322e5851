// Linked into every test executable: SDL uses its dummy video and audio drivers unless the caller
// chose others, so tests run the same with and without a display or a sound card.
#include <cstdlib>

namespace {
const int kDriversChosen = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return 0;
}();
}  // namespace
