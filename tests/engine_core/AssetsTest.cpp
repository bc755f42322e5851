// Files, textures and their cache, sprite sheets (plist), sprites and TrueType labels.
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CoreFixture.h"
#include "engine/assets/Files.h"
#include "engine/assets/Texture.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {
// An absolute path, so the label tests that use it do not depend on the media root.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string makeTempDir() {
    // mkdtemp writes the chosen name over the X characters in place, so the pattern has to be a
    // writable array rather than a pointer to a literal. The name is copied into the returned
    // string before the array goes out of scope.
    char pattern[] = "/tmp/engine_core_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

// Binary mode keeps the bytes as given, with no newline translation. The stream closes when the
// function returns, so the file is complete before the caller loads it. A failed write is not
// reported here; it shows up as a failed read later.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A w x h PNG whose left half is red and right half blue.
bool writePng(const std::string& path, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    // The right half takes whatever the integer division leaves over, so the two halves cover
    // every column at odd widths too: w = 5 gives 2 red columns and 3 blue ones.
    SDL_Rect left{0, 0, w / 2, h}, right{w / 2, 0, w - w / 2, h};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    // The result is kept in a variable so that the surface is freed whether or not saving worked.
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Wraps ready-made frame entries in a sheet that names its picture. The strings are pasted in
// without XML escaping, so names must not contain markup characters. Rects can be malformed on
// purpose, since nothing here checks them.
std::string plist(const std::string& textureFile, const std::string& framesXml) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict>\n"
           "<key>frames</key><dict>" + framesXml + "</dict>\n"
           "<key>metadata</key><dict><key>format</key><integer>2</integer>"
           "<key>textureFileName</key><string>" + textureFile + "</string></dict>\n"
           "</dict></plist>\n";
}

// One key and dict pair for the frames dict; entries are joined by plain concatenation. The rect
// is text of the form {{x,y},{width,height}}.
std::string frameXml(const std::string& name, const std::string& rect) {
    return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>rotated</key><false/></dict>";
}

// Gives each test a media root of its own, so relative names such as "a.png" resolve to files the
// test has just written.
class AssetsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        dir = makeTempDir();
        Files::setMediaRoot(dir);
    }
    void TearDown() override {
        CoreTest::TearDown();
        // The media root is static state that outlives the fixture, so it is pointed away from the
        // directory about to be deleted.
        Files::setMediaRoot("media");
        // With an error_code argument remove_all reports a filesystem failure through it instead
        // of throwing, so leftover files do not fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};
}  // namespace

TEST_F(AssetsTest, FilesResolveMediaAndWritablePaths) {
    EXPECT_EQ(Files::fullPath("Background/intro.png"), dir + "/Background/intro.png");
    EXPECT_EQ(Files::fullPath("/abs/file.png"), "/abs/file.png");
    // None of these nested directories exist yet: setting the path has to create the whole chain.
    // It also has to add the closing slash, because callers append file names directly, as the
    // write below does.
    Files::setWritablePath(dir + "/deep/er/data");
    const std::string writable = Files::getWritablePath();
    EXPECT_EQ(writable, dir + "/deep/er/data/");
    EXPECT_TRUE(Files::exists(writable));
    writeText(writable + "x.txt", "hello\0world");
    std::string content;
    EXPECT_TRUE(Files::readFile(writable + "x.txt", content));
    EXPECT_EQ(content, "hello");
    writeText(dir + "/m.txt", "media file");
    EXPECT_TRUE(Files::readFile("m.txt", content));  // a media path
    EXPECT_EQ(content, "media file");
    EXPECT_FALSE(Files::readFile("missing.txt", content));
    EXPECT_FALSE(Files::readFile(dir, content));  // a directory is no file
}

TEST_F(AssetsTest, SheetFramesLoadFromAPlistBesideItsPicture) {
    ASSERT_TRUE(std::filesystem::create_directories(dir + "/Sheets"));
    ASSERT_TRUE(writePng(dir + "/Sheets/sheet.png", 8, 4));
    // Against the 8 x 4 picture, blue.png ends exactly at the right and bottom edges (4 + 4 = 8, 1
    // + 3 = 4) and is accepted, spaces in its rect included. outside.png would reach x = 6 + 4 =
    // 10, and garbled.png has no readable numbers.
    writeText(dir + "/Sheets/sheet.plist",
              plist("sheet.png", frameXml("red.png", "{{0,0},{4,4}}") + frameXml("blue.png", "{ {4, 1}, {4, 3} }") +
                                     frameXml("outside.png", "{{6,0},{4,4}}") + frameXml("garbled.png", "{{a,b}")));
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    ASSERT_TRUE(frames->addSpriteFramesWithFile("Sheets/sheet.plist"));
    EXPECT_EQ(frames->size(), 2u);  // the two bad frames are skipped
    SpriteFrame* blue = frames->getSpriteFrameByName("blue.png");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->getRect(), Rect(4, 1, 4, 3));
    // The sheet names its picture without a folder. The name is resolved beside the plist, and the
    // cache key is the resulting path relative to the media root.
    EXPECT_EQ(blue->getTexture(), TextureCache::getInstance()->getTextureForKey("Sheets/sheet.png"));
    EXPECT_EQ(blue->getTexture()->getPixelsWide(), 8);

    Sprite* sprite = Sprite::createWithSpriteFrameName("blue.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(4, 3));
    EXPECT_EQ(sprite->getTextureRect(), Rect(4, 1, 4, 3));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The picture's pixels: RGBA32 with red on the left.
    SDL_Surface* pixels = sprite->getTexture()->getSurface();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    // This is the first pixel of the whole sheet, not of the blue frame: the sprite shares the
    // full picture and selects its part through the texture rect.
    const uint8_t* first = static_cast<const uint8_t*>(pixels->pixels);
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(first[2], 0);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nope.png"), nullptr);
}

TEST_F(AssetsTest, BadSheetsFailWithoutCrashing) {
    ASSERT_TRUE(writePng(dir + "/pic.png", 4, 4));
    struct Case {
        const char* what;
        std::string content;
    };
    // Each entry breaks one thing a sheet needs: parsable XML, a frames dict, metadata naming the
    // picture, a picture that exists, or at least one usable frame. In the last entry the first
    // rect has zero width and the second is not a rect at all.
    const Case cases[] = {
        {"not XML", "\x01\x02garbage<<<"},
        {"empty", ""},
        {"no frames", "<plist><dict><key>metadata</key><dict><key>textureFileName</key><string>pic.png</string></dict></dict></plist>"},
        {"no metadata", "<plist><dict><key>frames</key><dict>" + frameXml("a", "{{0,0},{1,1}}") + "</dict></dict></plist>"},
        {"missing picture", plist("absent.png", frameXml("a", "{{0,0},{1,1}}"))},
        {"frames not a dict", "<plist><dict><key>frames</key><string>x</string><key>metadata</key><dict><key>"
                              "textureFileName</key><string>pic.png</string></dict></dict></plist>"},
        {"only bad frames", plist("pic.png", frameXml("a", "{{0,0},{0,1}}") + frameXml("b", "nonsense"))},
    };
    for (const Case& c : cases) {
        writeText(dir + "/bad.plist", c.content);
        EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bad.plist")) << c.what;
    }
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("does/not/exist.plist"));
    // No failed load may leave frames behind, even where the sheet held a well-formed frame, as
    // with the missing picture.
    EXPECT_EQ(SpriteFrameCache::getInstance()->size(), 0u);
}

TEST_F(AssetsTest, TextureCacheSharesAndPurgesUnused) {
    ASSERT_TRUE(writePng(dir + "/a.png", 2, 2));
    ASSERT_TRUE(writePng(dir + "/b.png", 2, 2));
    TextureCache* cache = TextureCache::getInstance();
    Sprite* held = Sprite::create("a.png");
    ASSERT_NE(held, nullptr);
    // Without this retain the sprite would go at the end of the frame stepped below, and its
    // texture would count as unused along with b's.
    held->retain();
    EXPECT_EQ(cache->addImage("a.png"), held->getTexture());
    ASSERT_NE(Sprite::create("b.png"), nullptr);
    // Asked for twice, because a failed load must neither turn into a success the second time nor
    // add an entry: the size below counts only a.png and b.png.
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(cache->size(), 2u);
    frames(1, 0.1f);  // the unattached b sprite goes with the frame's auto-release
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->size(), 1u);
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);
    // Drops the last hold on the sprite, and with it the sprite's hold on the texture. Only the
    // cache still refers to a.png, so the next purge removes it.
    held->release();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->size(), 0u);
}

// A picture that a host delivers after the start (the browser streams them): until it arrives,
// whatever is built from it is laid out at its announced size and draws nothing; when it arrives,
// the same texture takes its pixels.
TEST_F(AssetsTest, APictureOnItsWayIsATransparentTextureOfItsSizeUntilItArrives) {
    TextureCache* cache = TextureCache::getInstance();
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::u8path(dir + "/Later"), made);
    ASSERT_FALSE(made) << made.message();  // not system("mkdir -p"): cmd.exe has no -p
    // Four announcements for four outcomes: a picture in use before it arrives, one not requested
    // until afterwards, one whose real size differs, and one that arrives unreadable.
    cache->expectImage("Later/sheet.png", 8, 4);
    cache->expectImage("Later/plain.png", 2, 2);
    cache->expectImage("Later/wrong.png", 3, 3);
    cache->expectImage("Later/broken.png", 2, 2);
    writeText(dir + "/Later/sheet.plist", plist("sheet.png", frameXml("blue.png", "{{4,1},{4,3}}")));
    // The picture file does not exist yet. The sheet loads only because the picture is expected,
    // and the announced 8 x 4 size is what its frame rect is checked against.
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Later/sheet.plist"));
    Sprite* sprite = Sprite::createWithSpriteFrameName("blue.png");
    ASSERT_NE(sprite, nullptr);
    sprite->retain();
    EXPECT_EQ(sprite->getContentSize(), Size(4, 3));
    Texture* texture = sprite->getTexture();
    // Fetches the surface anew on each call, since an arrival may replace it. The bytes are in R,
    // G, B, A order, so index 3 is the alpha of the first pixel.
    auto pixel = [](Texture* t) { return static_cast<const uint8_t*>(t->getSurface()->pixels); };
    EXPECT_EQ(pixel(texture)[0], 0) << "transparent until it arrives";
    EXPECT_EQ(pixel(texture)[3], 0);
    // Taken before the arrival, because the texture pointer stays the same and a higher version is
    // the sign that its content changed.
    const unsigned before = texture->getVersion();

    ASSERT_TRUE(writePng(dir + "/Later/sheet.png", 8, 4));
    EXPECT_TRUE(cache->imageArrived("Later/sheet.png"));
    EXPECT_EQ(sprite->getTexture(), texture) << "the same texture, with the pixels in";
    EXPECT_GT(texture->getVersion(), before) << "renderers take the new pixels";
    EXPECT_EQ(pixel(texture)[0], 255);
    EXPECT_EQ(pixel(texture)[3], 255);
    EXPECT_FALSE(cache->isExpected("Later/sheet.png"));

    // One nobody asked for before it arrived loads from its file as any picture does.
    ASSERT_TRUE(writePng(dir + "/Later/plain.png", 2, 2));
    EXPECT_TRUE(cache->imageArrived("Later/plain.png"));
    // The arrival alone creates no texture; the cache entry appears only with the addImage call
    // that follows.
    EXPECT_EQ(cache->getTextureForKey("Later/plain.png"), nullptr);
    Texture* plain = cache->addImage("Later/plain.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(pixel(plain)[3], 255);

    // Announced at the wrong size: the picture's own size wins (logged).
    Texture* wrong = cache->addImage("Later/wrong.png");
    ASSERT_NE(wrong, nullptr);
    ASSERT_TRUE(writePng(dir + "/Later/wrong.png", 8, 4));
    EXPECT_TRUE(cache->imageArrived("Later/wrong.png"));
    EXPECT_EQ(wrong->getPixelsWide(), 8);
    EXPECT_EQ(wrong->getPixelsHigh(), 4);

    // A file that arrives damaged leaves the transparent picture in place.
    Texture* broken = cache->addImage("Later/broken.png");
    ASSERT_NE(broken, nullptr);
    writeText(dir + "/Later/broken.png", "not a png");
    EXPECT_FALSE(cache->imageArrived("Later/broken.png"));
    EXPECT_EQ(broken->getPixelsWide(), 2);
    EXPECT_EQ(pixel(broken)[3], 0);
    sprite->release();
}

TEST_F(AssetsTest, TextureDeleterRunsWithTheTexture) {
    // Static, so the counter still exists if the texture is destroyed only after the test body
    // ends. It is reset on the next line because a static keeps its value when the test is
    // repeated in one process.
    static int deleted = 0;
    deleted = 0;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    // The surface comes in as ARGB8888 and the texture must hold it as RGBA32, the format the
    // pixel checks elsewhere rely on. The test does not free the surface after handing it over.
    Texture* t = Texture::createWithSurface(s, "dot");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getSurface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    t->rendererHandle = &deleted;
    // The lambda captures nothing and reaches the counter through the handle it is given, so this
    // also shows that the deleter receives rendererHandle.
    t->rendererDeleter = [](void* handle) { ++*static_cast<int*>(handle); };
    const unsigned v = t->getVersion();
    // Changing the filtering has to raise the version as new pixels do, so that a renderer
    // comparing versions notices it.
    t->setAliasTexParameters();
    EXPECT_FALSE(t->isAntialiased());
    EXPECT_GT(t->getVersion(), v);
    // Nothing retained the texture, so the end of this frame releases it. The count of exactly 1
    // shows that the deleter ran, and ran once.
    frames(1, 0.1f);
    EXPECT_EQ(deleted, 1);
}

class LabelTest : public CoreTest {};

TEST_F(LabelTest, MetricsComeFromTheFont) {
    Label* one = Label::createWithTTF(kDejaVu, "Score 120", 24);
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(one->hasFont());
    // A copy, not a reference: the label is outlined and emptied further down, while the checks
    // still compare with this first measurement.
    const Size single = one->getContentSize();
    EXPECT_GT(single.width, 50);
    EXPECT_GT(single.height, 20);
    Label* two = Label::createWithTTF(kDejaVu, "Score 120\nBest", 24);
    EXPECT_FLOAT_EQ(two->getContentSize().width, single.width);  // the widest line
    EXPECT_FLOAT_EQ(two->getContentSize().height, 2 * single.height);
    Label* wider = Label::createWithTTF(kDejaVu, "Score 1200", 24);
    EXPECT_GT(wider->getContentSize().width, single.width);

    FontDefinition def;
    def.fontFile = kDejaVu;
    def.fontSize = 24;
    def.outlineEnabled = true;
    def.outlineWidth = 5;
    Label* outlined = Label::createWithDefinition(def, "Score 120");
    // The outline lies on both sides of the text, so a width of 5 adds 2 * 5 = 10 to each
    // dimension. Enabling a width of 3 on the existing label below re-measures it and adds 6.
    EXPECT_FLOAT_EQ(outlined->getContentSize().width, single.width + 10);
    EXPECT_FLOAT_EQ(outlined->getContentSize().height, single.height + 10);

    one->enableOutline(Color3B::BLACK, 3);
    EXPECT_FLOAT_EQ(one->getContentSize().width, single.width + 6);
    one->setString("");
    // The outline is still enabled here, yet an empty string gets no margin: its size is zero and
    // there is no surface to draw.
    EXPECT_EQ(one->getContentSize(), Size(0, 0));
    EXPECT_EQ(one->renderedSurface(), nullptr);
}

TEST_F(LabelTest, RenderedSurfaceMatchesTheContentSize) {
    FontDefinition def;
    def.fontFile = kDejaVu;
    def.fontSize = 20;
    def.outlineEnabled = true;
    def.outlineWidth = 3;
    def.fillColor = Color3B(255, 255, 255);
    Label* label = Label::createWithDefinition(def, " 12 \n 3456 ");
    SDL_Surface* s = label->renderedSurface();
    ASSERT_NE(s, nullptr);
    // The content size is in whole surface pixels, outline margin included, so the picture is
    // neither cropped nor stretched when drawn at that size.
    EXPECT_EQ(s->w, int(label->getContentSize().width));
    EXPECT_EQ(s->h, int(label->getContentSize().height));
    EXPECT_EQ(s->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    int opaque = 0, white = 0, dark = 0;
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, because SDL may pad a row beyond 4 * w bytes.
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* p = row + 4 * x;
            // Only fully opaque pixels count, which leaves out the blended edges against the
            // background. The red channel alone then tells white fill from dark outline. The
            // definition sets no outline colour, so the dark count relies on the default being
            // dark.
            if (p[3] == 255) {
                ++opaque;
                if (p[0] > 240) ++white;
                if (p[0] < 15) ++dark;
            }
        }
    }
    EXPECT_GT(opaque, 50);
    EXPECT_GT(white, 10);  // the fill
    EXPECT_GT(dark, 10);   // the outline around it
    // Read before the text changes. Asking for the surface again returns the same pointer, while
    // setString must raise the version so that holders of the old picture know to fetch a new one.
    const unsigned version = label->getRenderVersion();
    EXPECT_EQ(label->renderedSurface(), s);  // cached until something changes
    label->setString(" 7 ");
    EXPECT_GT(label->getRenderVersion(), version);
}

TEST_F(LabelTest, MissingFontGivesAnEmptyLabel) {
    Label* label = Label::createWithTTF("Fonts/NoSuchFont.ttf", "text", 24);
    // A missing font still yields a label object, so callers detect the failure through hasFont
    // rather than a null pointer.
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->hasFont());
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    EXPECT_EQ(label->renderedSurface(), nullptr);
    // No check follows: the step passes if changing the text without a font returns normally.
    label->setString("other");  // still harmless
}
