/*
 * Measures multi-line text with SDL_ttf and rasterises it on demand into one RGBA surface per
 * label. Changes to text, colour, outline or alignment mark the surface stale and raise
 * renderVersion_; those that can alter the size also measure again through relayout.
 * renderedSurface later draws into a surface of exactly the measured size, so both walk the lines
 * with the same splitter, line skip and outline margin. Font handles are borrowed from a cache
 * shared by all labels.
 */
#include "engine/scene/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"

namespace eng {

namespace {
// Fonts by (full path, size, outline), opened once and kept for the process (game thread only);
// closed at exit. A font that failed to open is remembered as null so it is neither retried nor
// logged again.
struct FontCache {
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts;
    // True only when this cache started SDL_ttf itself, so its destructor never shuts down a
    // library that other code initialised.
    bool initialisedTtf = false;
    ~FontCache() {
        for (auto& entry : fonts) {
            if (entry.second) TTF_CloseFont(entry.second);
        }
        if (initialisedTtf) TTF_Quit();
    }
};

// The outline is part of the key because TTF_SetFontOutline changes the handle itself: plain and
// outlined text of one size need two separately opened fonts.
TTF_Font* fontFor(const std::string& fontFile, int size, int outline) {
    static FontCache cache;
    if (fontFile.empty() || size <= 0) return nullptr;
    const std::string path = Files::fullPath(fontFile);
    auto key = std::make_tuple(path, size, outline);
    auto it = cache.fonts.find(key);
    if (it != cache.fonts.end()) return it->second;
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            ENG_LOGE("label", "TTF_Init failed: %s", TTF_GetError());
            return nullptr;  // not cached: a later call may succeed
        }
        cache.initialisedTtf = true;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), size);
    if (!font) {
        // Keyed by path alone, so a missing file asked for at sizes 24 and 32 is logged once,
        // although each size caches its own null.
        static std::set<std::string> reported;
        if (reported.insert(path).second) ENG_LOGW("label", "cannot open font '%s': %s", path.c_str(), TTF_GetError());
    } else if (outline > 0) {
        TTF_SetFontOutline(font, outline);
    }
    cache.fonts.emplace(std::move(key), font);
    return font;
}

// Takes ownership of its argument, which is freed even when the conversion fails; the caller frees
// the result. RGBA32 fixes the byte order as R, G, B, A, which composite relies on when it indexes
// bytes.
SDL_Surface* toRgba(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    return converted;
}

// Source-over of a straight-alpha RGBA32 picture onto dst at (x, y), clipped.
void composite(SDL_Surface* dst, SDL_Surface* src, int x, int y) {
    if (!dst || !src) return;
    SDL_LockSurface(dst);
    SDL_LockSurface(src);
    for (int sy = 0; sy < src->h; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst->h) continue;
        const uint8_t* sp = static_cast<const uint8_t*>(src->pixels) + sy * src->pitch;
        uint8_t* dp = static_cast<uint8_t*>(dst->pixels) + dy * dst->pitch;
        for (int sx = 0; sx < src->w; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= dst->w) continue;
            const uint8_t* s = sp + sx * 4;
            uint8_t* d = dp + dx * 4;
            const unsigned sa = s[3];
            if (sa == 0) continue;
            const unsigned da = d[3];
            // Half-transparent white (sa 128) over opaque black: 128 * 255 + 255 * 127 = 65025, so
            // alpha is 255 and each channel 255 * 128 * 255 / 65025 = 128. Over an empty pixel (da
            // 0) the source colour comes through unchanged.
            const unsigned outA255 = sa * 255 + da * (255 - sa);  // alpha x 255
            if (outA255 == 0) continue;
            for (int c = 0; c < 3; ++c) {
                d[c] = uint8_t((s[c] * sa * 255 + d[c] * da * (255 - sa)) / outA255);
            }
            d[3] = uint8_t(outA255 / 255);
        }
    }
    SDL_UnlockSurface(src);
    SDL_UnlockSurface(dst);
}

// Calls fn once per line, blank ones included: "12\n\n7" gives indexes 0, 1, 2 and a trailing
// newline adds an empty last line. The line is overwritten on the next step, so fn must not keep
// the reference or start another walk with the same buffer.
template <typename Fn>
void forEachLine(const std::string& text, std::string& line, Fn fn) {
    std::size_t start = 0;
    int index = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        line.assign(text, start, end == std::string::npos ? std::string::npos : end - start);
        fn(index++, line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Scratch line buffer: keeps its capacity, so re-measuring a changing score allocates nothing here.
std::string& lineBuffer() {
    static std::string line;
    return line;
}
}  // namespace

Label* Label::createWithTTF(const std::string& fontFile, const std::string& text, int fontSize,
                            TextHAlignment alignment) {
    FontDefinition def;
    def.fontFile = fontFile;
    def.fontSize = fontSize;
    def.alignment = alignment;
    return createWithDefinition(def, text);
}

// The label comes back autoreleased, so a caller that wants it beyond the pool's next drain must
// retain it. A font that cannot be opened does not fail creation; the label then has zero size.
Label* Label::createWithDefinition(const FontDefinition& def, const std::string& text) {
    auto* label = new (std::nothrow) Label();
    if (!label || !label->init()) {
        delete label;
        return nullptr;
    }
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->def_ = def;
    label->text_ = text;
    // Must precede relayout, which measures with the font chosen here.
    label->resolveFonts();
    label->relayout();
    label->autorelease();
    return label;
}

// The fonts are left alone, as the cache owns them and other labels may share them.
Label::~Label() {
    if (surface_) SDL_FreeSurface(surface_);
    if (rendererDeleter && rendererHandle) rendererDeleter(rendererHandle);
}

int Label::outlinePixels() const { return def_.outlineEnabled ? std::max(0, def_.outlineWidth) : 0; }

// Has to run again whenever the font file, size or outline width changes, since each combination
// is a different cached handle.
void Label::resolveFonts() {
    font_ = fontFor(def_.fontFile, def_.fontSize, 0);
    const int outline = outlinePixels();
    outlineFont_ = outline > 0 ? fontFor(def_.fontFile, def_.fontSize, outline) : nullptr;
}

bool Label::hasFont() const { return font_ != nullptr; }

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

// Colour does not affect the measurements, so the picture is redrawn without a new layout.
void Label::setTextColor(const Color3B& color) {
    if (color == def_.fillColor) return;
    def_.fillColor = color;
    surfaceDirty_ = true;
    ++renderVersion_;
}

// A width of zero or less switches the outline off. The outline widens the content box on all
// sides, hence the full relayout.
void Label::enableOutline(const Color3B& color, int width) {
    def_.outlineEnabled = width > 0;
    def_.outlineColor = color;
    def_.outlineWidth = std::max(0, width);
    resolveFonts();
    relayout();
}

void Label::setAlignment(TextHAlignment alignment) {
    if (alignment == def_.alignment) return;
    def_.alignment = alignment;
    surfaceDirty_ = true;
    ++renderVersion_;
}

// Three lines, the widest 100 pixels, with a line skip of 30 and an outline of 2 give 104 x 94.
// Without a font or text the size is zero.
void Label::relayout() {
    surfaceDirty_ = true;
    ++renderVersion_;
    auto* font = static_cast<TTF_Font*>(font_);
    if (!font || text_.empty()) {
        setContentSize(Size(0, 0));
        return;
    }
    int widest = 0, lines = 0;
    forEachLine(text_, lineBuffer(), [&](int, const std::string& line) {
        int w = 0, h = 0;
        // Blank lines, and lines that fail to measure, count as zero width but still take up a
        // line of height.
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) w = 0;
        widest = std::max(widest, w);
        ++lines;
    });
    const int outline = outlinePixels();
    setContentSize(Size(float(widest + 2 * outline), float(lines * TTF_FontLineSkip(font) + 2 * outline)));
}

// The label keeps ownership of the returned surface, which stays valid until a redraw after a
// change or the label's destruction. Null means nothing to draw.
SDL_Surface* Label::renderedSurface() {
    if (!surfaceDirty_) return surface_;
    // Cleared before drawing, so a failure is also remembered: null is returned until the next
    // change instead of retrying on each call.
    surfaceDirty_ = false;
    if (surface_) {
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
    }
    auto* font = static_cast<TTF_Font*>(font_);
    const int width = int(contentSize_.width), height = int(contentSize_.height);
    if (!font || text_.empty() || width <= 0 || height <= 0) return nullptr;
    const int outline = outlinePixels();
    auto* outlineFont = static_cast<TTF_Font*>(outlineFont_);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
        ENG_LOGW("label", "cannot make a %dx%d text surface: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_FillRect(surface_, nullptr, 0);
    const int skip = TTF_FontLineSkip(font);
    const SDL_Color fill{def_.fillColor.r, def_.fillColor.g, def_.fillColor.b, 255};
    const SDL_Color stroke{def_.outlineColor.r, def_.outlineColor.g, def_.outlineColor.b, 255};
    forEachLine(text_, lineBuffer(), [&](int index, const std::string& line) {
        if (line.empty()) return;
        SDL_Surface* glyphs = toRgba(TTF_RenderUTF8_Blended(font, line.c_str(), fill));
        if (!glyphs) return;
        const int avail = width - 2 * outline;
        int x = 0;
        if (def_.alignment == TextHAlignment::Center) x = (avail - glyphs->w) / 2;
        if (def_.alignment == TextHAlignment::Right) x = avail - glyphs->w;
        const int y = index * skip;
        if (outlineFont) {
            // The outlined rendering is 2 x outline larger; the fill sits over its middle.
            SDL_Surface* edge = toRgba(TTF_RenderUTF8_Blended(outlineFont, line.c_str(), stroke));
            // Drawn before the fill so the fill stays on top. If the outline failed to render,
            // edge is null, composite ignores it and the fill still appears.
            composite(surface_, edge, x, y);
            if (edge) SDL_FreeSurface(edge);
        }
        composite(surface_, glyphs, x + outline, y + outline);
        SDL_FreeSurface(glyphs);
    });
    return surface_;
}

}  // namespace eng
