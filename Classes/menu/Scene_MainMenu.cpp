/*
 * Builds and runs the main menu: a play button that starts a run, a panel where candies are bought
 * or chosen, and a panel whose rows open ads or a link. Both panels are built hidden; showHero and
 * showGun switch them and set the flags by which doTouchBegan, backButtonClick and startRun decide
 * what to do. The balance "Gun", the unlocks and the choice live in the settings, so after a
 * purchase or a reward refreshUIAfterShowAd copies the balance into the labels. getDefaultVariable
 * has to run before initAllObject, since the price tags are made from the parsed prices.
 */
#include "menu/Scene_MainMenu.h"

#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "bridge/AdDispatch.h"
#include "bridge/AdFlags.h"
#include "bridge/Sharing.h"
#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "game/GunPurse.h"
#include "game/Scene_MainGame.h"
#include "sound/SE_Manager.h"
#include "ui/CustomButton.h"
#include "ui/NodeFactory.h"
#include "ui/TextHelpers.h"

Scene_MainMenu* Scene_MainMenu::instance = nullptr;
// Entry i is the price of candy i, so candy 2 costs 10000. getDefaultVariable splits the text at
// the semicolons; a new candy needs its own entry, or priceOf finds none for it.
const char* const Scene_MainMenu::PRICES_TEXT = "0;5000;10000;20000;50000";

namespace {

const char* const kTag = "menu";
const eng::Color3B kOwnedRow(228, 97, 97);
const eng::Color3B kLockedRow(82, 192, 172);
const eng::Color3B kPanelOuter(212, 247, 221);
const eng::Color3B kPanelInner(255, 236, 184);
const eng::Color3B kGunRow(251, 195, 51);
const eng::Color3B kTitleText(65, 73, 72);
const eng::Vec2 kCentreAnchor(0.5f, 0.5f);
constexpr int kPanelZ = 1000;

// Settings key that records candy i as owned, for example "Hero_Unlock_03" for 3. Build, panel and
// purchase all go through it; another format would make saved purchases look locked.
std::string heroKey(int i) {
    char key[32];
    std::snprintf(key, sizeof key, "Hero_Unlock_%02d", i);
    return key;
}

std::string heroFrame(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "candy_%02d.png", i);
    return name;
}

// Adds half the size to the position, which gives the centre only for a node anchored at its lower
// left corner, as the panel rows are. A 550 x 100 row at (85, 852) yields (360, 902).
eng::Vec2 centreOf(const eng::Node* node) {
    const eng::Rect box = node->getBoundingBox();
    return eng::Vec2(node->getPositionX() + box.size.width / 2, node->getPositionY() + box.size.height / 2);
}

// What differs between the rows of the ad panel. logoShift is added to the logo's common inset of
// 15 points, so 30 puts its left edge 45 points into the row.
struct GunRowContent {
    const char* logo;
    float logoScale;
    float logoShift;
    const char* statusText;
};
// The order is shared with two other places: the switch in gunRowTap and the flags in update both
// go by row index. Moving a row here means moving it there as well.
const GunRowContent kGunRows[Scene_MainMenu::GUN_ROW_COUNT] = {
    {"Texture/logo_nativeX.png", 0.85f, 30, "Offer is loading..."},
    {"Texture/logo_nativeX.png", 0.85f, 30, "Video is loading..."},
    {"Texture/logo_fyber.png", 0.5f, 80, "Offer is loading..."},
    {"Texture/logo_fyber.png", 0.5f, 80, "Video is loading..."},
    {"Texture/logo_trialpay.png", 0.85f, 80, "Offer is loading..."},
    {"Texture/download.png", 0.85f, 80, "Play More Game"},
};

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

Scene_MainMenu* Scene_MainMenu::getInstance() {
    if (!instance) instance = new (std::nothrow) Scene_MainMenu();
    return instance;
}

// Deletes the layer itself when init fails, since autorelease has not been called by then, and
// clears the handle so that the next getInstance allocates again.
Scene_MainMenu* Scene_MainMenu::createWithInstance() {
    Scene_MainMenu* layer = getInstance();
    if (!layer) return nullptr;
    if (layer->init()) {
        layer->autorelease();  // the scene that receives the layer keeps it alive
        return layer;
    }
    delete layer;
    instance = nullptr;
    return nullptr;
}

eng::Scene* Scene_MainMenu::createScene() {
    eng::Scene* scene = eng::Scene::create();
    // Forgets a previous menu layer that may still exist; otherwise getInstance would return that
    // one and it would be built a second time. When the build fails, the scene is returned without
    // a layer.
    instance = nullptr;
    if (Scene_MainMenu* layer = createWithInstance()) scene->addChild(layer, 0);
    return scene;
}

// The comparison matters because createScene may already have put a newer layer in instance;
// clearing without it would drop the handle of the menu in use.
Scene_MainMenu::~Scene_MainMenu() {
    // Nothing may reach a destroyed layer through the handle.
    if (instance == this) instance = nullptr;
}

void Scene_MainMenu::getDefaultVariable() {
    // Starting at 1, the count reaches 20 on the nineteenth title tap.
    titleTapCount = 1;
    isShowGun = false;
    isShowHero = false;
    heroPrices = parseStringToIntArrayWithSplash(PRICES_TEXT, ";");
}

// ---- build ------------------------------------------------------------------------------------

void Scene_MainMenu::initAllObject() {
    buildMainScreen();
    buildHeroPanel();
    buildGunPanel();
    // Last, because it needs the heroSprite made by buildMainScreen; it replaces the first candy's
    // picture with the saved choice.
    updateHero();
}

void Scene_MainMenu::buildMainScreen() {
    const eng::Size window = eng::Director::getInstance()->getVisibleSize();
    const float W = window.width, H = window.height;

    addASprite(this, "Background/mainmenu.png", eng::Vec2(W / 2, H / 2), -1, 0, kCentreAnchor, FIT_NONE);
    addASprite(this, "Background/leftborder.png", eng::Vec2(0, 0), -1, 0, eng::Vec2(0, 0), FIT_NONE);
    addASprite(this, "Background/rightborder.png", eng::Vec2(W, 0), -1, 0, eng::Vec2(1, 0), FIT_NONE);
    titleLabel = addALabelTTF_Stroke(this, FONT_MAIN, "TAVRILO \n CANDY", 100, 5, eng::Vec2(W / 2, 950), 0,
                                     kCentreAnchor, eng::Color3B::BLACK, eng::Color3B::WHITE, 1, 1.0f);
    moreCandyLabel = addALabelTTF_Stroke(this, FONT_MAIN, "MORE CANDY", 60, 3, eng::Vec2(W / 2, 170), 0,
                                         kCentreAnchor, eng::Color3B::BLACK, eng::Color3B::WHITE, 1, 1.0f);
    const eng::Vec2 playAt(W / 2, 550);
    playButton = addACustomButton(this, buttonManager, "btn_play.png", "", "", "", playAt, nullptr, nullptr,
                                  [this] { startRun(); }, 1, true);
    if (playButton) playButton->setZoomAnimation(false);

    // An invisible copy of the play button turning about the button's centre carries the chosen
    // candy 37 points above its top edge, so the candy circles the button every 3 seconds while
    // turning about itself at the same rate. The carrier's opacity does not cascade to the candy.
    eng::Sprite* carrier = addASprite(this, "btn_play.png", playButton ? playButton->getPosition() : playAt, 0, 0,
                                   kCentreAnchor, FIT_NONE);
    carrier->setOpacity(0);
    carrier->runAction(eng::RepeatForever::create(eng::RotateBy::create(3.0f, 360.0f)));
    const eng::Size carrierSize = carrier->getContentSize();
    // Child positions count from the carrier's lower left corner. With a carrier 200 points square
    // the candy sits at (100, 237), so it circles at 137 points from the centre.
    heroSprite = addASprite(carrier, heroFrame(0), eng::Vec2(carrierSize.width / 2, carrierSize.height + 37), 0, 0,
                         kCentreAnchor, FIT_NONE);
    // This turn adds to the carrier's, so on screen the candy spins twice per circle.
    heroSprite->runAction(eng::RepeatForever::create(eng::RotateBy::create(3.0f, 360.0f)));
}

void Scene_MainMenu::buildHeroPanel() {
    const eng::Size window = eng::Director::getInstance()->getVisibleSize();
    const float W = window.width, H = window.height;
    auto keep = [this](eng::Node* node) {
        if (node) heroPanelNodes.pushBack(node);
        return node;
    };

    eng::Sprite* dimmer = addARectFrame(this, window, eng::Color3B::BLACK, eng::Vec2(0, 0), kPanelZ, 0, eng::Vec2(0, 0));
    dimmer->setOpacity(150);
    keep(dimmer);
    heroPanel = addARectFrame(this, eng::Size(600, 875), kPanelOuter, eng::Vec2((W - 600) / 2, (H - 875) / 2), kPanelZ, 0,
                          eng::Vec2(0, 0));
    keep(heroPanel);
    eng::Sprite* inner =
        addARectFrame(this, eng::Size(600, 775), kPanelInner, heroPanel->getPosition(), kPanelZ, 0, eng::Vec2(0, 0));
    keep(inner);

    // The free-candy row exists only when ads are on at this moment; switching ads off later
    // leaves the row in place (its tap then only clicks).
    const int rowCount = g_is_ad_enable ? HERO_COUNT + 1 : HERO_COUNT;
    for (int i = 0; i < rowCount; ++i) {
        const bool candyRow = i < HERO_COUNT;
        const eng::Color3B colour = !candyRow || eng::Settings::getBool(heroKey(i)) ? kOwnedRow : kLockedRow;
        // Rows are 125 points apart and 100 high, a gap of 25. Row 0 starts at 650 and ends 25
        // below the inner frame's top; row 5 would start at 25, so six rows fill the frame
        // exactly.
        eng::Sprite* row = addARectFrame(this, eng::Size(550, 100), colour,
                                     inner->getPosition() + eng::Vec2(25, 775 - 125.0f * (i + 1)), kPanelZ, 0,
                                     eng::Vec2(0, 0));
        keep(row);
        // heroRowTap uses the index in this list as the candy index, so rows must be added in
        // candy order with the free-candy row last.
        heroRows.pushBack(row);
        if (!candyRow) {
            keep(addALabelTTF(this, FONT_MAIN, "FREE CANDY", 70, row->getPosition() + eng::Vec2(275, 50), kPanelZ,
                              kCentreAnchor, 1, 1.0f));
            continue;
        }
        // Picture (owned) or price tag (not owned); showHero picks per row, so these three stay
        // out of heroPanelNodes.
        const eng::Vec2 p = centreOf(row);
        eng::Sprite* candy = addASprite(this, heroFrame(i), p, kPanelZ, 0, kCentreAnchor, FIT_NONE);
        heroCandySprites.pushBack(candy);
        candy->setVisible(false);
        // Anchored at its right edge, the price ends at the row's centre and the icon starts 25
        // points further right, so longer prices grow to the left without touching the icon.
        eng::Label* priceLabel = addALabelTTF(this, FONT_MAIN, parseNumberToString(priceOf(i)), 40, p, kPanelZ,
                                              eng::Vec2(1, 0.5f), 1, 1.0f);
        heroPriceLabels.pushBack(priceLabel);
        priceLabel->setVisible(false);
        eng::Sprite* icon = addASprite(this, "candy.png", p + eng::Vec2(25, 0), kPanelZ, 0, eng::Vec2(0, 0.5f), FIT_NONE);
        heroPriceIcons.pushBack(icon);
        icon->setVisible(false);
    }

    // Has to come before the hiding loop, because it adds the title, icon and count to
    // heroPanelNodes.
    heroCountLabel = buildTitleBar(heroPanel, inner, "CANDY", 1.0f, heroPanelNodes);

    for (eng::Node* node : heroPanelNodes) node->setVisible(false);
}

// Used by both panels. It adds its three nodes to the caller's list, which then shows and hides
// them, and returns the count label for refreshUIAfterShowAd to update.
eng::Label* Scene_MainMenu::buildTitleBar(eng::Sprite* panel, eng::Sprite* inner, const std::string& text,
                                          float textScaleX, eng::RefVector<eng::Node>& nodes) {
    const float W = eng::Director::getInstance()->getVisibleSize().width;
    // The title sits in the middle of the 100-point strip of the panel above the inner frame; the
    // candy icon mirrors its inset at the right edge and the count ends 20 points left of the icon.
    const eng::Rect outerBox = panel->getBoundingBox();
    const eng::Rect innerBox = inner->getBoundingBox();
    eng::Label* title = addALabelTTF(this, FONT_MAIN, text, 70,
                                     eng::Vec2(panel->getPositionX() + 20,
                                               innerBox.getMaxY() + (outerBox.size.height - innerBox.size.height) / 2),
                                     kPanelZ, eng::Vec2(0, 0.5f), 1, 1.0f);
    nodes.pushBack(title);
    title->setColor(kTitleText);
    if (textScaleX != 1.0f) title->setScaleX(textScaleX);
    eng::Sprite* icon =
        addASprite(this, "candy.png", eng::Vec2(W - title->getPositionX(), title->getPositionY()), kPanelZ, 0, eng::Vec2(1, 0.5f), FIT_NONE);
    nodes.pushBack(icon);
    // Scaled before the count is placed, because the count's position uses the icon's scaled
    // width: an icon 60 points wide measures 48 here, and the count ends 68 points left of the
    // icon's right edge.
    icon->setScale(0.8f);
    eng::Label* count = addALabelTTF(this, FONT_MAIN, parseNumberToString(eng::Settings::getInt("Gun")), 60,
                                     eng::Vec2(icon->getPositionX() - icon->getBoundingBox().size.width - 20,
                                               icon->getPositionY()),
                                     kPanelZ, eng::Vec2(1, 0.5f), 1, 1.0f);
    nodes.pushBack(count);
    count->setColor(title->getColor());
    if (textScaleX != 1.0f) count->setScaleX(textScaleX);
    return count;
}

void Scene_MainMenu::buildGunPanel() {
    const eng::Size window = eng::Director::getInstance()->getVisibleSize();
    const float W = window.width, H = window.height;

    eng::Sprite* dimmer = addARectFrame(this, window, eng::Color3B::BLACK, eng::Vec2(0, 0), kPanelZ, 0, eng::Vec2(0, 0));
    dimmer->setOpacity(150);
    gunPanelNodes.pushBack(dimmer);
    gunPanel = addARectFrame(this, eng::Size(600, 875), kPanelOuter, eng::Vec2((W - 600) / 2, (H - 875) / 2), kPanelZ, 0,
                         eng::Vec2(0, 0));
    gunPanelNodes.pushBack(gunPanel);
    eng::Sprite* inner =
        addARectFrame(this, eng::Size(600, 775), kPanelInner, gunPanel->getPosition(), kPanelZ, 0, eng::Vec2(0, 0));
    gunPanelNodes.pushBack(inner);

    for (int j = 0; j < GUN_ROW_COUNT; ++j) {
        const GunRowContent& content = kGunRows[j];
        eng::Sprite* row = addARectFrame(this, eng::Size(550, 100), kGunRow,
                                     inner->getPosition() + eng::Vec2(25, 775 - 125.0f * (j + 1)), kPanelZ, 0,
                                     eng::Vec2(0, 0));
        gunPanelNodes.pushBack(row);
        gunRows.pushBack(row);

        // Every logo starts as the SuperSonic picture and then takes its row's image (and that
        // image's size) and scale.
        eng::Sprite* logo =
            addASprite(this, "Texture/logo_supersonic.png", row->getPosition() + eng::Vec2(15, 50), kPanelZ, 0, eng::Vec2(0, 0.5f), FIT_NONE);
        gunPanelNodes.pushBack(logo);
        logo->setScale(0.85f);
        logo->setPositionX(logo->getPositionX() + content.logoShift);
        if (eng::Texture* texture = eng::TextureCache::getInstance()->addImage(content.logo)) {
            logo->setTexture(texture);
        } else {
            ENG_LOGW(kTag, "gun row %d: logo \"%s\" is missing", j, content.logo);
        }
        logo->setScale(content.logoScale);

        eng::Label* status = addALabelTTF(this, FONT_MAIN, "", 30, row->getPosition() + eng::Vec2(535, 5), kPanelZ,
                                          eng::Vec2(1, 0), 1, 1.0f);
        gunPanelNodes.pushBack(status);
        gunStatusLabels.pushBack(status);
        status->setString(content.statusText);
    }

    gunCountLabel = buildTitleBar(gunPanel, inner, "FREE CANDY", 0.8f, gunPanelNodes);

    for (eng::Node* node : gunPanelNodes) node->setVisible(false);
}

// ---- running ----------------------------------------------------------------------------------

void Scene_MainMenu::customTransitionDidFinish() {
    SE_Manager::play_BG_MainGame();
    perform_Show_Banner(AD_STARTAPP, BANNER_BOTTOM);
}

void Scene_MainMenu::startRun() {
    // A button's release re-enables every button of the manager before its callback runs, so a
    // play button held while another finger opened a panel lands here with the panel open (or
    // after the scene began to leave). The run starts only from the bare, running main screen.
    if (isShowHero || isShowGun || !isRunning()) {
        // The manager has just re-enabled its buttons, so they are switched off again for as long
        // as the panel is open.
        if (buttonManager && (isShowHero || isShowGun)) buttonManager->setEnabled(false);
        return;
    }
    SE_Manager::playSoundButton();
    SE_Manager::stopBackgroundMusic();
    replaceScene_Fade(Scene_MainGame::createScene(), eng::Color3B(255, 255, 255), 0.5f);
}

// Tests the title, then the MORE CANDY label, then the open panel. False is returned when the
// touch opened something or hit a panel row; every other touch gives true, including one that
// closes a panel.
bool Scene_MainMenu::doTouchBegan(eng::Vec2 location) {
    if (!isShowHero && titleLabel && titleLabel->getBoundingBox().containsPoint(location)) {
        titleTapCount += 1;
        if (titleTapCount % 20 == 0) {
            titleTapCount = 1;
            showInformation();
            return false;
        }
    }
    if (!isShowHero && !isShowGun && moreCandyLabel && moreCandyLabel->getBoundingBox().containsPoint(location)) {
        SE_Manager::playSoundButton();
        showHero(true);
        return false;
    }
    if (isShowHero) return heroRowTap(location);
    if (isShowGun) return gunRowTap(location);
    return true;
}

void Scene_MainMenu::showInformation() {
    const std::string text = "NativeX: " + eng::Settings::getString("Ad_Native_X") +
                             "\nTrialPay: " + eng::Settings::getString("Ad_TrialPay") +
                             "\nStartApp: " + eng::Settings::getString("Ad_StartApp") +
                             "\nFyber: " + eng::Settings::getString("Ad_Fyber") +
                             "\nFyberST: " + eng::Settings::getString("Ad_Fyber_ST") +
                             "\nURL: " + eng::Settings::getString("Ad_Url");
    eng::Device::showMessageBox(text, "Information");
}

// Ownership is read from the settings at each opening, so a candy bought since the last one shows
// its picture instead of its price. The manager's buttons are off while the panel is open.
void Scene_MainMenu::showHero(bool show) {
    isShowHero = show;
    if (buttonManager) buttonManager->setEnabled(!show);
    for (eng::Node* node : heroPanelNodes) node->setVisible(show);
    for (int i = 0; i < HERO_COUNT; ++i) {
        const bool owned = show && eng::Settings::getBool(heroKey(i));
        if (static_cast<std::size_t>(i) < heroCandySprites.size()) heroCandySprites[i]->setVisible(show && owned);
        // On closing, owned is false as well, so !owned alone would show every price tag; the test
        // of show prevents that.
        if (static_cast<std::size_t>(i) < heroPriceLabels.size()) heroPriceLabels[i]->setVisible(show && !owned);
        if (static_cast<std::size_t>(i) < heroPriceIcons.size()) heroPriceIcons[i]->setVisible(show && !owned);
    }
}

void Scene_MainMenu::updateHero() {
    const int selected = eng::Settings::getInt("Hero_Select");
    if (selected < 0 || selected >= HERO_COUNT) {
        // A value no build of the game writes; the candy on screen stays as it is.
        ENG_LOGW(kTag, "Hero_Select %d is not a candy index (0 to %d)", selected, HERO_COUNT - 1);
        return;
    }
    if (heroSprite) heroSprite->setSpriteFrame(heroFrame(selected));
}

// Both the price tag and the purchase test take the price from here, so what is shown is what is
// charged.
int Scene_MainMenu::priceOf(int candy) const {
    if (candy >= 0 && static_cast<std::size_t>(candy) < heroPrices.size()) return heroPrices[candy];
    // The price text is a constant with an entry per candy; a short list would be a build fault.
    ENG_LOGW(kTag, "no price for candy %d; it is not sold", candy);
    // The largest int rather than 0, which would make a candy without a price free.
    return INT_MAX;
}

bool Scene_MainMenu::heroRowTap(eng::Vec2 location) {
    int hit = -1;
    for (std::size_t i = 0; i < heroRows.size(); ++i) {
        eng::Node* row = heroRows[i];
        if (row->isVisible() && row->getBoundingBox().containsPoint(location)) {
            hit = static_cast<int>(i);
            break;
        }
    }
    if (hit < 0) {
        if (heroPanel && !heroPanel->getBoundingBox().containsPoint(location)) showHero(false);
        return true;
    }
    titleTapCount = 1;
    SE_Manager::playSoundButton();
    if (hit < HERO_COUNT) {
        if (!eng::Settings::getBool(heroKey(hit))) {
            const int price = priceOf(hit);
            const int gun = eng::Settings::getInt("Gun");
            // An exact balance is enough: 5000 buys a candy of 5000 and leaves 0.
            if (gun >= price) {
                {
                    // The three writes are stored together: a kill between the charge and the
                    // unlock must not keep the charge and lose the candy.
                    eng::Settings::Batch purchase;
                    eng::Settings::setInt("Gun", saturatingAdd(gun, -static_cast<long long>(price)));
                    eng::Settings::setBool(heroKey(hit), true);
                    eng::Settings::setInt("Hero_Select", hit);
                }
                updateHero();
                // The build is the only other place that colours the rows, so the new state has to
                // be set here.
                heroRows[hit]->setColor(kOwnedRow);
                refreshUIAfterShowAd();
                showHero(false);
            } else if (g_is_ad_enable) {
                // Closing first matters: showHero(false) enables the buttons and showGun(true)
                // disables them again. In the other order they would be live under the ad panel.
                showHero(false);
                showGun(true);
            }
        } else {
            eng::Settings::setInt("Hero_Select", hit);
            updateHero();
            showHero(false);
        }
    } else if (g_is_ad_enable) {
        showHero(false);
        showGun(true);
    }
    return false;
}

// Opening is refused when ads are off, but closing is not, so a panel already open can still be
// dismissed if ads are switched off meanwhile.
void Scene_MainMenu::showGun(bool show) {
    if (show && !g_is_ad_enable) return;
    isShowGun = show;
    if (buttonManager) buttonManager->setEnabled(!show);
    for (eng::Node* node : gunPanelNodes) node->setVisible(show);
}

bool Scene_MainMenu::gunRowTap(eng::Vec2 location) {
    int hit = -1;
    for (std::size_t j = 0; j < gunRows.size(); ++j) {
        eng::Node* row = gunRows[j];
        if (row->isVisible() && row->getBoundingBox().containsPoint(location)) {
            hit = static_cast<int>(j);
            break;
        }
    }
    if (hit < 0) {
        if (gunPanel && !gunPanel->getBoundingBox().containsPoint(location)) showGun(false);
        return true;
    }
    titleTapCount = 1;
    SE_Manager::playSoundButton();
    // Without a connection the tap clicks and does nothing more; the panel stays open.
    if (!check_Internet_Access()) return false;
    // Cases follow the order of kGunRows; default serves the last row, which opens the saved link
    // instead of an ad.
    switch (hit) {
        case 0: perform_Show_OfferWall(AD_NATIVEX); break;
        case 1: perform_Show_AwardedVideo(AD_NATIVEX); break;
        case 2: perform_Show_OfferWall(AD_FYBER); break;
        case 3: perform_Show_AwardedVideo(AD_FYBER); break;
        case 4: perform_Show_OfferWall(AD_TRIALPAY); break;
        default: perform_Open_URL(eng::Settings::getString("Ad_Url")); break;
    }
    return false;
}

// Closes whichever panel is open and returns true even when there was none to close.
bool Scene_MainMenu::backButtonClick() {
    if (isShowHero) {
        showHero(false);
    } else if (isShowGun) {
        showGun(false);
    }
    return true;
}

void Scene_MainMenu::update(float seconds) {
    (void)seconds;
    // Listed in row order, one per ad row. The sixth row has no flag and keeps its "Play More
    // Game" text.
    const bool flags[5] = {g_is_offer_wall_NativeX_init_success, g_is_awarded_video_NativeX_init_success,
                           g_is_offer_wall_Fyber_init_success, g_is_awarded_video_Fyber_init_success,
                           g_is_offer_wall_TrialPay_init_success};
    for (std::size_t row = 0; row < 5 && row < gunStatusLabels.size(); ++row) {
        const bool offerRow = row % 2 == 0;  // rows 0, 2, 4 are offer walls; 1 and 3 videos
        const char* text = flags[row] ? (offerRow ? "Offer Wall is ready" : "Video is ready")
                                      : (offerRow ? "Offer is loading..." : "Video is loading...");
        eng::Label* label = gunStatusLabels[row];
        if (label->getString() != text) label->setString(text);
    }
}

// The reward is credited at once, but the labels are refreshed by an action, when the layer's
// actions are stepped, not inside this call.
void Scene_MainMenu::update_OfferWall_Reward(AD_TYPE type, int amount) {
    (void)type;
    addToGun(amount);
    runAction(eng::CallFunc::create([this] { refreshUIAfterShowAd(); }));
}

void Scene_MainMenu::update_AwardedVideo_Reward(AD_TYPE type, int amount) {
    (void)type;
    addToGun(amount);
    runAction(eng::CallFunc::create([this] { refreshUIAfterShowAd(); }));
}

// Rereads the saved balance, so repeated calls do no harm. Both labels are written because either
// panel may be opened next.
void Scene_MainMenu::refreshUIAfterShowAd() {
    const std::string count = std::to_string(eng::Settings::getInt("Gun"));
    if (heroCountLabel) heroCountLabel->setString(count);
    if (gunCountLabel) gunCountLabel->setString(count);
}
