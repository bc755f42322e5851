#pragma once
// The main menu in-process, as a player meets it: a fresh director, view (640 x 1136, fixed
// height), settings store and media (tests/support GameWorld), both sprite sheets loaded, the menu
// faded in from a blank scene as the intro does it, frames stepped with a virtual dt, touches and
// keys injected through the dispatcher, and the event log, message boxes and links recorded.
// The process-wide ad flags and the connectivity stand-in are set per case and put back after.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bridge/AdFlags.h"
#include "bridge/Module.h"
#include "engine/scene/Transition.h"
#include "menu/Scene_MainMenu.h"
#include "remote/RemoteEndpoints.h"
#include "sound/SE_Manager.h"
#include "support/GameWorld.h"
#include "support/ScopedServices.h"
#include "ui/CustomButton.h"

class MenuTest : public ::testing::Test {
public:
    struct Flags {
        bool adEnable, nativeXWall, nativeXVideo, fyberWall, fyberVideo, trialPayWall;
        static Flags read() {
            return {g_is_ad_enable, g_is_offer_wall_NativeX_init_success, g_is_awarded_video_NativeX_init_success,
                    g_is_offer_wall_Fyber_init_success, g_is_awarded_video_Fyber_init_success,
                    g_is_offer_wall_TrialPay_init_success};
        }
        void write() const {
            g_is_ad_enable = adEnable;
            g_is_offer_wall_NativeX_init_success = nativeXWall;
            g_is_awarded_video_NativeX_init_success = nativeXVideo;
            g_is_offer_wall_Fyber_init_success = fyberWall;
            g_is_awarded_video_Fyber_init_success = fyberVideo;
            g_is_offer_wall_TrialPay_init_success = trialPayWall;
        }
    };

    void SetUp() override {
        savedFlags_ = Flags::read();
        Flags{true, false, false, false, false, false}.write();
        services_ = std::make_unique<ScopedServices>(ScopedServices::recording(messages, links, &online));
        // Plays left over from an earlier case (the audio player lives for the whole process)
        // would keep this case's music from starting.
        SE_Manager::stopAllSound();
        // Every scene entry starts the remote checks; nothing listens on the discard port, so they
        // fail at once on this machine.
        setRemoteEndpoints("http://127.0.0.1:9/Game_Ad_Configure.xml", "http://127.0.0.1:9/Game_Ad.xml");
        world.loadSheets();
    }

    void TearDown() override {
        services_.reset();
        savedFlags_.write();
    }

    // What the intro leaves on a first start.
    static void freshInstall() {
        eng::Settings::setBool("Setup_Time_00", true);
        eng::Settings::setBool("Sound", true);
        eng::Settings::setBool("Hero_Unlock_00", true);
    }

    // Builds the menu and fades to it through white in 0.5 s from a blank scene (or from the
    // scene on screen), stepping frames until the menu reports its entrance. The event log is
    // cleared before and afterwards unless keepEvents.
    Scene_MainMenu* enter(bool keepEvents = false) {
        if (!world.director()->getRunningScene()) {
            world.director()->runWithScene(eng::Scene::create());
            world.frame();
        }
        clearRecords();
        eng::Scene* scene = Scene_MainMenu::createScene();
        menu = Scene_MainMenu::instance;
        world.director()->replaceScene(eng::TransitionScene::create(eng::TransitionScene::Kind::FadeColor, 0.5f,
                                                                    scene, eng::Color3B(255, 255, 255)));
        for (int i = 0; i < 120 && !entered(); ++i) world.frame();
        EXPECT_TRUE(entered()) << "the menu never finished entering";
        if (!keepEvents) clearRecords();
        return menu;
    }

    bool entered() const { return count("scene Scene_MainMenu") > 0; }

    void clearRecords() {
        world.clearEvents();
        messages.clear();
        links.clear();
    }

    // A tap as the headless runner makes it (down, 0.05 s of frames, up), then one more frame.
    void tap(eng::Vec2 at) {
        world.tap(at, nextTouch_++);
        world.frame();
    }
    void tapNode(const eng::Node* node) { tap(centre(node)); }
    void back() {
        world.key(eng::KeyCode::Back);
        world.frame();
    }

    static eng::Vec2 centre(const eng::Node* node) {
        const eng::Rect box = node->getBoundingBox();
        return eng::Vec2(box.getMidX(), box.getMidY());
    }

    // Event lines (without the time) of one kind, or every line containing text.
    std::vector<std::string> bodies(const std::string& kind) const { return world.eventBodies(kind); }
    int count(const std::string& text) const {
        const auto& lines = world.events();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    int buttonSounds() const { return count("sound Sound/button.mp3 "); }

    static std::string text(const eng::Node* label) {
        return static_cast<const eng::Label*>(label)->getString();
    }
    static bool sameColour(const eng::Color3B& a, const eng::Color3B& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    }
    static bool showsFrame(const eng::Sprite* sprite, const std::string& frameName) {
        const eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
        return frame && sprite->getTexture() == frame->getTexture() &&
               sprite->getTextureRect().origin.x == frame->getRect().origin.x &&
               sprite->getTextureRect().origin.y == frame->getRect().origin.y &&
               sprite->getTextureRect().size.width == frame->getRect().size.width &&
               sprite->getTextureRect().size.height == frame->getRect().size.height;
    }

    // Rows of the panels, for taps.
    eng::Node* heroRow(int i) const { return menu->getHeroRows().at(i); }
    eng::Node* gunRow(int j) const { return menu->getGunRows().at(j); }

    // Opens the hero panel the way a player does.
    void openHero() {
        tapNode(menu->getMoreCandyLabel());
        ASSERT_TRUE(menu->isHeroShown());
    }
    // Opens the gun panel the way a player does: the free-candy row of the hero panel.
    void openGun() {
        openHero();
        tapNode(heroRow(5));
        ASSERT_TRUE(menu->isGunShown());
    }

    GameWorld world;
    Scene_MainMenu* menu = nullptr;
    bool online = true;
    std::vector<std::string> messages;  // "title|text"
    std::vector<std::string> links;

private:
    Flags savedFlags_{};
    std::unique_ptr<ScopedServices> services_;
    int nextTouch_ = 1;
};
