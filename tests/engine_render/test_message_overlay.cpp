// The desktop's in-window message panel (drawn by the renderer over the scene, modal for touches
// and keys) and the link check of the device's open-link call.
#include "RenderFixture.h"

#include "host/MessageOverlay.h"
#include "engine/platform/Application.h"
#include "support/TestPaths.h"

using namespace rendertest;
using Phase = eng::EventDispatcher::TouchPhase;
using eng::KeyCode;
using eng::Rect;
using eng::Vec2;

namespace {

class MessagePanel : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        eng::Files::setMediaRoot(std::string(TC_SOURCE_DIR) + "/media");
        overlay_ = std::make_unique<host::MessageOverlay>();
    }
    void TearDown() override {
        overlay_.reset();
        RenderTest::TearDown();
    }
    // Draws a red scene, then the panel over it.
    void drawFrame() {
        if (!scene_) {
            scene_ = newScene();
            fullCanvas(scene_, kRed);
        }
        draw(scene_);
        overlay_->draw(*renderer_, *view_);
    }
    Vec2 okCentre() const {
        Rect r = overlay_->okButtonRect();
        return Vec2(r.getMidX(), r.getMidY());
    }
    std::unique_ptr<host::MessageOverlay> overlay_;
    eng::Scene* scene_ = nullptr;
};

TEST_F(MessagePanel, DrawsDimmedBackgroundPanelAndButtonOverTheScene) {
    drawFrame();
    const int callsClosed = renderer_->lastStats().drawCalls;
    EXPECT_EQ(rgb(kRed), atCanvas(10, 10)) << "nothing drawn while closed";

    overlay_->show("Error", "No Internet access!\nPlease check your network connection and try again.");
    drawFrame();
    EXPECT_GT(renderer_->lastStats().drawCalls, callsClosed);
    const Rgb dimmed = atCanvas(10, 10);
    EXPECT_GT(dimmed.r, 40);
    EXPECT_LT(dimmed.r, 160);
    EXPECT_EQ(0, dimmed.g);
    // The button lies inside the canvas and is drawn in its own colour, not the scene's.
    const Rect ok = overlay_->okButtonRect();
    ASSERT_GT(ok.size.width, 0);
    EXPECT_GT(ok.getMinX(), 0);
    EXPECT_LT(ok.getMaxX(), kCanvasW);
    const Rgb corner = atCanvas(int(ok.getMinX()) + 3, int(ok.getMinY()) + 3);
    EXPECT_NE(dimmed, corner);
    EXPECT_NE(rgb(kRed), corner);
}

TEST_F(MessagePanel, TouchesAreModalAndOnlyAReleaseOverOkCloses) {
    struct Step {
        Phase phase;
        bool onOk;  // at the button's centre, else far from it
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool closed;
    };
    const Case cases[] = {
        {"tap on OK", {{Phase::Began, true}, {Phase::Ended, true}}, true},
        {"tap elsewhere", {{Phase::Began, false}, {Phase::Ended, false}}, false},
        {"press on OK, slide off, release", {{Phase::Began, true}, {Phase::Moved, false}, {Phase::Ended, false}}, false},
        {"press elsewhere, slide onto OK, release", {{Phase::Began, false}, {Phase::Moved, true}, {Phase::Ended, true}}, true},
        {"press on OK, cancelled", {{Phase::Began, true}, {Phase::Cancelled, true}}, false},
    };
    for (const Case& c : cases) {
        overlay_ = std::make_unique<host::MessageOverlay>();
        overlay_->show("Title", "Text");
        drawFrame();
        for (const Step& s : c.steps)
            EXPECT_TRUE(overlay_->touch(s.phase, 0, s.onOk ? okCentre() : Vec2(5, 5))) << c.name;
        EXPECT_EQ(c.closed, !overlay_->isOpen()) << c.name;
    }
    // Once closed, touches belong to the game again.
    overlay_->close();
    EXPECT_FALSE(overlay_->touch(Phase::Began, 0, okCentre()));
}

TEST_F(MessagePanel, EnterSpaceOrBackCloseAndTheirReleaseIsSwallowed) {
    for (KeyCode closer : {KeyCode::Enter, KeyCode::Space, KeyCode::Back}) {
        overlay_->show("Title", "Text");
        EXPECT_TRUE(overlay_->key(KeyCode::Left, true));   // other keys do not reach the game
        EXPECT_TRUE(overlay_->key(KeyCode::Left, false));
        EXPECT_TRUE(overlay_->isOpen());
        EXPECT_TRUE(overlay_->key(closer, true));
        EXPECT_FALSE(overlay_->isOpen());
        EXPECT_TRUE(overlay_->key(closer, false)) << "the release of the closing key is not the game's";
        EXPECT_FALSE(overlay_->key(closer, true));
        EXPECT_FALSE(overlay_->key(closer, false));
    }
}

TEST_F(MessagePanel, MessagesArrivingWhileOpenWaitTheirTurn) {
    overlay_->show("First", "one");
    overlay_->show("Second", "two");
    EXPECT_EQ("First", overlay_->title());
    EXPECT_EQ(1u, overlay_->queuedCount());
    overlay_->close();
    ASSERT_TRUE(overlay_->isOpen());
    EXPECT_EQ("Second", overlay_->title());
    EXPECT_EQ("two", overlay_->text());
    overlay_->close();
    EXPECT_FALSE(overlay_->isOpen());
}

TEST_F(MessagePanel, LongTextIsShrunkIntoTheCanvas) {
    std::string longText(120, 'W');
    for (int i = 0; i < 40; ++i) longText += "\nline";
    overlay_->show("Information", longText);
    drawFrame();
    ASSERT_NE(nullptr, overlay_->root());
    for (eng::Node* child : overlay_->root()->getChildren()) {
        Rect b = child->getBoundingBox();
        EXPECT_GE(b.getMinX(), -0.5f);
        EXPECT_LE(b.getMaxX(), kCanvasW + 0.5f);
        EXPECT_GE(b.getMinY(), -0.5f);
        EXPECT_LE(b.getMaxY(), kCanvasH + 0.5f);
    }
}

TEST(WindowInput, OnlyPlainWebLinksAreHandedToTheSystem) {
    struct Case { const char* url; bool ok; };
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.Ostrevant.TavriloCandy", true},
        {"http://example.com/offer", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"https://", false},
        {"--help", false},
        {"-e http://x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--x", false},
        {"", false},
        {"ftp://example.com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ok, eng::Device::isOpenableLink(c.url)) << c.url;
    EXPECT_FALSE(eng::Device::isOpenableLink("https://e.com/" + std::string(eng::Device::kMaxLinkBytes, 'a')));
}

}  // namespace
