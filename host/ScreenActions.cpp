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

std::optional<eng::Vec2> mainActionPoint() {
    eng::Director* director = eng::Director::getInstanceIfExists();
    if (!director || director->isInTransition()) return std::nullopt;
    LayerAll* layer = LayerAll::getRunningLayer();
    if (!layer || !layer->isRunning()) return std::nullopt;
    if (auto* menu = dynamic_cast<Scene_MainMenu*>(layer)) {
        CustomButton* play = menu->getPlayButton();
        if (!menu->getCanTouch() || menu->isHeroShown() || menu->isGunShown() || !play) return std::nullopt;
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
