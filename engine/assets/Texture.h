#pragma once
// Decoded pictures (pixels kept in CPU memory as SDL surfaces; the renderer makes GPU copies),
// the texture cache, sprite frames and the sprite-frame cache. Game thread only.
#include <map>
#include <string>
#include <unordered_map>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

struct SDL_Surface;

namespace eng {

class Texture : public Ref {
public:
    // Takes ownership of surface (converted to RGBA32). Returns null (autoreleased otherwise).
    static Texture* createWithSurface(SDL_Surface* surface, const std::string& key);
    ~Texture() override;
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return Size(float(width_), float(height_)); }
    SDL_Surface* getSurface() const { return surface_; }
    const std::string& getKey() const { return key_; }
    // Nearest-neighbour sampling (aliased) instead of linear filtering.
    void setAliasTexParameters() { antialias_ = false; ++version_; }
    void setAntiAliasTexParameters() { antialias_ = true; ++version_; }
    bool isAntialiased() const { return antialias_; }
    // Bumped whenever the pixels or sampling change, so a renderer knows to refresh its copy.
    unsigned getVersion() const { return version_; }
    // New pixels for the whole texture (takes ownership of surface, converted to RGBA32); the
    // version bumps. False (surface freed, pixels kept) when it cannot be converted.
    bool replacePixels(SDL_Surface* surface);
    // Renderer-owned GPU copy; the renderer installs a deleter that runs when this texture dies.
    void* rendererHandle = nullptr;
    unsigned rendererVersion = 0;
    void (*rendererDeleter)(void*) = nullptr;

private:
    Texture() = default;
    SDL_Surface* surface_ = nullptr;
    int width_ = 0, height_ = 0;
    bool antialias_ = true;
    unsigned version_ = 1;
    std::string key_;
};

class TextureCache {
public:
    static TextureCache* getInstance();
    // Loads (once) the image at a media path; null when missing or undecodable. A picture that
    // is expected (below) and has not arrived yet gives a transparent texture of its size.
    Texture* addImage(const std::string& path);
    // Pictures a host delivers after the start (the browser streams those its first frame does
    // not show). expectImage announces one, with its size in pixels: until imageArrived, addImage
    // gives a transparent texture of that size, so whatever is built from it is laid out as it
    // will be and simply shows once the pixels are in. imageArrived decodes the file into that
    // texture, if one was made meanwhile (false, logged, when it cannot be decoded).
    void expectImage(const std::string& path, int width, int height);
    bool imageArrived(const std::string& path);
    bool isExpected(const std::string& path) const { return expected_.count(path) != 0; }
    Texture* getTextureForKey(const std::string& path) const;
    // Drops every texture that only the cache still holds.
    void removeUnusedTextures();
    void removeAllTextures();
    std::size_t size() const { return textures_.size(); }

private:
    std::unordered_map<std::string, Texture*> textures_;  // retained
    std::unordered_map<std::string, Size> expected_;      // not arrived yet -> size, pixels
};

// A rectangle of a texture, in texture pixels with the origin at the texture's top-left corner.
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture* texture, const Rect& rect);
    ~SpriteFrame() override;
    Texture* getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    Size getOriginalSize() const { return rect_.size; }

private:
    SpriteFrame() = default;
    Texture* texture_ = nullptr;  // retained
    Rect rect_;
};

// Sprite sheets are XML property lists (plist), one dictionary at the top with:
//   "frames":   a dictionary: frame name -> dictionary with key "frame" whose string value is
//               "{{x,y},{w,h}}" (pixels, origin top-left of the texture); frames are neither
//               rotated nor trimmed;
//   "metadata": a dictionary with "textureFileName": the sheet's picture, relative to the plist.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    // Adds every frame of the sheet at a media path; returns false (and logs) when unreadable.
    bool addSpriteFramesWithFile(const std::string& plistPath);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeAll();
    std::size_t size() const { return frames_.size(); }

private:
    std::unordered_map<std::string, SpriteFrame*> frames_;  // retained
};

}  // namespace eng
