#include "host/ScreenActions.h"

#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "framework/LayerAll.h"
#include "game/Scene_MainGame.h"
#include "menu/Scene_MainMenu.h"
#include "ui/CustomButton.h"

namespace host {

eng::Vec2 buttonCentre(const CustomButton& button) {
    const eng::Sprite* picture = button.getNormalSprite();
    if (!picture) return button.convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Rect box = picture->getBoundingBox();
    return button.convertToWorldSpace(eng::Vec2(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
}

std::vector<CustomButton*> gameOverButtons(const Scene_MainGame& game) {
    std::vector<CustomButton*> buttons;
    for (eng::Node* node : game.gameOverNodes) {
        if (auto* button = dynamic_cast<CustomButton*>(node)) buttons.push_back(button);
    }
    return buttons;
}

bool gameOverPanelShown(const Scene_MainGame& game) {
    return !game.gameOverNodes.empty() && game.gameOverNodes.front()->isVisible();
}

namespace {

// The menu's panels have no button of their own: a tap beside the panel closes it. The point is
// the middle of the widest free strip above or below the panel (canvas points), clear of the
// title, which counts taps even while a panel is open.
std::optional<eng::Vec2> panelCloseTouch(const eng::Sprite* panel, eng::Size visible) {
    if (!panel || !panel->getParent()) return std::nullopt;
    const eng::Rect box = panel->getBoundingBox();
    const eng::Vec2 low = panel->getParent()->convertToWorldSpace(box.origin);
    const eng::Vec2 high = panel->getParent()->convertToWorldSpace(
        eng::Vec2(box.origin.x + box.size.width, box.origin.y + box.size.height));
    const float below = low.y, above = visible.height - high.y;
    if (below <= 0 && above <= 0) return std::nullopt;  // the panel covers the canvas: no free point
    return eng::Vec2(visible.width / 2, below >= above ? below / 2 : high.y + above / 2);
}

}  // namespace

std::optional<eng::Vec2> mainActionPoint() {
    eng::Director* director = eng::Director::getInstanceIfExists();
    if (!director || director->isInTransition()) return std::nullopt;
    LayerAll* layer = LayerAll::getRunningLayer();
    if (!layer || !layer->isRunning()) return std::nullopt;
    if (auto* menu = dynamic_cast<Scene_MainMenu*>(layer)) {
        if (!menu->getCanTouch()) return std::nullopt;
        if (menu->isHeroShown()) return panelCloseTouch(menu->getHeroPanel(), director->getVisibleSize());
        if (menu->isGunShown()) return panelCloseTouch(menu->getGunPanel(), director->getVisibleSize());
        CustomButton* play = menu->getPlayButton();
        if (!play) return std::nullopt;
        return buttonCentre(*play);
    }
    if (auto* game = dynamic_cast<Scene_MainGame*>(layer)) {
        if (!game->isStarted) {
            if (!game->getCanTouch()) return std::nullopt;
            const eng::Size visible = director->getVisibleSize();
            return eng::Vec2(visible.width / 2, visible.height / 2);
        }
        if (!game->isGameOver || !gameOverPanelShown(*game)) return std::nullopt;
        const std::vector<CustomButton*> buttons = gameOverButtons(*game);
        if (buttons.size() <= kRetryButton) return std::nullopt;
        return buttonCentre(*buttons[kRetryButton]);
    }
    return std::nullopt;
}

}  // namespace host
