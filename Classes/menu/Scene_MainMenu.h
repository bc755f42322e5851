#pragma once
// The main menu: the title, the play button with the chosen candy circling it, and two overlays
// built hidden with the screen: the hero panel (choose and buy the ball's candy) and the gun panel
// (free candies through ad offers). At most one overlay is open at a time; while one is open the
// layer's buttons are disabled. Game thread only.
#include <string>
#include <vector>

#include "engine/base/RefVector.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "framework/LayerAll.h"

class CustomButton;

class Scene_MainMenu : public LayerAll {
public:
    // The menu layer made most recently; not owned (the scene's node tree owns it).
    static Scene_MainMenu* instance;

    static eng::Scene* createScene();
    static Scene_MainMenu* createWithInstance();
    static Scene_MainMenu* getInstance();
    static void destroyInstance() { instance = nullptr; }

    Scene_MainMenu() = default;  // use createScene()
    ~Scene_MainMenu() override;

    // LayerAll hooks.
    void getDefaultVariable() override;
    void initAllObject() override;
    void customTransitionDidFinish() override;
    void releaseGame() override {}
    void BackButtonClick() override { backButtonClick(); }
    bool doTouchBegan(eng::Vec2 location) override;
    void update(float seconds) override;
    void update_OfferWall_Reward(AD_TYPE type, int amount) override;
    void update_AwardedVideo_Reward(AD_TYPE type, int amount) override;

    // Closes the open panel; the back key never leaves the menu. Always true.
    bool backButtonClick();
    void showHero(bool show);
    void updateHero();
    void showGun(bool show);
    // Rewrites both count labels from "Gun" in plain digits.
    void refreshUIAfterShowAd();

    static const char* const PRICES_TEXT;   // "0;5000;10000;20000;50000"
    static constexpr int HERO_COUNT = 5;     // candies 0 to 4
    static constexpr int GUN_ROW_COUNT = 6;  // offers of the gun panel

    // Read access for tests and tools.
    bool isHeroShown() const { return isShowHero; }
    bool isGunShown() const { return isShowGun; }
    int getTitleTapCount() const { return titleTapCount; }
    eng::Label* getTitleLabel() const { return titleLabel; }
    eng::Label* getMoreCandyLabel() const { return moreCandyLabel; }
    eng::Sprite* getHeroSprite() const { return heroSprite; }
    CustomButton* getPlayButton() const { return playButton; }
    eng::Label* getHeroCountLabel() const { return heroCountLabel; }
    eng::Label* getGunCountLabel() const { return gunCountLabel; }
    eng::Sprite* getHeroPanel() const { return heroPanel; }
    eng::Sprite* getGunPanel() const { return gunPanel; }
    const std::vector<int>& getHeroPrices() const { return heroPrices; }
    const eng::RefVector<eng::Node>& getHeroPanelNodes() const { return heroPanelNodes; }
    const eng::RefVector<eng::Node>& getHeroPriceIcons() const { return heroPriceIcons; }
    const eng::RefVector<eng::Node>& getHeroPriceLabels() const { return heroPriceLabels; }
    const eng::RefVector<eng::Node>& getHeroCandySprites() const { return heroCandySprites; }
    const eng::RefVector<eng::Node>& getHeroRows() const { return heroRows; }
    const eng::RefVector<eng::Node>& getGunPanelNodes() const { return gunPanelNodes; }
    const eng::RefVector<eng::Node>& getGunRows() const { return gunRows; }
    const eng::RefVector<eng::Label>& getGunStatusLabels() const { return gunStatusLabels; }

private:
    void buildMainScreen();
    void buildHeroPanel();
    void buildGunPanel();
    // Title, candy icon and count label of a panel's title bar, appended to nodes; returns the count.
    eng::Label* buildTitleBar(eng::Sprite* panel, eng::Sprite* inner, const std::string& text, float textScaleX,
                              eng::RefVector<eng::Node>& nodes);
    // Price of a candy in candies (INT_MAX, never affordable, for an index without a price).
    int priceOf(int candy) const;
    bool heroRowTap(eng::Vec2 location);
    bool gunRowTap(eng::Vec2 location);
    void showInformation();
    void startRun();

    int titleTapCount = 0;
    eng::Label* titleLabel = nullptr;
    eng::Label* moreCandyLabel = nullptr;
    eng::Sprite* heroSprite = nullptr;
    CustomButton* playButton = nullptr;
    std::vector<int> heroPrices;
    bool isShowHero = false;
    bool isShowGun = false;
    eng::Label* heroCountLabel = nullptr;
    eng::Label* gunCountLabel = nullptr;
    eng::Sprite* heroPanel = nullptr;
    eng::Sprite* gunPanel = nullptr;
    eng::RefVector<eng::Node> heroPanelNodes;
    eng::RefVector<eng::Node> heroPriceIcons;
    eng::RefVector<eng::Node> heroPriceLabels;
    eng::RefVector<eng::Node> heroCandySprites;
    eng::RefVector<eng::Node> heroRows;
    eng::RefVector<eng::Node> gunPanelNodes;
    eng::RefVector<eng::Node> gunRows;
    eng::RefVector<eng::Label> gunStatusLabels;
};
