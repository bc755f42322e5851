// View fitting numbers, frame-to-canvas mapping, and the device services' event lines.
#include <cmath>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlatformServices.h"

using namespace eng;

// Show-all takes the smaller of width / 640 and height / 1136 and centres the result. Fixed height
// always takes height / 1136, fills the frame and lets the visible width vary. For 640 x 960 both
// scales are 0.845: show-all leaves a viewport about 541 wide with 49.6 on either side, while
// fixed height shows 640 / 0.845 = 757 canvas units across.
TEST(View, FitPolicies) {
    struct Case {
        float fw, fh;
        ResolutionPolicy policy;
        float scale, visibleW, visibleH;
        Rect viewport;
    };
    // The scales for frames where the height is the tighter side. At 1080 x 1920 show-all is
    // decided by the width instead: 1080 / 640 = 1.6875 is just below 1920 / 1136 = 1.690, so the
    // picture is 1917 high with strips of 1.5.
    const float s960 = 960.0f / 1136, s2048 = 2048.0f / 1136, s1080 = 1080.0f / 1136;
    const Case cases[] = {
        {640, 960, ResolutionPolicy::ShowAll, s960, 640, 1136, Rect((640 - 640 * s960) / 2, 0, 640 * s960, 960)},
        {640, 960, ResolutionPolicy::FixedHeight, s960, 640 / s960, 1136, Rect(0, 0, 640, 960)},
        {1536, 2048, ResolutionPolicy::ShowAll, s2048, 640, 1136, Rect((1536 - 640 * s2048) / 2, 0, 640 * s2048, 2048)},
        {1536, 2048, ResolutionPolicy::FixedHeight, s2048, 1536 / s2048, 1136, Rect(0, 0, 1536, 2048)},
        // Slightly taller than the canvas: width decides, thin strips top and bottom.
        {1080, 1920, ResolutionPolicy::ShowAll, 1.6875f, 640, 1136, Rect(0, (1920 - 1136 * 1.6875f) / 2, 1080, 1136 * 1.6875f)},
        {1080, 1920, ResolutionPolicy::FixedHeight, 1920.0f / 1136, 1080 / (1920.0f / 1136), 1136, Rect(0, 0, 1080, 1920)},
        {720, 1080, ResolutionPolicy::ShowAll, s1080, 640, 1136, Rect((720 - 640 * s1080) / 2, 0, 640 * s1080, 1080)},
        {720, 1080, ResolutionPolicy::FixedHeight, s1080, 720 / s1080, 1136, Rect(0, 0, 720, 1080)},
    };
    for (const Case& c : cases) {
        View view("test", Size(c.fw, c.fh));
        view.setDesignResolutionSize(640, 1136, c.policy);
        const std::string what = std::to_string(int(c.fw)) + "x" + std::to_string(int(c.fh)) +
                                 (c.policy == ResolutionPolicy::ShowAll ? " show-all" : " fixed-height");
        EXPECT_NEAR(view.getScale(), c.scale, 1e-4) << what;
        EXPECT_NEAR(view.getVisibleSize().width, c.visibleW, 1e-2) << what;
        EXPECT_NEAR(view.getVisibleSize().height, c.visibleH, 1e-2) << what;
        const Rect vp = view.getViewportPixels();
        EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 1e-2) << what;
        EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 1e-2) << what;
        EXPECT_NEAR(vp.size.width, c.viewport.size.width, 1e-2) << what;
        EXPECT_NEAR(vp.size.height, c.viewport.size.height, 1e-2) << what;
        // The viewport's corners map to the canvas corners (y flips).
        const Vec2 topLeft = view.frameToCanvas(Vec2(vp.origin.x, vp.origin.y));
        EXPECT_NEAR(topLeft.x, 0, 1e-2) << what;
        // Frame y grows downwards and canvas y upwards, so the top edge of the viewport is the
        // full visible height and its bottom edge is 0.
        EXPECT_NEAR(topLeft.y, c.visibleH, 1e-2) << what;
        const Vec2 bottomRight = view.frameToCanvas(Vec2(vp.getMaxX(), vp.getMaxY()));
        EXPECT_NEAR(bottomRight.x, c.visibleW, 1e-2) << what;
        EXPECT_NEAR(bottomRight.y, 0, 1e-2) << what;
    }
}

TEST(View, ResizeKeepsThePolicy) {
    View view("test", Size(640, 1136));
    view.setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedHeight);
    EXPECT_NEAR(view.getVisibleSize().width, 640, 1e-3);
    // The scale stays 1136 / 1136 = 1, so the visible width follows the frame from 640 to 1136
    // without the design size being set again. A new frame size refits the canvas, unlike the
    // surface size in the next test.
    view.setFrameSize(Size(1136, 1136));
    EXPECT_NEAR(view.getVisibleSize().width, 1136, 1e-3);
    // A point in the middle of the frame is the middle of the canvas.
    const Vec2 mid = view.frameToCanvas(Vec2(568, 568));
    EXPECT_NEAR(mid.x, 568, 1e-3);
    EXPECT_NEAR(mid.y, 568, 1e-3);
}

// The launch frame shown on later surfaces: the canvas, its fit and its visible size never
// change; the whole frame is scaled to fit, centred with whole-pixel bars that differ by at most
// one pixel, and surface points map back to the same canvas points the frame had.
TEST(View, LaterSurfacesShowTheWholeLaunchFrameCentred) {
    struct Case {
        float fw, fh;             // launch frame
        ResolutionPolicy policy;
        float sw, sh;             // surface now
    };
    const Case cases[] = {
        {540, 960, ResolutionPolicy::FixedHeight, 540, 960},     // unchanged
        {540, 960, ResolutionPolicy::FixedHeight, 1280, 720},    // landscape: bars left and right
        {540, 960, ResolutionPolicy::FixedHeight, 360, 900},     // narrow portrait: bars above and below
        {540, 960, ResolutionPolicy::FixedHeight, 1366, 768},    // fullscreen on a laptop
        {540, 960, ResolutionPolicy::FixedHeight, 1080, 1920},   // the same window on a 2x display
        {540, 960, ResolutionPolicy::FixedHeight, 1001, 333},    // odd sizes round to whole pixels
        {768, 1024, ResolutionPolicy::ShowAll, 1920, 1080},      // show-all letterbox inside the bars
        {768, 1024, ResolutionPolicy::ShowAll, 300, 1000},
    };
    for (const Case& c : cases) {
        View view("test", Size(c.fw, c.fh));
        view.setDesignResolutionSize(640, 1136, c.policy);
        // Taken before the surface is set, as the reference for the exact comparisons below.
        const Size visible = view.getVisibleSize();
        const float scale = view.getScale();
        const Rect launchViewport = view.getViewportPixels();
        // For 540 x 960 on 1280 x 720 the factor is min(1280 / 540, 720 / 960) = 0.75. The frame
        // becomes 405 x 720, and the 875 pixels left over split into bars of 437 and 438.
        view.setSurfaceSize(Size(c.sw, c.sh));
        const std::string what = std::to_string(int(c.fw)) + "x" + std::to_string(int(c.fh)) + " on " +
                                 std::to_string(int(c.sw)) + "x" + std::to_string(int(c.sh));

        // Compared exactly, without a tolerance: a surface change mustn't recompute these values,
        // even to nearly the same result.
        EXPECT_EQ(visible, view.getVisibleSize()) << what;
        EXPECT_EQ(scale, view.getScale()) << what;
        EXPECT_EQ(Size(c.fw, c.fh), view.getFrameSize()) << what;

        const Rect f = view.getFrameOnSurface();
        EXPECT_EQ(std::round(f.origin.x), f.origin.x) << what;
        EXPECT_EQ(std::round(f.size.width), f.size.width) << what;
        // Surface y runs downwards, so the frame's minimum y gives the bar above and its maximum y
        // the bar below.
        const float left = f.getMinX(), right = c.sw - f.getMaxX();
        const float top = f.getMinY(), bottom = c.sh - f.getMaxY();
        EXPECT_GE(left, 0) << what;
        EXPECT_GE(top, 0) << what;
        EXPECT_LE(std::fabs(left - right), 1) << what;
        EXPECT_LE(std::fabs(top - bottom), 1) << what;
        // As large as fits: it touches the surface on two opposite sides.
        EXPECT_TRUE(left + right < 1 || top + bottom < 1) << what;
        // Rounding the sides to whole pixels shifts the aspect ratio a little, and more so for
        // small frames, hence a tolerance that shrinks as the height grows.
        EXPECT_NEAR(f.size.width / f.size.height, c.fw / c.fh, 2.0f / f.size.height) << what;

        // The canvas corners land on the corners of the launch viewport, carried onto the surface.
        const float kx = f.size.width / c.fw, ky = f.size.height / c.fh;
        // The two axes are carried over with separate factors because rounding makes them differ
        // slightly: on 1001 x 333 the frame is 187 x 333, giving 187 / 540 = 0.3463 across and 333
        // / 960 = 0.3469 down.
        const Rect vp = view.getViewportOnSurface();
        EXPECT_NEAR(vp.getMinX(), f.getMinX() + launchViewport.getMinX() * kx, 0.05f) << what;
        EXPECT_NEAR(vp.getMaxY(), f.getMinY() + launchViewport.getMaxY() * ky, 0.05f) << what;
        // The canvas origin is the lower left corner, which on the surface is the viewport's
        // smallest x and largest y.
        const Vec2 bottomLeft = view.canvasToSurface().apply(Vec2(0, 0));
        EXPECT_NEAR(bottomLeft.x, vp.getMinX(), 0.05f) << what;
        EXPECT_NEAR(bottomLeft.y, vp.getMaxY(), 0.05f) << what;

        // Touches map back through the same presentation.
        for (const Vec2 p : {Vec2(0, 0), Vec2(320, 568), Vec2(visible.width, visible.height), Vec2(17.5f, 1001)}) {
            // The two mappings must undo each other, at the corners as well as inside the canvas,
            // or a touch would land beside what is drawn there.
            const Vec2 back = view.surfaceToCanvas(view.canvasToSurface().apply(p));
            EXPECT_NEAR(back.x, p.x, 0.02f) << what;
            EXPECT_NEAR(back.y, p.y, 0.02f) << what;
        }
        const Vec2 centre = view.surfaceToCanvas(Vec2(f.getMidX(), f.getMidY()));
        EXPECT_NEAR(centre.x, visible.width / 2, 1) << what;
        EXPECT_NEAR(centre.y, visible.height / 2, 1) << what;
    }
}

TEST(View, WithoutASurfaceTheFrameIsTheSurface) {
    View view("test", Size(640, 1136));
    view.setDesignResolutionSize(640, 1136, ResolutionPolicy::ShowAll);
    // Until a surface size is set, the frame size stands in for it and the frame covers it without
    // bars, so both conversions below must agree.
    EXPECT_EQ(Size(640, 1136), view.getSurfaceSize());
    EXPECT_EQ(Rect(0, 0, 640, 1136), view.getFrameOnSurface());
    const Vec2 p = view.surfaceToCanvas(Vec2(100, 136));
    const Vec2 q = view.frameToCanvas(Vec2(100, 136));
    EXPECT_FLOAT_EQ(p.x, q.x);
    EXPECT_FLOAT_EQ(p.y, q.y);
}

class DeviceTest : public CoreTest {
protected:
    // The base fixture is set up first, and only then is log output diverted from stdout into this
    // test's list. The sink captures this object, so it is valid only as long as the fixture
    // lives.
    void SetUp() override {
        CoreTest::SetUp();
        EventLog::setStdoutEnabled(false);
        EventLog::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // Installed services outlast the test body and their callbacks refer to its locals, so
        // they are taken out before the next test could call them.
        Platform::removeServices();
        EventLog::setStdoutEnabled(true);
        CoreTest::TearDown();
    }
    std::vector<std::string> lines;
};

TEST_F(DeviceTest, MessageBoxLogsQuotedAndCallsTheService) {
    std::string gotTitle, gotText;
    PlatformServices services;
    services.showMessageBox = [&](const std::string& title, const std::string& text) {
        gotTitle = title;
        gotText = text;
    };
    Platform::installServices(std::move(services));
    // Three frames of 0.5 s move the clock to 1.5 s, the time stamp expected in the log line.
    frames(3, 0.5f);
    // The text comes first and the title second here, while both the log line and the service take
    // the title first.
    Device::showMessageBox("No \"internet\"\nconnection", "Error");
    ASSERT_EQ(lines.size(), 1u);
    // Quotes and the line break are escaped in the log so that one message remains one line. The
    // service gets the text unescaped, as the last check shows.
    EXPECT_EQ(lines[0], "t=1.500 messagebox \"Error\" \"No \\\"internet\\\"\\nconnection\"");
    EXPECT_EQ(gotTitle, "Error");
    EXPECT_EQ(gotText, "No \"internet\"\nconnection");
}

TEST_F(DeviceTest, OpenURLLogsAndOnlyHandsOverWebLinks) {
    std::vector<std::string> opened;
    // Without an installed service the call reports false, but it is still logged, as the first
    // expected line shows.
    EXPECT_FALSE(Device::openURL("https://example.org/a"));  // no service yet
    PlatformServices services;
    // The callback's own answer becomes the result of openURL when the link is handed over.
    services.openLink = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    Platform::installServices(std::move(services));
    EXPECT_TRUE(Device::openURL("https://example.org/store?id=1"));
    EXPECT_FALSE(Device::openURL(""));
    EXPECT_FALSE(Device::openURL("file:///etc/passwd"));
    // The line break and spaces make this more than a plain link, so it isn't handed over despite
    // its http scheme. In the log they appear as %0A and %20, which keeps the text from passing
    // for a second log line.
    EXPECT_FALSE(Device::openURL("http://x.org/a\nt=9.000 fake line"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/store?id=1"}));
    // Five calls, five lines: refused links are logged like accepted ones, and an empty one leaves
    // no trailing space after the word.
    EXPECT_EQ(lines, (std::vector<std::string>{"t=0.000 openurl https://example.org/a",
                                               "t=0.000 openurl https://example.org/store?id=1", "t=0.000 openurl",
                                               "t=0.000 openurl file:///etc/passwd",
                                               "t=0.000 openurl http://x.org/a%0At=9.000%20fake%20line"}));
}

TEST(Device, AccelerometerFlag) {
    Device::setAccelerometerEnabled(true);
    EXPECT_TRUE(Device::isAccelerometerEnabled());
    // Besides testing the other direction, this leaves the flag off for whatever runs next, since
    // it is kept for the whole process and not per object.
    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(Device::isAccelerometerEnabled());
}

namespace {
// Supplies the launch hook so that the class can be instantiated; the test only constructs and
// destroys it and never starts it.
class TestApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
};
}  // namespace

TEST(Application, InstanceFollowsTheObject) {
    // Holds only while no other Application object is alive in the process, so a test that creates
    // one must also destroy it.
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        // The enclosing block ends the object's life before the last check: construction registers
        // the instance and destruction clears it again.
        TestApp app;
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}
