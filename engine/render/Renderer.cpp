// SDL_Renderer back end of the node-tree renderer.
//
// Every visible quad of a frame is appended to one vertex/index buffer pair; a run of consecutive
// quads that use the same SDL texture is submitted with a single SDL_RenderGeometry call. The
// buffers keep their capacity from frame to frame, so a steady scene allocates nothing per frame.
//
// GPU copies of engine textures and labels are tied to one SDL_Renderer. Each copy remembers the
// renderer context that made it; when that renderer goes away (destroyed, or a software target
// recreated by resize) the context is marked dead, its SDL textures are freed with it, and the next
// draw through a live renderer makes a fresh copy. The engine object frees its copy through the
// installed deleter whenever it dies, before or after the renderer.
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/platform/AppIdentity.h"
#include "engine/platform/Application.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Transition.h"

namespace eng {

namespace {

constexpr const char* kTag = "render";

struct GpuCopy;

// One per SDL_Renderer lifetime. Shared by the renderer and every copy it made, so a copy that
// outlives its renderer can still tell that its SDL texture is already gone.
struct GpuContext {
    SDL_Renderer* renderer = nullptr;  // null once the renderer is destroyed
    std::unordered_set<GpuCopy*> copies;
};

// The renderer-owned part of a Texture or Label: its SDL texture and what it was made from.
struct GpuCopy {
    std::shared_ptr<GpuContext> context;
    SDL_Texture* texture = nullptr;  // null when the upload failed (not retried until the source changes)
    int width = 0, height = 0;       // texture pixels
};

// ---- screenshots ----------------------------------------------------------------------------

// An SDL stream that appends what is written to a byte vector (the PNG encoder's output).
SDL_RWops* openMemorySink(std::vector<unsigned char>& bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return Sint64(static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        // Only asking where the end is (nothing seeks back in a PNG being written).
        const Sint64 end = Sint64(static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1)->size());
        if ((whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0) return end;
        if (whence == RW_SEEK_SET && offset == end) return end;
        return SDL_SetError("the screenshot's memory stream cannot seek");
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* out = static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1);
        const auto* bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size * count);
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

// The surface as a PNG file at path, whole or not at all: encoded in memory, then written with
// every write, the flush and the close checked (a full disk may only tell at the close). A regular
// file left half written is removed (a device such as /dev/full is left alone). False, after a
// warning naming the path and the reason, on failure.
bool writePng(SDL_Surface* surface, const std::string& path) {
    std::vector<unsigned char> png;
    SDL_RWops* sink = openMemorySink(png);
    if (!sink || IMG_SavePNG_RW(surface, sink, 1) != 0 || png.empty()) {
        ENG_LOGW(kTag, "screenshot %s: cannot encode the PNG: %s", path.c_str(), IMG_GetError());
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        ENG_LOGW(kTag, "screenshot %s: cannot create the file: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    int error = ok ? 0 : errno;
    if (std::fflush(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ENG_LOGW(kTag, "screenshot %s: cannot write the file: %s", path.c_str(), std::strerror(error));
        if (regular) std::remove(path.c_str());
    }
    return ok;
}

void deleteGpuCopy(void* handle) {
    auto* copy = static_cast<GpuCopy*>(handle);
    if (!copy) return;
    if (copy->context) {
        if (copy->texture && copy->context->renderer) SDL_DestroyTexture(copy->texture);
        copy->context->copies.erase(copy);
    }
    delete copy;
}

uint8_t mulByte(uint8_t v, float factor) {
    float r = float(v) * factor;
    if (r <= 0) return 0;
    if (r >= 255) return 255;
    return uint8_t(r + 0.5f);
}

class SdlNodeRenderer final : public Renderer {
public:
    // owned: the SDL_Renderer (and target surface) belong to this object.
    SdlNodeRenderer(SDL_Renderer* renderer, SDL_Surface* target, bool owned)
        : renderer_(renderer), target_(target), owned_(owned) {
        newContext();
    }

    ~SdlNodeRenderer() override { releaseTarget(); }

    void draw(Scene* scene, const View& view) override {
        stats_ = RenderStats();
        presentedSinceDraw_ = false;
        if (!renderer_) return;
        SDL_RenderSetClipRect(renderer_, nullptr);
        const Color3B bars = appIdentity().barColour;
        SDL_SetRenderDrawColor(renderer_, bars.r, bars.g, bars.b, 255);
        SDL_RenderClear(renderer_);
        if (scene) drawTree(scene, view);
        finishCommands();
    }

    void drawOverlay(Node* root, const View& view) override {
        if (!renderer_ || !root) return;
        drawTree(root, view);
        finishCommands();
    }

    void present() override {
        if (!renderer_) return;
        if (owned_) {
            SDL_RenderFlush(renderer_);
        } else {
            SDL_RenderPresent(renderer_);
            presentedSinceDraw_ = true;
        }
    }

    bool saveScreenshot(const std::string& path) override {
        if (!renderer_) return false;
        if (target_) {
            SDL_RenderFlush(renderer_);
            return writePng(target_, path);
        }
        // A window's back buffer is undefined once presented, so it can only be read in between.
        if (presentedSinceDraw_) {
            ENG_LOGW(kTag, "screenshot %s: the frame was already presented", path.c_str());
            return false;
        }
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!shot) return false;
        bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0;
        if (!ok) ENG_LOGW(kTag, "screenshot %s: cannot read the frame: %s", path.c_str(), SDL_GetError());
        ok = ok && writePng(shot, path);
        SDL_FreeSurface(shot);
        return ok;
    }

    void resize(int widthPixels, int heightPixels) override {
        if (!owned_) return;  // a window's renderer follows its window
        if (widthPixels <= 0 || heightPixels <= 0) {
            ENG_LOGW(kTag, "ignoring resize to %dx%d", widthPixels, heightPixels);
            return;
        }
        if (target_ && target_->w == widthPixels && target_->h == heightPixels) return;
        releaseTarget();
        createSoftwareTarget(widthPixels, heightPixels, renderer_, target_);
        newContext();
    }

    RenderStats lastStats() const override { return stats_; }
    SDL_Renderer* sdlRenderer() const override { return renderer_; }

    static bool createSoftwareTarget(int w, int h, SDL_Renderer*& renderer, SDL_Surface*& target) {
        renderer = nullptr;
        target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!target) {
            ENG_LOGE(kTag, "cannot create a %dx%d target: %s", w, h, SDL_GetError());
            return false;
        }
        renderer = SDL_CreateSoftwareRenderer(target);
        if (!renderer) {
            ENG_LOGE(kTag, "cannot create the software renderer: %s", SDL_GetError());
            SDL_FreeSurface(target);
            target = nullptr;
            return false;
        }
        return true;
    }

private:
    // ---- frame -----------------------------------------------------------------------------

    void drawTree(Node* root, const View& view) {
        presentedSinceDraw_ = false;
        // Untextured quads (colour overlays) blend by the renderer's draw blend mode.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        clipToViewport(view);
        viewVisible_ = view.getVisibleSize();
        drawNode(root, view.canvasToSurface(), 1.0f);
        flush();
    }

    // The canvas's part of the surface; the rest (letterbox and presentation bars) keeps the bar
    // colour.
    void clipToViewport(const View& view) {
        const Rect vp = view.getViewportOnSurface();
        SDL_Rect clip;
        clip.x = int(std::lround(vp.origin.x));
        clip.y = int(std::lround(vp.origin.y));
        clip.w = int(std::lround(vp.origin.x + vp.size.width)) - clip.x;
        clip.h = int(std::lround(vp.origin.y + vp.size.height)) - clip.y;
        if (clip.w <= 0 || clip.h <= 0) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            return;
        }
        SDL_RenderSetClipRect(renderer_, &clip);
    }

    // Software targets run the queued commands now, so the surface holds the frame.
    void finishCommands() {
        if (owned_) SDL_RenderFlush(renderer_);
    }

    // parent: the parent's node-to-pixels transform. opacityFactor: an extra 0..1 multiplier of
    // the whole subtree (a cross-fading scene).
    void drawNode(Node* node, const Transform& parent, float opacityFactor) {
        if (!node->isVisible()) return;
        if (auto* transition = dynamic_cast<TransitionScene*>(node)) {
            drawTransition(transition, parent, opacityFactor);
            return;
        }
        const Transform world = parent * node->getNodeToParentTransform();
        const std::vector<Node*>& children = node->sortedChildren();
        std::size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
            drawNode(children[i], world, opacityFactor);
        drawSelf(node, world, opacityFactor);
        for (; i < children.size(); ++i) drawNode(children[i], world, opacityFactor);
    }

    void drawTransition(TransitionScene* t, const Transform& parent, float opacityFactor) {
        const Transform world = parent * t->getNodeToParentTransform();
        Scene* in = t->getInScene();
        Scene* out = t->getOutScene();
        switch (t->getKind()) {
            case TransitionScene::Kind::FadeColor: {
                Scene* shown = t->showsInScene() ? in : out;
                if (shown) drawNode(shown, world, opacityFactor);
                const Color3B c = t->getColor();
                Color4B colour(c, mulByte(t->overlayAlpha(), opacityFactor));
                // The full visible canvas, in canvas points.
                addColourRect(Rect(0, 0, viewVisible_.width, viewVisible_.height), world, colour);
                break;
            }
            case TransitionScene::Kind::CrossFade: {
                float progress = std::clamp(t->getProgress(), 0.0f, 1.0f);
                if (out) drawNode(out, world, opacityFactor);
                if (in) drawNode(in, world, opacityFactor * progress);
                break;
            }
            default:  // slides: both scenes are moved by the transition itself
                if (out) drawNode(out, world, opacityFactor);
                if (in) drawNode(in, world, opacityFactor);
                break;
        }
    }

    void drawSelf(Node* node, const Transform& world, float opacityFactor) {
        if (auto* sprite = dynamic_cast<Sprite*>(node)) {
            drawSprite(sprite, world, opacityFactor);
        } else if (auto* label = dynamic_cast<Label*>(node)) {
            drawLabel(label, world, opacityFactor);
        }
    }

    static Color4B vertexColour(Node* node, float opacityFactor) {
        return Color4B(node->getDisplayedColor(), mulByte(node->getDisplayedOpacity(), opacityFactor));
    }

    void drawSprite(Sprite* sprite, const Transform& world, float opacityFactor) {
        Texture* texture = sprite->getTexture();
        if (!texture) return;
        const Size size = sprite->getContentSize();
        if (size.width <= 0 || size.height <= 0) return;
        const Color4B colour = vertexColour(sprite, opacityFactor);
        if (colour.a == 0) return;
        GpuCopy* copy = textureCopy(texture);
        if (!copy || !copy->texture) return;

        const Rect r = sprite->getTextureRect();
        const float tw = float(copy->width), th = float(copy->height);
        if (r.origin.x >= 0 && r.origin.y >= 0 && r.origin.x + r.size.width <= tw && r.origin.y + r.size.height <= th) {
            float u0 = r.origin.x / tw, u1 = (r.origin.x + r.size.width) / tw;
            float vTop = r.origin.y / th, vBottom = (r.origin.y + r.size.height) / th;
            if (sprite->isFlippedX()) std::swap(u0, u1);
            if (sprite->isFlippedY()) std::swap(vTop, vBottom);
            addQuad(copy->texture, world, Rect(0, 0, size.width, size.height), colour, u0, vTop, u1, vBottom);
            return;
        }
        addClampedQuads(copy->texture, world, size, colour, r, tw, th, sprite->isFlippedX(), sprite->isFlippedY());
    }

    // A texture rectangle that reaches past its texture (a strip meant to be wider than any
    // canvas, on a canvas wider still) shows the texture's edge there, as a GPU's clamp-to-edge
    // sampling would: the quad is cut at the texture's edges, the part inside shows the texture and
    // each part outside its edge row or column of texels stretched over it. SDL refuses texture coordinates outside
    // 0..1 (and with them the whole batch), so none are handed to it.
    void addClampedQuads(SDL_Texture* texture, const Transform& m, Size size, Color4B colour, const Rect& r, float tw,
                         float th, bool flipX, bool flipY) {
        // Along one axis: up to three spans of the rectangle (before, inside, past the texture),
        // each as its part of the content box (0..1) and the texture coordinates it samples.
        struct Span {
            float from, to;  // of the content box, 0..1
            float t0, t1;    // texture coordinates
        };
        auto spans = [](float origin, float length, float extent, Span out[3]) {
            int n = 0;
            const float end = origin + length;
            // The first and the last texel, whole: a span of no size would be no rectangle to
            // SDL's software renderer, which copies axis-aligned quads as scaled blits.
            const float first0 = 0, first1 = 1 / extent, last0 = (extent - 1) / extent, last1 = 1;
            const float cuts[4] = {origin, std::clamp(0.0f, origin, end), std::clamp(extent, origin, end), end};
            for (int i = 0; i < 3; ++i) {
                const float a = cuts[i], b = cuts[i + 1];
                if (!(b > a)) continue;
                Span s;
                s.from = (a - origin) / length;
                s.to = (b - origin) / length;
                if (i == 0) {
                    s.t0 = first0;
                    s.t1 = first1;
                } else if (i == 2) {
                    s.t0 = last0;
                    s.t1 = last1;
                } else {
                    s.t0 = a / extent;
                    s.t1 = b / extent;
                }
                out[n++] = s;
            }
            return n;
        };
        if (!(r.size.width > 0) || !(r.size.height > 0) || !(tw > 0) || !(th > 0)) return;
        Span xs[3], ys[3];
        const int nx = spans(r.origin.x, r.size.width, tw, xs);
        const int ny = spans(r.origin.y, r.size.height, th, ys);
        for (int i = 0; i < nx; ++i) {
            for (int j = 0; j < ny; ++j) {
                Span x = xs[i], y = ys[j];
                // Texture y runs down from the top, the node's up from the bottom; flips mirror.
                float left = x.from, right = x.to, u0 = x.t0, u1 = x.t1;
                if (flipX) {
                    left = 1 - x.to;
                    right = 1 - x.from;
                    std::swap(u0, u1);
                }
                float bottom = 1 - y.to, top = 1 - y.from, vTop = y.t0, vBottom = y.t1;
                if (flipY) {
                    bottom = y.from;
                    top = y.to;
                    std::swap(vTop, vBottom);
                }
                const Rect part(left * size.width, bottom * size.height, (right - left) * size.width,
                                (top - bottom) * size.height);
                addQuad(texture, m, part, colour, u0, vTop, u1, vBottom);
            }
        }
    }

    void drawLabel(Label* label, const Transform& world, float opacityFactor) {
        const Size size = label->getContentSize();
        if (size.width <= 0 || size.height <= 0) return;
        const Color4B colour = vertexColour(label, opacityFactor);
        if (colour.a == 0) return;
        GpuCopy* copy = labelCopy(label);
        if (!copy || !copy->texture) return;
        addQuad(copy->texture, world, Rect(0, 0, size.width, size.height), colour, 0, 0, 1, 1);
    }

    // ---- quads and batches ------------------------------------------------------------------

    // A rectangle of a node's content box (node units) through its node-to-pixels transform.
    // (u0, vTop) is the texture coordinate of its top-left corner, (u1, vBottom) of the
    // bottom-right one.
    void addQuad(SDL_Texture* texture, const Transform& m, const Rect& box, Color4B colour, float u0,
                 float vTop, float u1, float vBottom) {
        if (texture != batchTexture_) {
            flush();
            batchTexture_ = texture;
        }
        const SDL_Color c{colour.r, colour.g, colour.b, colour.a};
        const float x0 = box.origin.x, y0 = box.origin.y;
        const float x1 = x0 + box.size.width, y1 = y0 + box.size.height;
        const Vec2 p0 = m.apply(Vec2(x0, y0));
        const Vec2 p1 = m.apply(Vec2(x1, y0));
        const Vec2 p2 = m.apply(Vec2(x1, y1));
        const Vec2 p3 = m.apply(Vec2(x0, y1));
        const int base = int(vertices_.size());
        vertices_.push_back(SDL_Vertex{SDL_FPoint{p0.x, p0.y}, c, SDL_FPoint{u0, vBottom}});
        vertices_.push_back(SDL_Vertex{SDL_FPoint{p1.x, p1.y}, c, SDL_FPoint{u1, vBottom}});
        vertices_.push_back(SDL_Vertex{SDL_FPoint{p2.x, p2.y}, c, SDL_FPoint{u1, vTop}});
        vertices_.push_back(SDL_Vertex{SDL_FPoint{p3.x, p3.y}, c, SDL_FPoint{u0, vTop}});
        // Split along the 1-3 diagonal: SDL's software renderer recognises this layout as an
        // axis-aligned rectangle and copies it as a (much faster) scaled blit instead of
        // rasterising two triangles; other renderers do not care.
        const int quad[6] = {base, base + 1, base + 3, base + 1, base + 2, base + 3};
        indices_.insert(indices_.end(), quad, quad + 6);
        ++stats_.quads;
    }

    // An untextured rectangle given in the node space of `m`.
    void addColourRect(const Rect& rect, const Transform& m, Color4B colour) {
        if (colour.a == 0) return;
        if (batchTexture_ != nullptr || !untexturedBatch_) {
            flush();
            batchTexture_ = nullptr;
            untexturedBatch_ = true;
        }
        addQuad(nullptr, m, rect, colour, 0, 0, 0, 0);
    }

    void flush() {
        if (!indices_.empty()) {
            if (SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), int(vertices_.size()),
                                   indices_.data(), int(indices_.size())) != 0) {
                ENG_LOGW(kTag, "SDL_RenderGeometry failed: %s", SDL_GetError());
            }
            ++stats_.drawCalls;
        }
        vertices_.clear();
        indices_.clear();
        batchTexture_ = nullptr;
        untexturedBatch_ = false;
    }

    // ---- GPU copies -------------------------------------------------------------------------

    void newContext() {
        context_ = std::make_shared<GpuContext>();
        context_->renderer = renderer_;
    }

    // Frees every SDL texture this renderer made, then the renderer itself when owned.
    void releaseTarget() {
        if (context_) {
            for (GpuCopy* copy : context_->copies) {
                if (copy->texture && renderer_) SDL_DestroyTexture(copy->texture);
                copy->texture = nullptr;
            }
            context_->copies.clear();
            context_->renderer = nullptr;
            context_.reset();
        }
        vertices_.clear();
        indices_.clear();
        batchTexture_ = nullptr;
        if (owned_) {
            if (renderer_) SDL_DestroyRenderer(renderer_);
            if (target_) SDL_FreeSurface(target_);
        }
        renderer_ = nullptr;
        target_ = nullptr;
    }

    // Returns this renderer's copy in the slot, replacing a copy made by another (or a dead)
    // renderer. `fresh` is set when the copy was just made and must be filled.
    GpuCopy* ownCopy(void*& handle, void (*&deleter)(void*), bool& fresh) {
        fresh = false;
        if (handle && deleter == &deleteGpuCopy &&
            static_cast<GpuCopy*>(handle)->context == context_) {
            return static_cast<GpuCopy*>(handle);
        }
        if (handle && deleter) deleter(handle);
        auto* copy = new GpuCopy;
        copy->context = context_;
        context_->copies.insert(copy);
        handle = copy;
        deleter = &deleteGpuCopy;
        fresh = true;
        return copy;
    }

    // Uploads the pixels of `surface` into the copy, reusing its SDL texture when the size is the
    // same. On failure the copy is left without a texture.
    void upload(GpuCopy* copy, SDL_Surface* surface, bool linear, const char* what) {
        if (!surface || surface->w <= 0 || surface->h <= 0) {
            ENG_LOGW(kTag, "%s has no pixels", what);
            destroyTexture(copy);
            return;
        }
        SDL_Surface* rgba = surface;
        if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
            rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
            if (!rgba) {
                ENG_LOGW(kTag, "%s: cannot convert pixels: %s", what, SDL_GetError());
                destroyTexture(copy);
                return;
            }
        }
        if (copy->texture && (copy->width != rgba->w || copy->height != rgba->h)) destroyTexture(copy);
        if (!copy->texture) {
            copy->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                              SDL_TEXTUREACCESS_STATIC, rgba->w, rgba->h);
            if (!copy->texture) {
                ENG_LOGW(kTag, "%s: cannot create a %dx%d texture: %s", what, rgba->w, rgba->h,
                         SDL_GetError());
            }
        }
        if (copy->texture) {
            copy->width = rgba->w;
            copy->height = rgba->h;
            bool locked = SDL_MUSTLOCK(rgba) && SDL_LockSurface(rgba) == 0;
            if (SDL_UpdateTexture(copy->texture, nullptr, rgba->pixels, rgba->pitch) != 0)
                ENG_LOGW(kTag, "%s: upload failed: %s", what, SDL_GetError());
            if (locked) SDL_UnlockSurface(rgba);
            SDL_SetTextureBlendMode(copy->texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(copy->texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        }
        if (rgba != surface) SDL_FreeSurface(rgba);
    }

    void destroyTexture(GpuCopy* copy) {
        if (copy->texture) SDL_DestroyTexture(copy->texture);
        copy->texture = nullptr;
        copy->width = copy->height = 0;
    }

    GpuCopy* textureCopy(Texture* texture) {
        bool fresh = false;
        GpuCopy* copy = ownCopy(texture->rendererHandle, texture->rendererDeleter, fresh);
        if (fresh || texture->rendererVersion != texture->getVersion()) {
            texture->rendererVersion = texture->getVersion();
            upload(copy, texture->getSurface(), texture->isAntialiased(),
                   texture->getKey().empty() ? "texture" : texture->getKey().c_str());
        }
        return copy;
    }

    GpuCopy* labelCopy(Label* label) {
        bool fresh = false;
        GpuCopy* copy = ownCopy(label->rendererHandle, label->rendererDeleter, fresh);
        if (fresh || label->rendererVersion != label->getRenderVersion()) {
            label->rendererVersion = label->getRenderVersion();
            SDL_Surface* surface = label->renderedSurface();
            if (surface) {
                upload(copy, surface, true, "label");
            } else {
                destroyTexture(copy);  // empty text or no font: nothing to draw, nothing to report
            }
        }
        return copy;
    }

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* target_ = nullptr;  // software target; null for a window
    bool owned_ = false;
    bool presentedSinceDraw_ = false;
    std::shared_ptr<GpuContext> context_;
    RenderStats stats_;
    Size viewVisible_;
    // The batch being built: quads of batchTexture_ (null + untexturedBatch_ for colour quads).
    SDL_Texture* batchTexture_ = nullptr;
    bool untexturedBatch_ = false;
    std::vector<SDL_Vertex> vertices_;  // capacity kept across frames
    std::vector<int> indices_;
};

}  // namespace

Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::createForWindow(SDL_Renderer* renderer) {
    if (!renderer) {
        ENG_LOGE(kTag, "createForWindow without an SDL renderer");
        return nullptr;
    }
    return std::make_unique<SdlNodeRenderer>(renderer, nullptr, false);
}

std::unique_ptr<Renderer> Renderer::createSoftware(int widthPixels, int heightPixels) {
    if (widthPixels <= 0 || heightPixels <= 0) {
        ENG_LOGE(kTag, "software target of %dx%d pixels", widthPixels, heightPixels);
        return nullptr;
    }
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* target = nullptr;
    if (!SdlNodeRenderer::createSoftwareTarget(widthPixels, heightPixels, renderer, target))
        return nullptr;
    return std::make_unique<SdlNodeRenderer>(renderer, target, true);
}

}  // namespace eng
