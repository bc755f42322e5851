#pragma once
// Where the screens on show have their buttons, read from their public state, for the host's own
// players: the keys that press the main action (Enter, Space) and the autoplay bot. They press
// nothing themselves; the caller taps the point through the same touch path a finger takes.
// Game thread only.
#include <optional>
#include <vector>

#include "engine/base/Geometry.h"

class CustomButton;
class Scene_MainGame;

namespace host {

// The canvas point of the main action of the screen on show: the menu's play button (while no
// panel of the menu is open), the tap that starts a run (anywhere; the middle of the canvas), the
// game-over panel's retry button (once the panel shows). None while the screen takes no touch (a
// scene change, touches locked, a run under way, the intro).
std::optional<eng::Vec2> mainActionPoint();

// The centre of a button's picture, canvas points.
eng::Vec2 buttonCentre(const CustomButton& button);

// The game-over panel's buttons in build order (share, home, retry, then the three ad offers), and
// whether the panel shows.
std::vector<CustomButton*> gameOverButtons(const Scene_MainGame& game);
bool gameOverPanelShown(const Scene_MainGame& game);
constexpr std::size_t kHomeButton = 1, kRetryButton = 2;

}  // namespace host
