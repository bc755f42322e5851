// View fitting numbers, frame-to-canvas mapping, and the device services' event lines.
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/platform/Application.h"

using namespace eng;

TEST(View, FitPolicies) {
    struct Case {
        float fw, fh;
        ResolutionPolicy policy;
        float scale, visibleW, visibleH;
        Rect viewport;
    };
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
    view.setFrameSize(Size(1136, 1136));
    EXPECT_NEAR(view.getVisibleSize().width, 1136, 1e-3);
    // A point in the middle of the frame is the middle of the canvas.
    const Vec2 mid = view.frameToCanvas(Vec2(568, 568));
    EXPECT_NEAR(mid.x, 568, 1e-3);
    EXPECT_NEAR(mid.y, 568, 1e-3);
}

class DeviceTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        EventLog::setStdoutEnabled(false);
        EventLog::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        Device::setMessageBoxHandler(nullptr);
        Device::setOpenURLHandler(nullptr);
        EventLog::setStdoutEnabled(true);
        CoreTest::TearDown();
    }
    std::vector<std::string> lines;
};

TEST_F(DeviceTest, MessageBoxLogsQuotedAndCallsHandler) {
    std::string gotTitle, gotText;
    Device::setMessageBoxHandler([&](const std::string& title, const std::string& text) {
        gotTitle = title;
        gotText = text;
    });
    frames(3, 0.5f);
    Device::showMessageBox("No \"internet\"\nconnection", "Error");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "t=1.500 messagebox \"Error\" \"No \\\"internet\\\"\\nconnection\"");
    EXPECT_EQ(gotTitle, "Error");
    EXPECT_EQ(gotText, "No \"internet\"\nconnection");
}

TEST_F(DeviceTest, OpenURLLogsAndOnlyHandsOverWebLinks) {
    std::vector<std::string> opened;
    EXPECT_FALSE(Device::openURL("https://example.org/a"));  // no handler yet
    Device::setOpenURLHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(Device::openURL("https://example.org/store?id=1"));
    EXPECT_FALSE(Device::openURL(""));
    EXPECT_FALSE(Device::openURL("file:///etc/passwd"));
    EXPECT_FALSE(Device::openURL("http://x.org/a\nt=9.000 fake line"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/store?id=1"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"t=0.000 openurl https://example.org/a",
                                               "t=0.000 openurl https://example.org/store?id=1", "t=0.000 openurl",
                                               "t=0.000 openurl file:///etc/passwd",
                                               "t=0.000 openurl http://x.org/a%0At=9.000%20fake%20line"}));
}

TEST(Device, AccelerometerFlag) {
    Device::setAccelerometerEnabled(true);
    EXPECT_TRUE(Device::isAccelerometerEnabled());
    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(Device::isAccelerometerEnabled());
}

namespace {
class TestApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
};
}  // namespace

TEST(Application, InstanceFollowsTheObject) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApp app;
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}
