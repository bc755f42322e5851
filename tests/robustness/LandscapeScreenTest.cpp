// The real executable, headless, on a 21:9 screen wider than tall: the game gets the portrait
// area in the middle, the screenshots show it between bars of the game's colour, script taps off
// the canvas (on a bar) do nothing, and taps on the game play it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "app/GameIdentity.h"
#include "support/TempDir.h"

namespace {

// Seconds of the first event line with this body, or -1.
double firstTimeOf(const std::string& out, const std::string& body) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        if (line.compare(0, 2, "t=") == 0 && space != std::string::npos && line.compare(space + 1, body.size(), body) == 0)
            return std::stod(line.substr(2, space - 2));
    }
    return -1;
}

TEST(LandscapeScreen, TheHeadlessGameOnA21By9ScreenIsPortraitBetweenBarsAndTapsOnThemDoNothing) {
    TempDir data;
    // The canvas is about 638 points wide on the 607 x 1080 area; x < 0 and x > 700 lie on the bars.
    const std::string script =
        "3.5 tap -150 550\n"       // level with the play button, on the left bar
        "3.7 tap 900 550\n"        // and on the right one
        "4.5 screenshot " + data.file("menu.png") + "\n"
        "4.6 tap 319 550\n"        // the play button
        "6.0 tap -40 300\n"        // "tap to start" takes any tap on the game, none on a bar
        "7.0 tap 1000 300\n"
        "8.0 screenshot " + data.file("run.png") + "\n"
        "8.1 tap 319 300\n"        // the ball goes
        "10 quit\n";
    writeWholeFile(data.file("script.txt"), script);
    std::vector<std::string> args = localRun(data.path());
    args.insert(args.end(), {"--window", "2560x1080", "--script", data.file("script.txt"), "--event-log"});
    const GameExit run = runGame(args, 60);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(std::string::npos, run.err.find("RenderGeometry")) << run.err;

    const double button = firstTimeOf(run.out, "sound Sound/button.mp3");
    EXPECT_NEAR(4.6, button, 0.1) << "only the play button's tap pressed a button\n" << run.out;
    EXPECT_GT(firstTimeOf(run.out, "scene Scene_MainGame"), 4.6);
    EXPECT_GT(firstTimeOf(run.out, "sound Sound/land.mp3"), 8.1) << "the ball started before the tap on the game";

    const eng::Color3B c = gameIdentity().barColour;
    for (const char* name : {"menu.png", "run.png"}) {
        SCOPED_TRACE(name);
        SDL_Surface* loaded = IMG_Load(data.file(name).c_str());
        ASSERT_NE(nullptr, loaded) << IMG_GetError();
        SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(nullptr, shot);
        EXPECT_EQ(2560, shot->w);
        EXPECT_EQ(1080, shot->h);
        auto isBar = [&](int x, int y) {
            const Uint8* p = static_cast<const Uint8*>(shot->pixels) + y * shot->pitch + x * 4;
            return p[0] == c.r && p[1] == c.g && p[2] == c.b;
        };
        // The game: columns 976 to 1582 (607 = 1080 * 9 / 16, centred).
        for (int y : {0, 540, 1079}) {
            for (int x : {0, 500, 975, 1583, 2100, 2559}) EXPECT_TRUE(isBar(x, y)) << x << ", " << y;
            for (int x : {978, 1279, 1580}) EXPECT_FALSE(isBar(x, y)) << x << ", " << y;
        }
        SDL_FreeSurface(shot);
    }
}

}  // namespace
