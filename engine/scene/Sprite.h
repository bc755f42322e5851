#pragma once
// A textured quad: a frame of a texture drawn over the node's content size. Anchor (0.5, 0.5)
// by default.
#include <string>

#include "engine/assets/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

class Sprite : public Node {
public:
    static Sprite* create();                                   // no texture (draws nothing)
    static Sprite* create(const std::string& imagePath);       // an image file; null if missing
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);  // null if not cached
    static Sprite* createWithTexture(Texture* texture);
    ~Sprite() override;
    bool init() override;

    // Shows the frame; the content size becomes the frame's size.
    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);  // nothing if the frame is not cached
    void setTexture(Texture* texture);                  // whole texture
    // Shows rect of the texture (pixels, origin top-left of the texture); content size = rect size.
    void setTextureRect(const Rect& rect);
    Texture* getTexture() const { return texture_; }
    const Rect& getTextureRect() const { return textureRect_; }
    void setFlippedX(bool on) { flippedX_ = on; }
    void setFlippedY(bool on) { flippedY_ = on; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

protected:
    Texture* texture_ = nullptr;  // retained
    Rect textureRect_;
    bool flippedX_ = false, flippedY_ = false;
};

}  // namespace eng
