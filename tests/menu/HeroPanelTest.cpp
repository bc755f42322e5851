// The hero panel as a player uses it: opening it, buying and choosing candies, taps that miss.
#include "MenuFixture.h"

namespace {

const eng::Color3B kOwned(228, 97, 97);
const eng::Color3B kLocked(82, 192, 172);

}  // namespace

TEST_F(MenuTest, MoreCandyOpensTheHeroPanelWithPicturesForOwnedCandiesAndPricesForTheRest) {
    freshInstall();
    eng::Settings::setBool("Hero_Unlock_03", true);
    enter();
    openHero();
    EXPECT_EQ(buttonSounds(), 1);
    for (eng::Node* node : menu->getHeroPanelNodes()) EXPECT_TRUE(node->isVisible());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const bool owned = i == 0 || i == 3;
        EXPECT_EQ(menu->getHeroCandySprites().at(i)->isVisible(), owned);
        EXPECT_EQ(menu->getHeroPriceLabels().at(i)->isVisible(), !owned);
        EXPECT_EQ(menu->getHeroPriceIcons().at(i)->isVisible(), !owned);
    }
    for (CustomButton* button : menu->getButtonManager()->getButtons()) EXPECT_FALSE(button->getEnableTouched());
    for (eng::Node* node : menu->getGunPanelNodes()) EXPECT_FALSE(node->isVisible());
}

TEST_F(MenuTest, BuyingACandyWithExactlyEnoughSpendsEverythingAndClosesThePanel) {
    freshInstall();
    eng::Settings::setInt("Gun", 5000);
    enter();
    openHero();
    world.clearEvents();
    tapNode(heroRow(1));

    EXPECT_EQ(eng::Settings::getInt("Gun"), 0);
    EXPECT_TRUE(eng::Settings::getBool("Hero_Unlock_01"));
    EXPECT_EQ(eng::Settings::getInt("Hero_Select"), 1);
    // The three writes, in this order, and nothing else stored.
    EXPECT_EQ(bodies("set"),
              (std::vector<std::string>{"set Gun 0", "set Hero_Unlock_01 true", "set Hero_Select 1"}));
    EXPECT_EQ(buttonSounds(), 1);
    EXPECT_TRUE(sameColour(heroRow(1)->getColor(), kOwned));
    EXPECT_TRUE(showsFrame(menu->getHeroSprite(), "candy_01.png"));
    EXPECT_EQ(menu->getHeroCountLabel()->getString(), "0");
    EXPECT_EQ(menu->getGunCountLabel()->getString(), "0");
    EXPECT_FALSE(menu->isHeroShown());
    EXPECT_FALSE(menu->isGunShown());
    for (eng::Node* node : menu->getHeroPanelNodes()) EXPECT_FALSE(node->isVisible());
    for (CustomButton* button : menu->getButtonManager()->getButtons()) EXPECT_TRUE(button->getEnableTouched());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(count(" java "), 0) << "a purchase needs no network";

    // Reopened, the bought candy shows its picture instead of the price tag.
    openHero();
    EXPECT_TRUE(menu->getHeroCandySprites().at(1)->isVisible());
    EXPECT_FALSE(menu->getHeroPriceLabels().at(1)->isVisible());
    EXPECT_FALSE(menu->getHeroPriceIcons().at(1)->isVisible());
}

TEST_F(MenuTest, OneCandyShortChangesNothingStored) {
    struct Case {
        bool ads;
        bool gunPanelAfter;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ads ? "ads on" : "ads off");
        g_is_ad_enable = c.ads;
        freshInstall();
        eng::Settings::setInt("Gun", 4999);
        enter();
        openHero();
        world.clearEvents();
        tapNode(heroRow(1));
        EXPECT_TRUE(bodies("set").empty());
        EXPECT_EQ(buttonSounds(), 1);
        EXPECT_EQ(eng::Settings::getInt("Gun"), 4999);
        EXPECT_FALSE(eng::Settings::getBool("Hero_Unlock_01"));
        EXPECT_TRUE(sameColour(heroRow(1)->getColor(), kLocked));
        EXPECT_TRUE(showsFrame(menu->getHeroSprite(), "candy_00.png"));
        EXPECT_TRUE(messages.empty());
        // With ads on the free-candy offers take over; without, the panel just stays.
        EXPECT_EQ(menu->isHeroShown(), !c.gunPanelAfter);
        EXPECT_EQ(menu->isGunShown(), c.gunPanelAfter);
        EXPECT_EQ(menu->getHeroPanel()->isVisible(), !c.gunPanelAfter);
        EXPECT_EQ(menu->getGunPanel()->isVisible(), c.gunPanelAfter);
        for (CustomButton* button : menu->getButtonManager()->getButtons()) EXPECT_FALSE(button->getEnableTouched());
    }
}

TEST_F(MenuTest, AnOwnedCandyIsChosenAtNoCostEvenWhenAlreadyChosen) {
    freshInstall();
    eng::Settings::setBool("Hero_Unlock_02", true);
    eng::Settings::setInt("Gun", 123);
    enter();
    for (int candy : {2, 2, 0}) {
        SCOPED_TRACE(candy);
        openHero();
        world.clearEvents();
        tapNode(heroRow(candy));
        EXPECT_EQ(bodies("set"), std::vector<std::string>{"set Hero_Select " + std::to_string(candy)});
        EXPECT_EQ(buttonSounds(), 1);
        EXPECT_EQ(eng::Settings::getInt("Gun"), 123);
        EXPECT_FALSE(menu->isHeroShown());
        EXPECT_TRUE(showsFrame(menu->getHeroSprite(), candy == 2 ? "candy_02.png" : "candy_00.png"));
    }
}

TEST_F(MenuTest, CandyZeroNeverUnlockedIsBoughtForNothing) {
    // No intro has run: not even candy 0 is owned.
    eng::Settings::setInt("Gun", 7);
    eng::Settings::setInt("Hero_Select", 0);
    enter();
    EXPECT_TRUE(sameColour(heroRow(0)->getColor(), kLocked));
    openHero();
    EXPECT_TRUE(menu->getHeroPriceLabels().at(0)->isVisible());
    world.clearEvents();
    tapNode(heroRow(0));
    EXPECT_EQ(bodies("set"),
              (std::vector<std::string>{"set Gun 7", "set Hero_Unlock_00 true", "set Hero_Select 0"}));
    EXPECT_TRUE(sameColour(heroRow(0)->getColor(), kOwned));
    EXPECT_EQ(menu->getHeroCountLabel()->getString(), "7");
    EXPECT_FALSE(menu->isHeroShown());
}

TEST_F(MenuTest, TheLastCandyIsSoldWithoutTheFreeCandyRow) {
    g_is_ad_enable = false;
    freshInstall();
    eng::Settings::setInt("Gun", 60000);
    enter();
    ASSERT_EQ(menu->getHeroRows().size(), 5u);
    openHero();
    tapNode(heroRow(4));
    EXPECT_EQ(eng::Settings::getInt("Gun"), 10000);
    EXPECT_TRUE(eng::Settings::getBool("Hero_Unlock_04"));
    EXPECT_EQ(eng::Settings::getInt("Hero_Select"), 4);
    EXPECT_EQ(menu->getHeroCountLabel()->getString(), "10000");
    EXPECT_TRUE(showsFrame(menu->getHeroSprite(), "candy_04.png"));
}

TEST_F(MenuTest, FreeCandyRowHandsOverToTheGunPanelOnlyWhileAdsAreOn) {
    freshInstall();
    enter();
    openHero();
    g_is_ad_enable = false;  // switched off by the remote list after the build
    world.clearEvents();
    tapNode(heroRow(5));
    EXPECT_EQ(buttonSounds(), 1);
    EXPECT_TRUE(menu->isHeroShown());
    EXPECT_FALSE(menu->isGunShown());
    for (eng::Node* node : menu->getGunPanelNodes()) EXPECT_FALSE(node->isVisible());

    g_is_ad_enable = true;
    tapNode(heroRow(5));
    EXPECT_FALSE(menu->isHeroShown());
    EXPECT_TRUE(menu->isGunShown());
    for (eng::Node* node : menu->getHeroPanelNodes()) EXPECT_FALSE(node->isVisible());
    for (eng::Node* node : menu->getGunPanelNodes()) EXPECT_TRUE(node->isVisible());
}

TEST_F(MenuTest, TapsThatMissTheRows) {
    freshInstall();
    eng::Settings::setInt("Gun", 999999);
    enter();
    const eng::Rect panel = menu->getHeroPanel()->getBoundingBox();
    const eng::Rect row0 = heroRow(0)->getBoundingBox();
    const eng::Rect row1 = heroRow(1)->getBoundingBox();
    struct Case {
        const char* where;
        eng::Vec2 at;
        bool staysOpen;
    } cases[] = {
        {"between rows 0 and 1", eng::Vec2(320, (row0.getMinY() + row1.getMaxY()) / 2), true},
        {"title bar", eng::Vec2(320, panel.getMaxY() - 10), true},
        {"left of the rows", eng::Vec2(row0.getMinX() - 10, row0.getMidY()), true},
        {"dimmed area above", eng::Vec2(320, panel.getMaxY() + 40), false},
        {"dimmed area below", eng::Vec2(320, panel.getMinY() - 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        openHero();
        world.clearEvents();
        tap(c.at);
        EXPECT_EQ(menu->isHeroShown(), c.staysOpen);
        EXPECT_EQ(buttonSounds(), 0);
        EXPECT_TRUE(bodies("set").empty());
        EXPECT_FALSE(menu->isGunShown());
        EXPECT_EQ(count("scene "), 0);
        if (menu->isHeroShown()) back();
    }
}

TEST_F(MenuTest, ThePlayButtonDoesNothingWhileAPanelIsOpen) {
    freshInstall();
    enter();
    openHero();
    // A point of the play button that lies in the gap between rows 2 and 3 of the panel.
    const eng::Vec2 gap(320, (heroRow(2)->getBoundingBox().getMinY() + heroRow(3)->getBoundingBox().getMaxY()) / 2);
    ASSERT_TRUE(menu->getPlayButton()->getBoundingBox().containsPoint(gap));
    tap(gap);
    EXPECT_TRUE(menu->isHeroShown());
    world.seconds(1.0);
    EXPECT_EQ(count("scene Scene_MainGame"), 0);
    EXPECT_EQ(world.director()->getRunningScene(), menu->getParent());
}
