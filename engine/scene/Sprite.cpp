/*
 * Shows a whole texture or a rectangle of one. The factories look up a texture or frame, return
 * null when it is not found, and otherwise hand it to setTexture or setSpriteFrame. Both setters
 * swap the retained texture and end in setTextureRect, which also sets the node's content size.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Log.h"

namespace eng {

Sprite* Sprite::create() { return createAutoreleased<Sprite>(); }

Sprite* Sprite::create(const std::string& imagePath) {
    Texture* texture = TextureCache::getInstance()->addImage(imagePath);  // logs a missing file once
    if (!texture) return nullptr;
    return createWithTexture(texture);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        ENG_LOGW("sprite", "createWithSpriteFrame: null frame");
        return nullptr;
    }
    Sprite* sprite = create();
    if (sprite) sprite->setSpriteFrame(frame);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        // Callers commonly try a frame name first and a file second, so this is no warning.
        ENG_LOGD("sprite", "no cached frame named '%s'", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    if (!texture) {
        ENG_LOGW("sprite", "createWithTexture: null texture");
        return nullptr;
    }
    Sprite* sprite = create();
    if (sprite) sprite->setTexture(texture);
    return sprite;
}

Sprite::~Sprite() {
    if (texture_) texture_->release();
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) {
        ENG_LOGW("sprite", "setSpriteFrame: null frame ignored");
        return;
    }
    Texture* texture = frame->getTexture();
    // Frames often share a texture, in which case only the rectangle changes. The new texture is
    // retained before the old one is released, and the frame itself is not kept.
    if (texture != texture_) {
        texture->retain();
        if (texture_) texture_->release();
        texture_ = texture;
    }
    setTextureRect(frame->getRect());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        // An unknown name leaves the current picture and size as they were.
        ENG_LOGW("sprite", "setSpriteFrame: no cached frame named '%s'", frameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setTexture(Texture* texture) {
    if (texture != texture_) {
        if (texture) texture->retain();
        if (texture_) texture_->release();
        texture_ = texture;
    }
    // Runs even when the texture is the same, so a sprite showing part of it goes back to the
    // whole picture.
    if (texture_) {
        setTextureRect(Rect(0, 0, float(texture_->getPixelsWide()), float(texture_->getPixelsHigh())));
    } else {
        textureRect_ = Rect();
    }
}

// The size follows the rectangle: one of 64 x 32 at (10, 20) gives a content size of 64 x 32,
// whatever size was set before.
void Sprite::setTextureRect(const Rect& rect) {
    textureRect_ = rect;
    setContentSize(rect.size);
}

}  // namespace eng
