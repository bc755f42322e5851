// The menu as built: main screen, hero panel and gun panel (places, sizes, colours, anchors,
// z-orders, list membership, visibility) and what the stored settings change in it.
#include <cmath>

#include "MenuFixture.h"
#include "engine/assets/Texture.h"

namespace {

const eng::Color3B kOwned(228, 97, 97);
const eng::Color3B kLocked(82, 192, 172);
const eng::Color3B kOuter(212, 247, 221);
const eng::Color3B kInner(255, 236, 184);
const eng::Color3B kGunRowColour(251, 195, 51);
const eng::Color3B kTitleColour(65, 73, 72);

// Canvas of the test view: 640 x 1136, so the panels stand at ((640 - 600) / 2, (1136 - 875) / 2).
constexpr float W = 640, H = 1136;
const eng::Vec2 kPanelAt(20, 130.5f);

void expectAt(const eng::Node* node, eng::Vec2 position, eng::Vec2 anchor, int z, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->getPositionX(), position.x, 1e-3);
    EXPECT_NEAR(node->getPositionY(), position.y, 1e-3);
    EXPECT_FLOAT_EQ(node->getAnchorPoint().x, anchor.x);
    EXPECT_FLOAT_EQ(node->getAnchorPoint().y, anchor.y);
    EXPECT_EQ(node->getLocalZOrder(), z);
}

// A rectangle of the factory: the one white pixel scaled to its size in points.
void expectRect(const eng::Node* node, eng::Size size, eng::Color3B colour, eng::Vec2 position, const char* what) {
    SCOPED_TRACE(what);
    expectAt(node, position, eng::Vec2(0, 0), 1000, what);
    EXPECT_FLOAT_EQ(node->getBoundingBox().size.width, size.width);
    EXPECT_FLOAT_EQ(node->getBoundingBox().size.height, size.height);
    EXPECT_TRUE(MenuTest::sameColour(node->getColor(), colour));
}

bool usesImage(const eng::Sprite* sprite, const char* file) {
    return sprite->getTexture() && sprite->getTexture() == eng::TextureCache::getInstance()->addImage(file);
}

bool holds(const eng::RefVector<eng::Node>& list, const eng::Node* node) {
    for (eng::Node* n : list) {
        if (n == node) return true;
    }
    return false;
}

float wrapped(float degrees) { return std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f); }

}  // namespace

TEST_F(MenuTest, FreshInstallShowsCandyZeroOwnedAndNoCandies) {
    freshInstall();
    enter();
    ASSERT_EQ(menu->getHeroRows().size(), 6u);
    EXPECT_TRUE(sameColour(heroRow(0)->getColor(), kOwned));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(sameColour(heroRow(i)->getColor(), kLocked)) << "row " << i;
    EXPECT_TRUE(sameColour(heroRow(5)->getColor(), kOwned));
    EXPECT_EQ(menu->getHeroCountLabel()->getString(), "0");
    EXPECT_EQ(menu->getGunCountLabel()->getString(), "0");
    EXPECT_TRUE(showsFrame(menu->getHeroSprite(), "candy_00.png"));
    ASSERT_EQ(menu->getHeroPriceLabels().size(), 5u);
    const char* prices[5] = {"0", "5,000", "10,000", "20,000", "50,000"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(text(menu->getHeroPriceLabels().at(i)), prices[i]);
    EXPECT_EQ(menu->getHeroPrices(), (std::vector<int>{0, 5000, 10000, 20000, 50000}));
    EXPECT_EQ(menu->getTitleTapCount(), 1);
    EXPECT_FALSE(menu->isHeroShown());
    EXPECT_FALSE(menu->isGunShown());
}

TEST_F(MenuTest, EveryOverlayNodeIsHiddenAfterTheBuild) {
    freshInstall();
    enter();
    const eng::RefVector<eng::Node>* lists[] = {&menu->getHeroPanelNodes(), &menu->getHeroCandySprites(),
                                                &menu->getHeroPriceLabels(), &menu->getHeroPriceIcons(),
                                                &menu->getGunPanelNodes()};
    for (const auto* list : lists) {
        EXPECT_FALSE(list->empty());
        for (eng::Node* node : *list) EXPECT_FALSE(node->isVisible());
    }
    // The per-row pieces are shown row by row, never with the panel as a whole.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(holds(menu->getHeroPanelNodes(), menu->getHeroCandySprites().at(i)));
        EXPECT_FALSE(holds(menu->getHeroPanelNodes(), menu->getHeroPriceLabels().at(i)));
        EXPECT_FALSE(holds(menu->getHeroPanelNodes(), menu->getHeroPriceIcons().at(i)));
    }
    EXPECT_TRUE(menu->getTitleLabel()->isVisible());
    EXPECT_TRUE(menu->getPlayButton()->isVisible());
}

TEST_F(MenuTest, TheFreeCandyRowExistsOnlyWhenAdsAreOnAtBuild) {
    for (bool ads : {false, true}) {
        SCOPED_TRACE(ads ? "ads on" : "ads off");
        g_is_ad_enable = ads;
        eng::Scene* scene = Scene_MainMenu::createScene();
        scene->retain();
        Scene_MainMenu* layer = Scene_MainMenu::instance;
        EXPECT_EQ(layer->getHeroRows().size(), ads ? 6u : 5u);
        int freeCandyLabels = 0;
        for (eng::Node* node : layer->getHeroPanelNodes()) {
            if (auto* label = dynamic_cast<eng::Label*>(node); label && label->getString() == "FREE CANDY") {
                ++freeCandyLabels;
                expectAt(label, layer->getHeroRows().at(5)->getPosition() + eng::Vec2(275, 50), eng::Vec2(0.5f, 0.5f),
                         1000, "FREE CANDY");
                EXPECT_EQ(label->getDefinition().fontSize, 70);
            }
        }
        EXPECT_EQ(freeCandyLabels, ads ? 1 : 0);
        // The gun panel is built either way.
        EXPECT_EQ(layer->getGunRows().size(), 6u);
        scene->release();
    }
}

TEST_F(MenuTest, CountLabelsAreBuiltWithDigitGrouping) {
    eng::Settings::setInt("Gun", 1234567);
    enter();
    EXPECT_EQ(menu->getHeroCountLabel()->getString(), "1,234,567");
    EXPECT_EQ(menu->getGunCountLabel()->getString(), "1,234,567");
}

TEST_F(MenuTest, TheStoredChoiceCirclesThePlayButton) {
    struct Case {
        int stored;
        const char* shown;
    } cases[] = {{3, "candy_03.png"}, {4, "candy_04.png"}, {9, "candy_00.png"}, {-1, "candy_00.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        eng::Settings::setInt("Hero_Select", c.stored);
        eng::Scene* scene = Scene_MainMenu::createScene();
        scene->retain();
        EXPECT_TRUE(showsFrame(Scene_MainMenu::instance->getHeroSprite(), c.shown));
        scene->release();
    }
}

TEST_F(MenuTest, MainScreenLayout) {
    freshInstall();
    enter();
    const eng::Label* title = menu->getTitleLabel();
    expectAt(title, eng::Vec2(W / 2, 950), eng::Vec2(0.5f, 0.5f), 0, "title");
    EXPECT_EQ(title->getString(), " TAVRILO \n CANDY ");
    EXPECT_EQ(title->getDefinition().fontSize, 100);
    EXPECT_EQ(title->getDefinition().outlineWidth, 5);
    EXPECT_TRUE(title->getDefinition().outlineEnabled);
    EXPECT_EQ(title->getDefinition().fontFile, "Fonts/Kimberley.ttf");
    const eng::Label* more = menu->getMoreCandyLabel();
    expectAt(more, eng::Vec2(W / 2, 170), eng::Vec2(0.5f, 0.5f), 0, "more candy");
    EXPECT_EQ(more->getString(), " MORE CANDY ");
    EXPECT_EQ(more->getDefinition().fontSize, 60);
    EXPECT_EQ(more->getDefinition().outlineWidth, 3);

    CustomButton* play = menu->getPlayButton();
    expectAt(play, eng::Vec2(W / 2, 550), eng::Vec2(0.5f, 0.5f), 1, "play button");
    EXPECT_FALSE(play->getZoomAnimation());
    EXPECT_TRUE(showsFrame(play->getNormalSprite(), "btn_play.png"));

    // Backgrounds: the picture centred, the borders at the bottom corners, all behind at -1.
    struct Background {
        const char* file;
        eng::Vec2 position, anchor;
    } backgrounds[] = {{"Background/mainmenu.png", {W / 2, H / 2}, {0.5f, 0.5f}},
                       {"Background/leftborder.png", {0, 0}, {0, 0}},
                       {"Background/rightborder.png", {W, 0}, {1, 0}}};
    for (const Background& b : backgrounds) {
        const eng::Sprite* found = nullptr;
        for (eng::Node* child : menu->getChildren()) {
            if (auto* s = dynamic_cast<eng::Sprite*>(child); s && usesImage(s, b.file)) found = s;
        }
        expectAt(found, b.position, b.anchor, -1, b.file);
    }

    // The carrier: an invisible play-button picture at the button's centre with the candy 37
    // points above its top edge; the candy itself is drawn at full opacity.
    eng::Sprite* hero = menu->getHeroSprite();
    auto* carrier = dynamic_cast<eng::Sprite*>(hero->getParent());
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->getParent(), menu);
    expectAt(carrier, play->getPosition(), eng::Vec2(0.5f, 0.5f), 0, "carrier");
    EXPECT_TRUE(showsFrame(carrier, "btn_play.png"));
    EXPECT_EQ(carrier->getOpacity(), 0);
    EXPECT_EQ(hero->getDisplayedOpacity(), 255);
    const eng::Size c = carrier->getContentSize();
    expectAt(hero, eng::Vec2(c.width / 2, c.height + 37), eng::Vec2(0.5f, 0.5f), 0, "hero sprite");
}

TEST_F(MenuTest, TheCandyCirclesOnceEveryThreeSecondsTurningAboutItself) {
    freshInstall();
    enter();
    eng::Sprite* hero = menu->getHeroSprite();
    eng::Node* carrier = hero->getParent();
    const float carrierStart = carrier->getRotation(), heroStart = hero->getRotation();
    world.seconds(0.75);
    EXPECT_NEAR(wrapped(carrier->getRotation() - carrierStart), 90, 0.5);
    EXPECT_NEAR(wrapped(hero->getRotation() - heroStart), 90, 0.5);
    // Clockwise about the button's centre, at half the picture's height plus 37 points.
    const eng::Vec2 at = carrier->convertToWorldSpace(hero->getPosition());
    const eng::Vec2 centre = menu->getPlayButton()->getPosition();
    const float radius = carrier->getContentSize().height / 2 + 37;
    EXPECT_NEAR(std::hypot(at.x - centre.x, at.y - centre.y), radius, 0.5);
    world.seconds(2.25);
    EXPECT_NEAR(std::fmin(wrapped(carrier->getRotation() - carrierStart),
                          360 - wrapped(carrier->getRotation() - carrierStart)),
                0, 0.5);
}

TEST_F(MenuTest, HeroPanelLayout) {
    freshInstall();
    enter();
    const auto& nodes = menu->getHeroPanelNodes();
    expectRect(nodes.at(0), eng::Size(W, H), eng::Color3B(0, 0, 0), eng::Vec2(0, 0), "dimmer");
    EXPECT_EQ(nodes.at(0)->getOpacity(), 150);
    expectRect(menu->getHeroPanel(), eng::Size(600, 875), kOuter, kPanelAt, "panel");
    EXPECT_EQ(nodes.at(1), menu->getHeroPanel());
    expectRect(nodes.at(2), eng::Size(600, 775), kInner, kPanelAt, "inner frame");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const eng::Vec2 at = kPanelAt + eng::Vec2(25, 775 - 125.0f * (i + 1));
        expectRect(heroRow(i), eng::Size(550, 100), i == 0 || i == 5 ? kOwned : kLocked, at, "row");
        EXPECT_TRUE(holds(nodes, heroRow(i)));
        if (i == 5) break;
        const eng::Vec2 p = at + eng::Vec2(275, 50);
        expectAt(menu->getHeroCandySprites().at(i), p, eng::Vec2(0.5f, 0.5f), 1000, "candy picture");
        char frame[32];
        std::snprintf(frame, sizeof frame, "candy_%02d.png", i);
        EXPECT_TRUE(showsFrame(static_cast<eng::Sprite*>(menu->getHeroCandySprites().at(i)), frame));
        expectAt(menu->getHeroPriceLabels().at(i), p, eng::Vec2(1, 0.5f), 1000, "price label");
        EXPECT_EQ(static_cast<eng::Label*>(menu->getHeroPriceLabels().at(i))->getDefinition().fontSize, 40);
        expectAt(menu->getHeroPriceIcons().at(i), p + eng::Vec2(25, 0), eng::Vec2(0, 0.5f), 1000, "price icon");
        EXPECT_TRUE(showsFrame(static_cast<eng::Sprite*>(menu->getHeroPriceIcons().at(i)), "candy.png"));
    }

    // Title bar: "CANDY" in the middle of the 100-point strip, the icon mirrored at the right,
    // the count 20 points left of the icon.
    const float barY = kPanelAt.y + 775 + 50;
    auto* title = dynamic_cast<eng::Label*>(nodes.at(nodes.size() - 3));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "CANDY");
    expectAt(title, eng::Vec2(kPanelAt.x + 20, barY), eng::Vec2(0, 0.5f), 1000, "title");
    EXPECT_TRUE(sameColour(title->getColor(), kTitleColour));
    EXPECT_EQ(title->getDefinition().fontSize, 70);
    auto* icon = dynamic_cast<eng::Sprite*>(nodes.at(nodes.size() - 2));
    ASSERT_NE(icon, nullptr);
    expectAt(icon, eng::Vec2(W - (kPanelAt.x + 20), barY), eng::Vec2(1, 0.5f), 1000, "title icon");
    EXPECT_FLOAT_EQ(icon->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(icon->getScaleY(), 0.8f);
    EXPECT_TRUE(showsFrame(icon, "candy.png"));
    eng::Label* count = menu->getHeroCountLabel();
    EXPECT_EQ(nodes.at(nodes.size() - 1), count);
    expectAt(count, eng::Vec2(icon->getPositionX() - icon->getBoundingBox().size.width - 20, barY),
             eng::Vec2(1, 0.5f), 1000, "count");
    EXPECT_TRUE(sameColour(count->getColor(), kTitleColour));
    EXPECT_EQ(count->getDefinition().fontSize, 60);
    EXPECT_FLOAT_EQ(count->getScaleX(), 1.0f);
}

TEST_F(MenuTest, GunPanelLayout) {
    freshInstall();
    enter();
    const auto& nodes = menu->getGunPanelNodes();
    expectRect(nodes.at(0), eng::Size(W, H), eng::Color3B(0, 0, 0), eng::Vec2(0, 0), "dimmer");
    EXPECT_EQ(nodes.at(0)->getOpacity(), 150);
    expectRect(menu->getGunPanel(), eng::Size(600, 875), kOuter, kPanelAt, "panel");
    expectRect(nodes.at(2), eng::Size(600, 775), kInner, kPanelAt, "inner frame");

    struct Row {
        const char* logo;
        float scale, shift;
        const char* status;
    } rows[6] = {{"Texture/logo_nativeX.png", 0.85f, 30, "Offer is loading..."},
                 {"Texture/logo_nativeX.png", 0.85f, 30, "Video is loading..."},
                 {"Texture/logo_fyber.png", 0.5f, 80, "Offer is loading..."},
                 {"Texture/logo_fyber.png", 0.5f, 80, "Video is loading..."},
                 {"Texture/logo_trialpay.png", 0.85f, 80, "Offer is loading..."},
                 {"Texture/download.png", 0.85f, 80, "Play More Game"}};
    ASSERT_EQ(menu->getGunRows().size(), 6u);
    ASSERT_EQ(menu->getGunStatusLabels().size(), 6u);
    for (int j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        const eng::Vec2 at = kPanelAt + eng::Vec2(25, 775 - 125.0f * (j + 1));
        expectRect(gunRow(j), eng::Size(550, 100), kGunRowColour, at, "row");
        EXPECT_EQ(nodes.at(3 + 3 * j), gunRow(j));
        auto* logo = dynamic_cast<eng::Sprite*>(nodes.at(4 + 3 * j));
        ASSERT_NE(logo, nullptr);
        expectAt(logo, at + eng::Vec2(15 + rows[j].shift, 50), eng::Vec2(0, 0.5f), 1000, "logo");
        EXPECT_TRUE(usesImage(logo, rows[j].logo));
        const eng::Texture* image = eng::TextureCache::getInstance()->addImage(rows[j].logo);
        EXPECT_FLOAT_EQ(logo->getContentSize().width, float(image->getPixelsWide()));
        EXPECT_FLOAT_EQ(logo->getContentSize().height, float(image->getPixelsHigh()));
        EXPECT_FLOAT_EQ(logo->getScaleX(), rows[j].scale);
        EXPECT_FLOAT_EQ(logo->getScaleY(), rows[j].scale);
        eng::Label* status = menu->getGunStatusLabels().at(j);
        EXPECT_EQ(nodes.at(5 + 3 * j), status);
        expectAt(status, at + eng::Vec2(535, 5), eng::Vec2(1, 0), 1000, "status");
        EXPECT_EQ(status->getString(), rows[j].status);
        EXPECT_EQ(status->getDefinition().fontSize, 30);
    }

    const float barY = kPanelAt.y + 775 + 50;
    auto* title = dynamic_cast<eng::Label*>(nodes.at(nodes.size() - 3));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "FREE CANDY");
    expectAt(title, eng::Vec2(kPanelAt.x + 20, barY), eng::Vec2(0, 0.5f), 1000, "title");
    EXPECT_FLOAT_EQ(title->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(title->getScaleY(), 1.0f);
    EXPECT_TRUE(sameColour(title->getColor(), kTitleColour));
    auto* icon = dynamic_cast<eng::Sprite*>(nodes.at(nodes.size() - 2));
    ASSERT_NE(icon, nullptr);
    expectAt(icon, eng::Vec2(W - (kPanelAt.x + 20), barY), eng::Vec2(1, 0.5f), 1000, "title icon");
    EXPECT_FLOAT_EQ(icon->getScaleX(), 0.8f);
    eng::Label* count = menu->getGunCountLabel();
    EXPECT_EQ(nodes.at(nodes.size() - 1), count);
    expectAt(count, eng::Vec2(icon->getPositionX() - icon->getBoundingBox().size.width - 20, barY),
             eng::Vec2(1, 0.5f), 1000, "count");
    EXPECT_FLOAT_EQ(count->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(count->getScaleY(), 1.0f);
    EXPECT_TRUE(sameColour(count->getColor(), kTitleColour));
}

// The logos are our own pictures placed by the layout's fixed scales and offsets, so a picture
// drawn too wide runs into its row's status text. Both texts of each row are checked: the
// loading ones as built and the ready ones ("Offer Wall is ready" is the widest).
TEST_F(MenuTest, NoGunRowLogoTouchesItsStatusText) {
    freshInstall();
    enter();
    const auto& nodes = menu->getGunPanelNodes();
    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "ready" : "loading");
        Flags{true, ready, ready, ready, ready, ready}.write();
        world.frame();
        for (int j = 0; j < 6; ++j) {
            SCOPED_TRACE(j);
            const eng::Rect logo = nodes.at(4 + 3 * j)->getBoundingBox();
            const eng::Label* status = menu->getGunStatusLabels().at(j);
            const eng::Rect text = status->getBoundingBox();
            ASSERT_GT(text.size.width, 0.0f) << status->getString();
            EXPECT_FALSE(logo.intersectsRect(text))
                << "logo x " << logo.getMinX() << ".." << logo.getMaxX() << ", y " << logo.getMinY() << ".."
                << logo.getMaxY() << "; \"" << status->getString() << "\" x " << text.getMinX() << ".."
                << text.getMaxX() << ", y " << text.getMinY() << ".." << text.getMaxY();
        }
    }
}

TEST_F(MenuTest, TwoScenesBuildTwoLayersAndTheHandleFollowsTheNewest) {
    eng::Scene* first = Scene_MainMenu::createScene();
    first->retain();
    Scene_MainMenu* firstLayer = Scene_MainMenu::instance;
    eng::Scene* second = Scene_MainMenu::createScene();
    second->retain();
    Scene_MainMenu* secondLayer = Scene_MainMenu::instance;
    ASSERT_NE(firstLayer, nullptr);
    ASSERT_NE(secondLayer, nullptr);
    EXPECT_NE(firstLayer, secondLayer);
    EXPECT_EQ(first->getChildByTag(LayerAll::LAYER_TAG), firstLayer);
    EXPECT_EQ(second->getChildByTag(LayerAll::LAYER_TAG), secondLayer);
    EXPECT_EQ(firstLayer->getLocalZOrder(), 0);
    // The handle never outlives its layer.
    world.frame();  // the scenes' own deferred releases
    second->release();
    EXPECT_EQ(Scene_MainMenu::instance, nullptr);
    first->release();
}
