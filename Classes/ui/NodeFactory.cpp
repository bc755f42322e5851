/*
 * Builds sprites, rectangles, menus, labels and buttons in one call each, attaching them to a
 * parent if one is given and then returning them for further use. The picture builders share
 * makeSpriteFromPicture for lookup and put an empty sprite in place of a missing picture. The
 * label builders share toAlignment, and outlined labels get their text through
 * setStringLabelTTF_Stroke, both at creation and on later changes. No state is kept between calls.
 */
#include "ui/NodeFactory.h"

#include <cstdio>

#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "ui/CustomButton.h"

namespace {
const char* const kTag = "ui";
const char* const kDotPicture = "Texture/Dot.png";
}  // namespace

// An empty name returns null without a log line; CustomButton::setup relies on this for roles that
// have no picture.
eng::Sprite* makeSpriteFromPicture(const std::string& picture) {
    if (picture.empty()) return nullptr;
    // The cache is asked first, so a cached frame wins over an image file of the same name.
    if (eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(picture)) {
        return eng::Sprite::createWithSpriteFrame(frame);
    }
    return eng::Sprite::create(picture);
}

eng::Sprite* addASprite(eng::Node* parent, const std::string& picture, eng::Vec2 position, int zOrder,
                        int tag, eng::Vec2 anchor, int fitType) {
    eng::Sprite* sprite = makeSpriteFromPicture(picture);
    if (!sprite) {
        // Callers use the node at once: a picture the media lack still gets a node in its place,
        // an empty sprite that draws nothing, placed as the real one would be.
        ENG_LOGW(kTag, "picture \"%s\" is neither a cached frame nor a file: an empty sprite stands in",
                 picture.c_str());
        sprite = eng::Sprite::create();
        if (!sprite) return nullptr;
    }
    if (parent) parent->addChild(sprite, zOrder, tag);
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);

    // The fit is measured against the visible window, not the parent, so a scaled parent scales
    // the result once more.
    const eng::Size window = eng::Director::getInstance()->getVisibleSize();
    const eng::Size own = sprite->getContentSize();
    // A 320 wide picture in a 640 wide window gives 2.0. A side of zero length, as an empty sprite
    // may have, keeps scale 1 instead of dividing by zero.
    const float sx = own.width > 0 ? window.width / own.width : 1.0f;
    const float sy = own.height > 0 ? window.height / own.height : 1.0f;
    switch (fitType) {
        // Fitting one axis leaves the other at its natural scale, so FIT_HEIGHT and FIT_WIDTH
        // change the picture's proportions too, unless the factor is 1.
        case FIT_HEIGHT: sprite->setScaleY(sy); break;
        case FIT_WIDTH: sprite->setScaleX(sx); break;
        case FIT_BOTH: sprite->setScaleX(sx); sprite->setScaleY(sy); break;
        default: break;  // FIT_NONE and unknown values: natural size
    }
    return sprite;
}

// The size is held in the scale, not in the content size: a 200 by 50 rectangle is a 1 by 1 sprite
// scaled by 200 and 50. Children added to it are stretched by the same factors, and a later
// setScale replaces the size.
eng::Sprite* addARectFrame(eng::Node* parent, eng::Size size, eng::Color3B colour, eng::Vec2 position,
                           int zOrder, int tag, eng::Vec2 anchor) {
    eng::Sprite* rect = makeSpriteFromPicture(kDotPicture);
    if (!rect) {
        // Without the pixel nothing is drawn, but the rectangle keeps its box (taps still land).
        ENG_LOGE(kTag, "\"%s\" is missing: rectangles stay invisible", kDotPicture);
        rect = eng::Sprite::create();
        if (!rect) return nullptr;
        // A 1 by 1 content size matches the real pixel, so the scaling below gives the same box in
        // both cases.
        rect->setContentSize(eng::Size(1, 1));
    }
    if (parent) parent->addChild(rect, zOrder);
    // The source is one pixel, so the scale is the size in points.
    rect->setScaleX(size.width);
    rect->setScaleY(size.height);
    rect->setColor(colour);
    rect->setPosition(position);
    rect->setTag(tag);
    rect->setAnchorPoint(anchor);
    if (eng::Texture* texture = rect->getTexture()) texture->setAliasTexParameters();
    return rect;
}

eng::Menu* addAMenu(eng::Node* parent, int zOrder, eng::Vec2 position, bool enabled) {
    eng::Menu* menu = eng::Menu::create();
    if (!menu) return nullptr;
    if (parent) parent->addChild(menu, zOrder);
    menu->setPosition(position);
    menu->setEnabled(enabled);
    return menu;
}

// Any value other than 0 and 2 is centred, so 1 and an unexpected 7 give the same result.
static eng::TextHAlignment toAlignment(int alignment) {
    switch (alignment) {
        case 0: return eng::TextHAlignment::Left;
        case 2: return eng::TextHAlignment::Right;
        default: return eng::TextHAlignment::Center;
    }
}

eng::Label* addALabelTTF(eng::Node* parent, const std::string& fontFile, const std::string& text,
                         int fontSize, eng::Vec2 position, int zOrder, eng::Vec2 anchor, int alignment,
                         float scale) {
    eng::Label* label = eng::Label::createWithTTF(fontFile, text, fontSize, toAlignment(alignment));
    // Null is passed on to the caller. CustomButton::SetText stores it as it is, so its next call
    // tries to create the label again.
    if (!label) return nullptr;
    if (parent) parent->addChild(label, zOrder);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    label->setScale(scale);
    return label;
}

eng::Label* addALabelTTF_Stroke(eng::Node* parent, const std::string& fontFile, const std::string& text,
                                int fontSize, int outlineWidth, eng::Vec2 position, int zOrder,
                                eng::Vec2 anchor, eng::Color3B outlineColour, eng::Color3B fillColour,
                                int alignment, float scale) {
    eng::FontDefinition def;
    def.fontFile = fontFile;
    def.fontSize = fontSize;
    def.fillColor = fillColour;
    def.outlineEnabled = true;
    def.outlineColor = outlineColour;
    def.outlineWidth = outlineWidth;
    def.alignment = toAlignment(alignment);
    // Created empty and filled by the helper, so the padding spaces are written in one place.
    // Later changes should go through the helper as well, since a plain setString would drop them.
    eng::Label* label = eng::Label::createWithDefinition(def, "");
    if (!label) return nullptr;
    setStringLabelTTF_Stroke(label, text);
    if (parent) parent->addChild(label, zOrder);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    label->setScale(scale);
    return label;
}

void setStringLabelTTF_Stroke(eng::Label* label, const std::string& text) {
    if (label) label->setString(" " + text + " ");
}

void setStringLabelTTF_Stroke(eng::Label* label, int number) {
    if (!label) return;
    // The longest 32-bit value, -2147483648, takes 11 characters; two spaces and the terminator
    // make 14, which fits in 16.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, " %d ", number);
    label->setString(buffer);
}

// A null manager is accepted: the button then works alone and locks no others while held. With a
// null parent the button is returned unattached.
CustomButton* addACustomButton(eng::Node* parent, CustomButonManager* manager, const std::string& normal,
                               const std::string& selected, const std::string& disabled,
                               const std::string& toggle, eng::Vec2 position,
                               const std::function<void()>& onPress, const std::function<void()>& onCancel,
                               const std::function<void()>& onRelease, int zOrder, bool swallowTouches) {
    CustomButton* button = CustomButton::create();
    if (!button) return nullptr;
    // Must come before SetSwallowTouches, which does nothing until setup has created the listener;
    // setup also turns swallowing on, so the caller's choice has to follow it.
    button->setup(manager, normal, selected, disabled, toggle);
    button->setCallBackPress(onPress);
    button->setCallBackCancel(onCancel);
    button->setCallBackRelease(onRelease);
    button->SetSwallowTouches(swallowTouches);
    button->setPosition(position);
    if (parent) parent->addChild(button, zOrder);
    return button;
}
