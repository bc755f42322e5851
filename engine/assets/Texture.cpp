/*
 * Turns image files into RGBA32 surfaces held by reference-counted textures, and cuts named frames
 * out of them as plist sheets describe. Loading a sheet asks the texture cache for its picture,
 * then stores each accepted rectangle in the frame cache. Both caches hold one reference per entry
 * and a frame holds one on its texture, so a picture outlives its removal from the texture cache
 * while a frame still uses it. Lookups return borrowed pointers, which a caller must retain to
 * keep.
 */
#include "engine/assets/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <set>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"

namespace eng {

// ---- Texture ---------------------------------------------------------------------------------

namespace {

// Takes ownership of surface; the same pixels as RGBA32, or null (logged).
SDL_Surface* toRgba(SDL_Surface* surface, const std::string& key) {
    // Null passes through, so callers need to test only the result. A surface already in RGBA32
    // comes back as the same pointer, without a copy.
    if (!surface || surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    // The source is freed whether or not the conversion worked, so a caller must not touch its
    // surface after this call.
    SDL_FreeSurface(surface);
    if (!rgba) ENG_LOGW("texture", "cannot convert '%s' to RGBA: %s", key.c_str(), SDL_GetError());
    return rgba;
}

}  // namespace

// Consumes the surface on every path: a failure frees it, and a success leaves it to the texture's
// destructor.
Texture* Texture::createWithSurface(SDL_Surface* surface, const std::string& key) {
    if (!surface) return nullptr;
    SDL_Surface* rgba = toRgba(surface, key);
    if (!rgba) return nullptr;
    auto* texture = new (std::nothrow) Texture();
    if (!texture) {
        SDL_FreeSurface(rgba);
        return nullptr;
    }
    texture->surface_ = rgba;
    texture->width_ = rgba->w;
    texture->height_ = rgba->h;
    texture->key_ = key;
    texture->autorelease();
    return texture;
}

bool Texture::replacePixels(SDL_Surface* surface) {
    SDL_Surface* rgba = toRgba(surface, key_);
    // Leaving before any member changes keeps the old pixels, size and version on failure.
    if (!rgba) return false;
    if (rgba->w != width_ || rgba->h != height_) {
        // Whatever was laid out from the old size keeps it; the new pixels are scaled into it.
        ENG_LOGW("texture", "'%s' is %dx%d, not the %dx%d it was announced with", key_.c_str(), rgba->w, rgba->h,
                 width_, height_);
    }
    // The old surface goes only once its replacement is ready. A pointer obtained earlier from
    // getSurface() is invalid from here on.
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = rgba;
    width_ = rgba->w;
    height_ = rgba->h;
    ++version_;
    return true;
}

Texture::~Texture() {
    // The handle is opaque here, so only the deleter installed with it can free the GPU copy.
    if (rendererDeleter && rendererHandle) rendererDeleter(rendererHandle);
    if (surface_) SDL_FreeSurface(surface_);
}

// ---- TextureCache ----------------------------------------------------------------------------

TextureCache* TextureCache::getInstance() {
    // Lives for the whole process and is never destroyed, so what it holds stays reachable at exit
    // (a destroyed static would drop its pointers before the textures were released).
    static TextureCache* cache = new TextureCache();
    return cache;
}

Texture* TextureCache::addImage(const std::string& path) {
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second;
    const std::string full = Files::fullPath(path);
    auto expected = expected_.find(path);
    SDL_Surface* surface = nullptr;
    // An announced picture is not looked for on disk. Its transparent surface takes the announced
    // size, so a 64x32 announcement gives a 64x32 texture at once.
    if (expected != expected_.end()) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, int(expected->second.width), int(expected->second.height), 32,
                                                 SDL_PIXELFORMAT_RGBA32);  // zeroed: transparent
        if (!surface) ENG_LOGW("texture", "no room for the %s that is on its way: %s", path.c_str(), SDL_GetError());
    } else {
        surface = IMG_Load(full.c_str());
    }
    // Failures are not cached: a later call for the same path tries again, but the set keeps it
    // from logging again.
    if (!surface) {
        static std::set<std::string> reported;  // one line per missing picture, not per attempt
        if (reported.insert(path).second) ENG_LOGW("texture", "cannot load image '%s': %s", full.c_str(), IMG_GetError());
        return nullptr;
    }
    Texture* texture = Texture::createWithSurface(surface, path);
    if (!texture) return nullptr;
    // This reference belongs to the map entry and is given back when the entry is removed.
    texture->retain();
    textures_[path] = texture;
    return texture;
}

void TextureCache::expectImage(const std::string& path, int width, int height) {
    // A path already in the cache is ignored, since addImage would return the cached texture
    // anyway. Announcing a waiting path again replaces its size.
    if (width <= 0 || height <= 0 || textures_.count(path)) return;  // nothing to stand in for
    expected_[path] = Size(float(width), float(height));
}

bool TextureCache::imageArrived(const std::string& path) {
    // Erasing comes first, so that from now on addImage loads the file. A path that was never
    // announced, or has already arrived, counts as success and nothing is loaded.
    if (expected_.erase(path) == 0) return true;
    auto it = textures_.find(path);
    if (it == textures_.end()) return true;  // never asked for: loaded from the file when it is
    const std::string full = Files::fullPath(path);
    SDL_Surface* surface = IMG_Load(full.c_str());
    if (!surface) {
        ENG_LOGW("texture", "cannot load image '%s': %s", full.c_str(), IMG_GetError());
        return false;
    }
    // The texture object stays the same, so sprite frames that hold it need no update.
    return it->second->replacePixels(surface);
}

Texture* TextureCache::getTextureForKey(const std::string& path) const {
    auto it = textures_.find(path);
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 means the cache's own reference is the last one.
        if (it->second->getReferenceCount() == 1) {
            Texture* texture = it->second;
            // The entry is erased before the release, so the map never holds a pointer to a
            // destroyed texture; erase also supplies the next valid iterator.
            it = textures_.erase(it);
            texture->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    std::unordered_map<std::string, Texture*> old;
    // Emptying the member first means that code run by a release sees an empty cache, not entries
    // about to die. Announced pictures stay announced.
    old.swap(textures_);
    for (auto& entry : old) entry.second->release();
}

// ---- SpriteFrame -----------------------------------------------------------------------------

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect) {
    if (!texture) {
        ENG_LOGW("texture", "sprite frame without a texture");
        return nullptr;
    }
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) return nullptr;
    texture->retain();
    frame->texture_ = texture;
    frame->rect_ = rect;
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (texture_) texture_->release();
}

// ---- SpriteFrameCache ------------------------------------------------------------------------

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache* cache = new SpriteFrameCache();  // process lifetime, as the texture cache
    return cache;
}

namespace {
// The value element that follows <key>name</key> in a plist <dict>.
pugi::xml_node dictValue(pugi::xml_node dict, const char* name) {
    // A null dict has no children, so a missing parent simply gives a null result and lookups can
    // be chained without checks.
    for (pugi::xml_node child = dict.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "key") == 0 &&
            std::strcmp(child.child_value(), name) == 0) {
            pugi::xml_node value = child.next_sibling();
            while (value && value.type() != pugi::node_element) value = value.next_sibling();
            return value;
        }
    }
    return pugi::xml_node();
}

// "{{x,y},{w,h}}", blanks allowed anywhere.
bool parseRect(const char* text, Rect& out) {
    std::string compact;
    for (const char* p = text; *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') compact += *p;
    }
    float x, y, w, h;
    char tail = 0;
    // Exactly four conversions must succeed. "{{0,0},{32,16}}" gives 4, while one more character
    // at the end fills tail, gives 5 and is refused.
    if (std::sscanf(compact.c_str(), "{{%f,%f},{%f,%f}}%c", &x, &y, &w, &h, &tail) != 4) return false;
    // The comparisons are negated so that NaN, which sscanf can read, fails them too.
    if (!(w > 0) || !(h > 0) || !(x >= 0) || !(y >= 0)) return false;
    out = Rect(x, y, w, h);
    return true;
}
}  // namespace

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistPath) {
    std::string data;
    if (!Files::readFile(Files::fullPath(plistPath), data)) {
        ENG_LOGW("spriteframes", "cannot read sheet '%s'", plistPath.c_str());
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(data.data(), data.size());
    if (!parsed) {
        ENG_LOGW("spriteframes", "sheet '%s' is not XML: %s", plistPath.c_str(), parsed.description());
        return false;
    }
    pugi::xml_node top = doc.child("plist").child("dict");
    // A bare dict without the plist wrapper is accepted as well.
    if (!top) top = doc.child("dict");
    pugi::xml_node frames = dictValue(top, "frames");
    pugi::xml_node metadata = dictValue(top, "metadata");
    pugi::xml_node textureName = metadata ? dictValue(metadata, "textureFileName") : pugi::xml_node();
    if (!frames || std::strcmp(frames.name(), "dict") != 0 || !textureName || !*textureName.child_value()) {
        ENG_LOGW("spriteframes", "sheet '%s' lacks frames or metadata/textureFileName", plistPath.c_str());
        return false;
    }
    std::string texturePath = textureName.child_value();
    // With "ui/icons.plist" and "icons.png" the path becomes "ui/icons.png". A plist path without
    // a slash leaves the name unchanged.
    if (texturePath[0] != '/') {
        const std::size_t slash = plistPath.rfind('/');
        if (slash != std::string::npos) texturePath = plistPath.substr(0, slash + 1) + texturePath;
    }
    Texture* texture = TextureCache::getInstance()->addImage(texturePath);
    if (!texture) {
        ENG_LOGW("spriteframes", "sheet '%s': picture '%s' missing", plistPath.c_str(), texturePath.c_str());
        return false;
    }
    // For a picture still on its way these are the announced dimensions, so its frames are checked
    // against them.
    const float texW = float(texture->getPixelsWide()), texH = float(texture->getPixelsHigh());
    int added = 0;
    for (pugi::xml_node key = frames.first_child(); key; key = key.next_sibling()) {
        // The loop visits values as well as keys; skipping everything but key elements passes over
        // the dictionaries already handled.
        if (key.type() != pugi::node_element || std::strcmp(key.name(), "key") != 0) continue;
        const std::string name = key.child_value();
        pugi::xml_node entry = key.next_sibling();
        while (entry && entry.type() != pugi::node_element) entry = entry.next_sibling();
        if (!entry || std::strcmp(entry.name(), "dict") != 0 || name.empty()) {
            ENG_LOGW("spriteframes", "sheet '%s': frame '%s' has no dictionary", plistPath.c_str(), name.c_str());
            continue;
        }
        pugi::xml_node frameText = dictValue(entry, "frame");
        Rect rect;
        // Touching the edge is allowed: in a 64 pixel wide texture, x 32 with width 32 ends at 64
        // and passes, while width 33 is refused.
        if (!frameText || !parseRect(frameText.child_value(), rect) || rect.getMaxX() > texW || rect.getMaxY() > texH) {
            ENG_LOGW("spriteframes", "sheet '%s': frame '%s' has a bad rectangle", plistPath.c_str(), name.c_str());
            continue;
        }
        if (SpriteFrame* frame = SpriteFrame::create(texture, rect)) {
            addSpriteFrame(frame, name);
            ++added;
        }
    }
    // Bad frames are skipped one by one, so a sheet succeeds with a single usable frame.
    if (added == 0) {
        ENG_LOGW("spriteframes", "sheet '%s' has no usable frame", plistPath.c_str());
        return false;
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retaining before the old frame is released matters when the same frame is added again under
    // its name: the other order could destroy it.
    frame->retain();
    auto it = frames_.find(name);
    if (it != frames_.end()) {
        SpriteFrame* old = it->second;
        it->second = frame;
        old->release();
    } else {
        frames_.emplace(name, frame);
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeAll() {
    std::unordered_map<std::string, SpriteFrame*> old;
    // Swapped out first for the same reason as in removeAllTextures.
    old.swap(frames_);
    for (auto& entry : old) entry.second->release();
}

}  // namespace eng
