#pragma once
// One-call builders: create a node, attach it to a parent and place it. Each returns the node it
// made (owned by the parent's tree). Positions are in the parent's space (canvas points); anchors
// in unit coordinates; colours RGB bytes. Game thread only.
#include <functional>
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class CustomButton;
class CustomButonManager;

// How addASprite stretches a picture to the visible window.
enum FIT_TYPE {
    FIT_HEIGHT = 0,  // vertical scale = H / h
    FIT_WIDTH = 1,   // horizontal scale = W / w
    FIT_NONE = 2,    // natural size
    FIT_BOTH = 3,    // both axes, aspect not kept
};

// The one font of the game.
inline const char* const FONT_MAIN = "Fonts/Kimberley.ttf";

// A picture name is a cached sprite frame first, else an image file; null when neither exists.
eng::Sprite* makeSpriteFromPicture(const std::string& picture);

// A picture that is neither (missing media) is logged and an empty sprite takes its place, so the
// returned node is never null for a caller with a parent.
eng::Sprite* addASprite(eng::Node* parent, const std::string& picture, eng::Vec2 position, int zOrder,
                        int tag, eng::Vec2 anchor, int fitType);

// A solid rectangle: "Texture/Dot.png" (one white pixel) stretched to size and tinted.
eng::Sprite* addARectFrame(eng::Node* parent, eng::Size size, eng::Color3B colour, eng::Vec2 position,
                           int zOrder, int tag, eng::Vec2 anchor);

eng::Menu* addAMenu(eng::Node* parent, int zOrder, eng::Vec2 position, bool enabled);

// alignment: 0 left, 1 centre, 2 right. parent may be null (the label is then not attached).
eng::Label* addALabelTTF(eng::Node* parent, const std::string& fontFile, const std::string& text,
                         int fontSize, eng::Vec2 position, int zOrder, eng::Vec2 anchor, int alignment,
                         float scale);

eng::Label* addALabelTTF_Stroke(eng::Node* parent, const std::string& fontFile, const std::string& text,
                                int fontSize, int outlineWidth, eng::Vec2 position, int zOrder,
                                eng::Vec2 anchor, eng::Color3B outlineColour, eng::Color3B fillColour,
                                int alignment, float scale);

// Sets " text " / " number " (a space each side keeps the outline of the end glyphs inside).
void setStringLabelTTF_Stroke(eng::Label* label, const std::string& text);
void setStringLabelTTF_Stroke(eng::Label* label, int number);

// Callbacks in the order press, cancel, release.
CustomButton* addACustomButton(eng::Node* parent, CustomButonManager* manager, const std::string& normal,
                               const std::string& selected, const std::string& disabled,
                               const std::string& toggle, eng::Vec2 position,
                               const std::function<void()>& onPress, const std::function<void()>& onCancel,
                               const std::function<void()>& onRelease, int zOrder, bool swallowTouches);
