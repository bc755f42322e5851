// How the node tree lands on pixels: rectangles from one stretched pixel, anchors, rotation,
// nesting, drawing order, visibility, tint and opacity, texture rectangles and flips, batching.
#include "RenderFixture.h"

using namespace rendertest;
using eng::Rect;
using eng::Vec2;

namespace {

class NodeDrawing : public RenderTest {};

TEST_F(NodeDrawing, StretchedPixelFillsExactlyItsRectangleWithSharpEdges) {
    eng::Scene* scene = newScene();
    addRect(scene, kRed, Rect(200, 300, 100, 50));
    draw(scene);

    const Rgb red = rgb(kRed);
    // Every pixel of the rectangle, corners included, is pure red...
    for (auto [x, y] : {std::pair{200, 300}, {299, 300}, {200, 349}, {299, 349}, {250, 325}})
        EXPECT_EQ(red, atCanvas(x, y)) << x << "," << y;
    // ...and the first pixel beyond each edge is untouched: no blur from filtering.
    for (auto [x, y] : {std::pair{199, 325}, {300, 325}, {250, 299}, {250, 350}, {10, 10}})
        EXPECT_EQ(kBlack, atCanvas(x, y)) << x << "," << y;
    EXPECT_EQ(100 * 50, litPixels(0, 0, 640, 1136));
}

TEST_F(NodeDrawing, AnchorRotationAndNestingPlaceTheQuad) {
    eng::Scene* scene = newScene();
    // Centred on (320, 900): covers x 270..370, y 875..925.
    addRect(scene, kRed, Rect(320, 900, 100, 50), Vec2(0.5f, 0.5f));
    // Anchored at its left end and turned 90 degrees clockwise: its length now points down.
    eng::Sprite* turned = addRect(scene, kGreen, Rect(320, 600, 100, 20));
    turned->setRotation(90);
    // A child inherits its parent's position and scale: (5, 5) in a parent at (100, 100) scaled
    // by 2 is (110, 110) on the canvas, and its 10 x 10 become 20 x 20.
    eng::Node* parent = eng::Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    scene->addChild(parent);
    addRect(parent, kBlue, Rect(5, 5, 10, 10));
    draw(scene);

    EXPECT_EQ(rgb(kRed), atCanvas(271, 876));
    EXPECT_EQ(rgb(kRed), atCanvas(368, 923));
    EXPECT_EQ(kBlack, atCanvas(268, 900));
    EXPECT_EQ(kBlack, atCanvas(372, 900));

    // Local (x, y) lands on (320 + y, 600 - x): x 320..340, y 500..600.
    EXPECT_EQ(rgb(kGreen), atCanvas(330, 550));
    EXPECT_EQ(rgb(kGreen), atCanvas(321, 501));
    EXPECT_EQ(rgb(kGreen), atCanvas(339, 599));
    EXPECT_EQ(kBlack, atCanvas(310, 650));        // where anticlockwise would have put it
    EXPECT_EQ(kBlack, atCanvas(370, 605));        // nor along the unrotated direction

    EXPECT_EQ(rgb(kBlue), atCanvas(110, 110));
    EXPECT_EQ(rgb(kBlue), atCanvas(129, 129));
    EXPECT_EQ(kBlack, atCanvas(109, 120));
    EXPECT_EQ(kBlack, atCanvas(130, 120));
}

TEST_F(NodeDrawing, ZOrderThenOrderOfAdditionAndNegativeZBehindTheParent) {
    eng::Scene* scene = newScene();
    // The parent draws a 100 x 100 red square of its own at (100, 100).
    eng::Sprite* parent = eng::Sprite::createWithTexture(solidTexture(100, 100, kRed));
    parent->setAnchorPoint(Vec2(0, 0));
    parent->setPosition(100, 100);
    scene->addChild(parent);
    // z = -1: a bigger green square that only shows around the parent.
    addRect(parent, kGreen, Rect(-20, -20, 140, 140), Vec2(0, 0), -1);
    // Added first but z = 2: ends up over the blue square added later with z = 1.
    addRect(parent, eng::Color3B(255, 255, 0), Rect(0, 0, 30, 30), Vec2(0, 0), 2);
    addRect(parent, kBlue, Rect(0, 0, 60, 60), Vec2(0, 0), 1);
    // Two siblings with equal z: the later one wins.
    addRect(parent, eng::Color3B(255, 0, 255), Rect(70, 70, 20, 20), Vec2(0, 0), 3);
    addRect(parent, eng::Color3B(0, 255, 255), Rect(70, 70, 20, 20), Vec2(0, 0), 3);
    draw(scene);

    EXPECT_EQ(rgb(kGreen), atCanvas(90, 150));      // negative z outside the parent
    EXPECT_EQ(rgb(kRed), atCanvas(180, 130));       // parent over its negative-z child
    EXPECT_EQ(rgb(kBlue), atCanvas(150, 150));      // z 1 over the parent
    EXPECT_EQ((Rgb{255, 255, 0}), atCanvas(110, 110));  // z 2 over z 1
    EXPECT_EQ((Rgb{0, 255, 255}), atCanvas(180, 180));  // equal z: order of addition
}

TEST_F(NodeDrawing, InvisibleNodeHidesItsWholeSubtree) {
    eng::Scene* scene = newScene();
    eng::Node* hidden = eng::Node::create();
    scene->addChild(hidden);
    addRect(hidden, kRed, Rect(0, 0, 50, 50));
    eng::Sprite* shownSibling = addRect(scene, kGreen, Rect(100, 0, 50, 50));
    eng::Sprite* hiddenRect = addRect(scene, kBlue, Rect(200, 0, 50, 50));
    addRect(hiddenRect, kRed, Rect(0, 0, 1, 1));  // child of a hidden sprite
    hidden->setVisible(false);
    hiddenRect->setVisible(false);
    draw(scene);

    EXPECT_EQ(kBlack, atCanvas(10, 10));
    EXPECT_EQ(kBlack, atCanvas(210, 10));
    EXPECT_EQ(rgb(kGreen), atCanvas(110, 10));
    EXPECT_EQ(1, renderer_->lastStats().quads);
    (void)shownSibling;
}

TEST_F(NodeDrawing, ColourTintAndOpacityIncludingCascade) {
    eng::Scene* scene = newScene();
    addRect(scene, eng::Color3B(255, 128, 0), Rect(0, 0, 50, 50));
    eng::Sprite* half = addRect(scene, eng::Color3B::WHITE, Rect(100, 0, 50, 50));
    half->setOpacity(128);
    // A tinted texture: colour multiplies the texture's pixels.
    eng::Sprite* tinted = eng::Sprite::createWithTexture(solidTexture(10, 10, eng::Color3B(200, 100, 50)));
    tinted->setAnchorPoint(Vec2(0, 0));
    tinted->setPosition(200, 0);
    tinted->setColor(eng::Color3B(128, 255, 0));
    scene->addChild(tinted);
    // Cascading opacity: the child is shown at its parent's 50 %.
    eng::Node* fading = eng::Node::create();
    fading->setCascadeOpacityEnabled(true);
    fading->setOpacity(128);
    scene->addChild(fading);
    addRect(fading, kGreen, Rect(300, 0, 50, 50));
    // Fully transparent: not even submitted.
    addRect(scene, kRed, Rect(400, 0, 50, 50))->setOpacity(0);
    draw(scene);

    EXPECT_EQ((Rgb{255, 128, 0}), atCanvas(10, 10));
    EXPECT_TRUE(near(atCanvas(110, 10), Rgb{128, 128, 128}));
    EXPECT_TRUE(near(atCanvas(205, 5), Rgb{100, 100, 0}));
    EXPECT_TRUE(near(atCanvas(310, 10), Rgb{0, 128, 0}));
    EXPECT_EQ(kBlack, atCanvas(410, 10));
    EXPECT_EQ(4, renderer_->lastStats().quads);
}

TEST_F(NodeDrawing, TextureRectShowsThatPartOfAStripAndFlipsMirrorIt) {
    // A 4 x 2 grid of 8 x 8 texel cells: top row red, green, blue, white; bottom row grey.
    constexpr int kCell = 8;
    const eng::Color4B r(kRed, 255), g(kGreen, 255), b(kBlue, 255), w(eng::Color3B::WHITE, 255),
        k(eng::Color3B(60, 60, 60), 255);
    const eng::Color4B cells[2][4] = {{r, g, b, w}, {k, k, k, k}};
    std::vector<eng::Color4B> texels;
    for (int y = 0; y < 2 * kCell; ++y)
        for (int x = 0; x < 4 * kCell; ++x) texels.push_back(cells[y / kCell][x / kCell]);
    eng::Texture* strip = textureFrom(4 * kCell, 2 * kCell, texels);
    eng::Scene* scene = newScene();
    // cellRect in cells; each cell shows as 20 x 20 points.
    auto place = [&](Rect cellRect, float x, float y) {
        eng::Sprite* s = eng::Sprite::createWithTexture(strip);
        s->setTextureRect(Rect(cellRect.origin.x * kCell, cellRect.origin.y * kCell,
                               cellRect.size.width * kCell, cellRect.size.height * kCell));
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        s->setScale(20.0f / kCell);
        scene->addChild(s);
        return s;
    };
    place(Rect(2, 0, 1, 1), 0, 0);        // the blue cell, 20 x 20 on screen
    place(Rect(1, 0, 2, 2), 100, 0);      // green|blue over grey|grey (texture origin top-left)
    place(Rect(0, 0, 2, 1), 200, 0)->setFlippedX(true);   // red|green mirrored: green|red
    place(Rect(0, 0, 1, 2), 300, 0)->setFlippedY(true);   // red over grey, upside down
    draw(scene);

    EXPECT_EQ(rgb(kBlue), atCanvas(10, 10));
    EXPECT_EQ(kBlack, atCanvas(21, 10));
    EXPECT_EQ(rgb(kGreen), atCanvas(110, 30));   // top left
    EXPECT_EQ(rgb(kBlue), atCanvas(130, 30));    // top right
    EXPECT_EQ((Rgb{60, 60, 60}), atCanvas(110, 10));  // bottom row
    EXPECT_EQ(rgb(kGreen), atCanvas(210, 10));
    EXPECT_EQ(rgb(kRed), atCanvas(230, 10));
    EXPECT_EQ((Rgb{60, 60, 60}), atCanvas(310, 30));
    EXPECT_EQ(rgb(kRed), atCanvas(310, 10));
}

// A texture rectangle reaching past its texture (a strip on a canvas wider than the strip) shows
// the texture's edge texels there, as clamp-to-edge sampling does, and the rest of its batch
// still draws (SDL refuses a whole batch with texture coordinates outside 0..1).
TEST_F(NodeDrawing, ATextureRectPastItsTextureShowsTheEdgeTexelsAndTheBatchStillDraws) {
    constexpr int kCell = 8;
    const eng::Color4B r(kRed, 255), g(kGreen, 255), b(kBlue, 255), w(eng::Color3B::WHITE, 255),
        k(eng::Color3B(60, 60, 60), 255);
    const eng::Color4B cells[2][4] = {{r, g, b, w}, {k, k, k, k}};
    std::vector<eng::Color4B> texels;
    for (int y = 0; y < 2 * kCell; ++y)
        for (int x = 0; x < 4 * kCell; ++x) texels.push_back(cells[y / kCell][x / kCell]);
    eng::Texture* strip = textureFrom(4 * kCell, 2 * kCell, texels);
    eng::Scene* scene = newScene();
    auto place = [&](Rect cellRect, float x, float y) {
        eng::Sprite* s = eng::Sprite::createWithTexture(strip);
        s->setTextureRect(Rect(cellRect.origin.x * kCell, cellRect.origin.y * kCell,
                               cellRect.size.width * kCell, cellRect.size.height * kCell));
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        s->setScale(20.0f / kCell);
        scene->addChild(s);
        return s;
    };
    place(Rect(2, 0, 1, 1), 0, 0);                        // inside: the blue cell
    place(Rect(2, 0, 4, 1), 100, 0);                      // blue, white, then past the right edge
    place(Rect(-2, 0, 3, 1), 200, 0);                     // past the left edge, then red
    place(Rect(0, 1, 1, 3), 300, 0);                      // grey, then two cells below the bottom
    place(Rect(2, 0, 4, 1), 400, 0)->setFlippedX(true);   // mirrored: past, past, white, blue
    place(Rect(1, 0, 1, 1), 0, 100);                      // after them in the batch: green
    draw(scene);

    EXPECT_EQ(rgb(kBlue), atCanvas(10, 10));
    EXPECT_EQ(rgb(kBlue), atCanvas(110, 10));
    EXPECT_EQ(rgb(eng::Color3B::WHITE), atCanvas(130, 10));
    EXPECT_EQ(rgb(eng::Color3B::WHITE), atCanvas(150, 10)) << "the right edge's texels";
    EXPECT_EQ(rgb(eng::Color3B::WHITE), atCanvas(178, 10));
    EXPECT_EQ(kBlack, atCanvas(181, 10));
    EXPECT_EQ(rgb(kRed), atCanvas(202, 10)) << "the left edge's texels";
    EXPECT_EQ(rgb(kRed), atCanvas(250, 10));
    EXPECT_EQ((Rgb{60, 60, 60}), atCanvas(310, 58)) << "inside, at the top";
    EXPECT_EQ((Rgb{60, 60, 60}), atCanvas(310, 10)) << "the bottom edge's texels";
    EXPECT_EQ(rgb(kBlue), atCanvas(470, 10));
    EXPECT_EQ(rgb(eng::Color3B::WHITE), atCanvas(450, 10));
    EXPECT_EQ(rgb(eng::Color3B::WHITE), atCanvas(405, 10));
    EXPECT_EQ(rgb(kGreen), atCanvas(10, 110)) << "the batch was drawn whole";
    EXPECT_EQ(1, renderer_->lastStats().drawCalls);
}

TEST_F(NodeDrawing, ConsecutiveQuadsOfOneTextureShareOneDrawCall) {
    struct Case {
        const char* name;
        int sprites;
        bool alternate;   // alternate between two textures
        int expectedCalls;
    };
    const Case cases[] = {
        {"one texture", 12, false, 1},
        {"alternating textures", 12, true, 12},
        {"single sprite", 1, false, 1},
    };
    eng::Texture* a = solidTexture(4, 4, kRed);
    eng::Texture* b = solidTexture(4, 4, kGreen);
    for (const Case& c : cases) {
        eng::Scene* scene = newScene();
        for (int i = 0; i < c.sprites; ++i) {
            eng::Sprite* s = eng::Sprite::createWithTexture(c.alternate && i % 2 ? b : a);
            s->setPosition(float(20 + 40 * i), 500);
            scene->addChild(s);
        }
        draw(scene);
        EXPECT_EQ(c.expectedCalls, renderer_->lastStats().drawCalls) << c.name;
        EXPECT_EQ(c.sprites, renderer_->lastStats().quads) << c.name;
    }
    // An empty scene draws nothing at all.
    draw(newScene());
    EXPECT_EQ(0, renderer_->lastStats().drawCalls);
    EXPECT_EQ(0, renderer_->lastStats().quads);
}

TEST_F(NodeDrawing, SpritesWithoutTextureOrSizeDrawNothing) {
    eng::Scene* scene = newScene();
    scene->addChild(eng::Sprite::create());
    eng::Sprite* empty = eng::Sprite::createWithTexture(whitePixel());
    empty->setTextureRect(Rect(0, 0, 0, 0));
    scene->addChild(empty);
    draw(scene);
    EXPECT_EQ(0, renderer_->lastStats().quads);
    EXPECT_EQ(0, litPixels(0, 0, 640, 1136));
}

}  // namespace
