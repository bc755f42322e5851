#pragma once
// TrueType text. Metrics come from SDL_ttf; the picture is rendered on demand by the renderer.
// Multi-line text splits at '\n'; lines are aligned within the widest line. The content size is
// (widest line, lines x line skip), plus twice the outline width on both axes with an outline;
// empty text or a missing font gives (0, 0). Anchor (0.5, 0.5) by default. Fonts are opened once
// per (file, size) for the whole process.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

struct SDL_Surface;

namespace eng {

enum class TextHAlignment { Left = 0, Center = 1, Right = 2 };

struct FontDefinition {
    std::string fontFile;   // media path of a .ttf
    int fontSize = 12;      // points
    Color3B fillColor = Color3B::WHITE;
    bool outlineEnabled = false;
    Color3B outlineColor = Color3B::BLACK;
    int outlineWidth = 0;   // points
    TextHAlignment alignment = TextHAlignment::Center;
};

class Label : public Node {
public:
    static Label* createWithTTF(const std::string& fontFile, const std::string& text, int fontSize,
                                TextHAlignment alignment = TextHAlignment::Left);
    static Label* createWithDefinition(const FontDefinition& def, const std::string& text);
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Fill colour of the glyphs (the node colour still tints the whole label).
    void setTextColor(const Color3B& color);
    void enableOutline(const Color3B& color, int width);
    void setAlignment(TextHAlignment alignment);
    const FontDefinition& getDefinition() const { return def_; }
    // True when the font file could be opened.
    bool hasFont() const;

    // The text as an RGBA surface of exactly the content size, rendered when first asked after a
    // change; owned by the label. Null for empty text or a missing font.
    SDL_Surface* renderedSurface();
    unsigned getRenderVersion() const { return renderVersion_; }
    void* rendererHandle = nullptr;  // renderer-owned GPU copy, freed through rendererDeleter
    unsigned rendererVersion = 0;
    void (*rendererDeleter)(void*) = nullptr;

private:
    Label() = default;
    void relayout();
    int outlinePixels() const;
    void resolveFonts();  // after the font file, size or outline changed
    void* font_ = nullptr;         // TTF_Font of the process-wide cache (not owned)
    void* outlineFont_ = nullptr;  // the same face with the outline set, when outlined
    FontDefinition def_;
    std::string text_;
    SDL_Surface* surface_ = nullptr;
    bool surfaceDirty_ = true;
    unsigned renderVersion_ = 1;
};

}  // namespace eng
