// The test ad card: drawn by the renderer over the scene, modal for touches and keys, counting down
// 3 seconds of game time, remembering a tap on the card, and reporting once when it closes.
#include "RenderFixture.h"

#include "host/TestAdCard.h"
#include "support/TestPaths.h"

using namespace rendertest;
using Phase = eng::EventDispatcher::TouchPhase;
using eng::KeyCode;
using eng::Rect;
using eng::Vec2;
using host::TestAdCard;

namespace {

constexpr double kFrame = 1.0 / 60;

class AdCard : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        eng::Files::setMediaRoot(std::string(TC_SOURCE_DIR) + "/media");
        card_ = std::make_unique<TestAdCard>();
    }
    void TearDown() override {
        card_.reset();
        RenderTest::TearDown();
    }
    // Opens a card whose closing is recorded in closes_ (true when tapped).
    bool open(TestAdCard::Kind kind, const char* tappedOutcome = "") {
        TestAdCard::Ad ad;
        ad.network = "Fyber";
        ad.kind = kind;
        ad.outcome = "When it closes, Fyber reports\na video watched to the end\nThe candies it pays depend on the screen";
        ad.tappedOutcome = tappedOutcome;
        return card_->open(ad, [this](bool tapped) { closes_.push_back(tapped); });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) card_->advance(kFrame);
    }
    Vec2 cardCentre() const {
        const Rect r = card_->cardRect();
        return Vec2(r.getMidX(), r.getMidY());
    }
    std::unique_ptr<TestAdCard> card_;
    std::vector<bool> closes_;
};

TEST_F(AdCard, CoversTheSceneWithALabelledCardAndCountsDownThreeSeconds) {
    eng::Scene* scene = newScene();
    fullCanvas(scene, kRed);
    ASSERT_TRUE(open(TestAdCard::Kind::Video));
    EXPECT_EQ("Test ad\nFyber\nRewarded video\nWhen it closes, Fyber reports\na video watched to the end\nThe candies it pays "
              "depend on the screen\nCloses in 3", card_->shownText());

    draw(scene);
    card_->draw(*renderer_, *view_);
    const Rect r = card_->cardRect();
    EXPECT_GT(r.getMinX(), 0);
    EXPECT_LT(r.getMaxX(), kCanvasW);
    EXPECT_GT(r.getMinY(), 0);
    EXPECT_LT(r.getMaxY(), kCanvasH);
    const Rgb dimmed = atCanvas(5, 5);
    EXPECT_LT(dimmed.r, 60) << "the game shows only faintly beside the card";
    EXPECT_GT(dimmed.r, 0);
    EXPECT_NE(rgb(kRed), atCanvas(int(r.getMidX()), int(r.getMidY()))) << "the card hides the scene";

    frames(60);
    EXPECT_NE(std::string::npos, card_->shownText().find("Closes in 2"));
    frames(119);
    EXPECT_TRUE(card_->isOpen()) << "one frame short of 3 s";
    EXPECT_NE(std::string::npos, card_->shownText().find("Closes in 1"));
    EXPECT_TRUE(closes_.empty());
    frames(1);
    EXPECT_FALSE(card_->isOpen());
    EXPECT_EQ(closes_, std::vector<bool>{false});
    frames(300);
    EXPECT_EQ(closes_.size(), 1u) << "closes once";

    // Closed, it draws nothing.
    draw(scene);
    card_->draw(*renderer_, *view_);
    EXPECT_EQ(rgb(kRed), atCanvas(int(r.getMidX()), int(r.getMidY())));
}

TEST_F(AdCard, OnlyATouchThatBeginsAndEndsOnTheCardIsATap) {
    struct Step {
        Phase phase;
        bool onCard;  // at the card's centre, else beside it
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool tapped;
    };
    const Case cases[] = {
        {"tap on the card", {{Phase::Began, true}, {Phase::Ended, true}}, true},
        {"press, slide about, release on the card", {{Phase::Began, true}, {Phase::Moved, false}, {Phase::Ended, true}}, true},
        {"tap beside the card", {{Phase::Began, false}, {Phase::Ended, false}}, false},
        {"press beside, release on the card", {{Phase::Began, false}, {Phase::Ended, true}}, false},
        {"press on the card, release beside it", {{Phase::Began, true}, {Phase::Ended, false}}, false},
        {"press on the card, cancelled", {{Phase::Began, true}, {Phase::Cancelled, true}}, false},
    };
    for (const Case& c : cases) {
        card_ = std::make_unique<TestAdCard>();
        closes_.clear();
        ASSERT_TRUE(open(TestAdCard::Kind::Interstitial, "When it closes, Fyber reports\na click on the ad\nThe candies it pays depend on the screen"));
        for (const Step& s : c.steps)
            EXPECT_TRUE(card_->touch(s.phase, 3, s.onCard ? cardCentre() : Vec2(5, 5))) << c.name << ": modal";
        EXPECT_EQ(c.tapped, card_->tapped()) << c.name;
        EXPECT_EQ(c.tapped, card_->shownText().find("a click on the ad") != std::string::npos) << c.name;
        frames(180);
        EXPECT_EQ(closes_, std::vector<bool>{c.tapped}) << c.name;
    }
    // Closed, touches are the game's again.
    EXPECT_FALSE(card_->touch(Phase::Began, 4, cardCentre()));
}

TEST_F(AdCard, KeysAreSwallowedWhileOpenAndASecondAdIsRefused) {
    ASSERT_TRUE(open(TestAdCard::Kind::OfferWall));
    EXPECT_FALSE(open(TestAdCard::Kind::Video)) << "one ad at a time";
    EXPECT_EQ(TestAdCard::Kind::OfferWall, card_->ad().kind);
    EXPECT_TRUE(card_->key(KeyCode::Back, true)) << "the back key does not reach the game";
    EXPECT_TRUE(card_->isOpen()) << "nor does it close the ad";
    EXPECT_TRUE(card_->key(KeyCode::Back, false));
    EXPECT_TRUE(card_->key(KeyCode::Enter, true));
    frames(180);
    EXPECT_FALSE(card_->isOpen());
    EXPECT_TRUE(card_->key(KeyCode::Enter, false)) << "the release of a key pressed under the card";
    EXPECT_FALSE(card_->key(KeyCode::Back, true));
    EXPECT_FALSE(card_->key(KeyCode::Back, false));
    EXPECT_TRUE(open(TestAdCard::Kind::Video)) << "the next ad opens once the first has closed";
}

TEST_F(AdCard, ASmallCanvasShrinksTheCardIntoIt) {
    useFrame(320, 400, eng::ResolutionPolicy::ShowAll);
    ASSERT_TRUE(open(TestAdCard::Kind::Video));
    card_->layout(eng::Size(300, 380));
    ASSERT_NE(nullptr, card_->root());
    for (eng::Node* child : card_->root()->getChildren()) {
        const Rect b = child->getBoundingBox();
        EXPECT_GE(b.getMinX(), -0.5f);
        EXPECT_LE(b.getMaxX(), 300.5f);
        EXPECT_GE(b.getMinY(), -0.5f);
        EXPECT_LE(b.getMaxY(), 380.5f);
    }
}

}  // namespace
