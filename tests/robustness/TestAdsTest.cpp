// The test-mode ad networks in the real executable: headless with --ads test --online, scripted as a
// player plays (the free-candy panel's offers, the game-over panel's ads, a tap on the card), the
// rewards land in "Gun" as event lines; with --ads none (the headless default) every line is as it
// was; --online lets the offers, the link row and the share through; the window starts them unasked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GameProcess.h"
#include "support/TempDir.h"

namespace {

struct Line {
    double time;
    std::string body;
};

std::vector<Line> eventLinesOf(const std::string& out) {
    std::vector<Line> lines;
    for (const std::string& body : eventBodiesOf(out)) lines.push_back({0, body});
    std::size_t i = 0;
    std::istringstream text(out);
    std::string raw;
    while (std::getline(text, raw) && i < lines.size()) {
        if (raw.compare(0, 2, "t=") == 0) lines[i++].time = std::strtod(raw.c_str() + 2, nullptr);
    }
    return lines;
}

int countOf(const std::vector<std::string>& bodies, const std::string& body) {
    return int(std::count(bodies.begin(), bodies.end(), body));
}

// The game time of the only line with this body; -1 when it is missing or not alone.
double timeOfOnly(const std::vector<Line>& lines, const std::string& body) {
    double time = -1;
    int found = 0;
    for (const Line& l : lines) {
        if (l.body == body) {
            time = l.time;
            ++found;
        }
    }
    return found == 1 ? time : -1;
}

std::vector<std::string> without(std::vector<std::string> bodies, const std::vector<std::string>& drop) {
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(),
                                [&](const std::string& b) {
                                    return std::find(drop.begin(), drop.end(), b) != drop.end();
                                }),
                 bodies.end());
    return bodies;
}

// A run's event lines with their times, the download lines apart and without theirs: a download's
// answer comes from the downloader's thread, so the frame it lands in varies from run to run.
struct SplitLog {
    std::vector<std::string> timed;      // every other line, as printed
    std::vector<std::string> downloads;  // "download URL ok|fail", in order
    bool operator==(const SplitLog& o) const { return timed == o.timed && downloads == o.downloads; }
};

SplitLog splitDownloads(const std::string& out) {
    SplitLog log;
    std::istringstream text(out);
    std::string raw;
    while (std::getline(text, raw)) {
        if (raw.compare(0, 2, "t=") != 0) continue;
        const std::size_t body = raw.find(' ');
        if (body != std::string::npos && raw.compare(body + 1, 9, "download ") == 0)
            log.downloads.push_back(raw.substr(body + 1));
        else
            log.timed.push_back(raw);
    }
    return log;
}

std::vector<std::string> bodiesOf(const std::vector<std::string>& timed) {
    std::vector<std::string> bodies;
    for (const std::string& l : timed) bodies.push_back(l.substr(l.find(' ') + 1));
    return bodies;
}

void PrintTo(const SplitLog& log, std::ostream* os) {
    for (const std::string& l : log.timed) *os << "\n  " << l;
    for (const std::string& l : log.downloads) *os << "\n  (any time) " << l;
}

// The lines of the test ad cards as the host logged them, in order: each card's opening (with
// what it says will be reported) and a tap's new line.
std::vector<std::string> cardLinesOf(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream text(err);
    std::string raw;
    while (std::getline(text, raw)) {
        if (raw.rfind("I/TestAds: showing a test ", 0) == 0 || raw.find(" was tapped: ") != std::string::npos)
            lines.push_back(raw.substr(std::string("I/TestAds: ").size()));
    }
    return lines;
}

const std::string kPaysOnScreen = " / The candies it pays depend on the screen";
const std::string kNativeXCredit = "When it closes, NativeX reports / an offer-wall credit of 100" + kPaysOnScreen;

// One headless run of the script from a fresh data directory, with extra flags.
GameExit play(const std::string& script, const std::vector<std::string>& flags, const char* seed = "3") {
    TempDir dir;
    writeWholeFile(dir.file("script.txt"), script);
    std::vector<std::string> args = localRun(dir.path());
    args.insert(args.end(), {"--script", dir.file("script.txt"), "--event-log", "--seed", seed});
    args.insert(args.end(), flags.begin(), flags.end());
    return runGame(args, 60);
}

const std::string kButton = "sound Sound/button.mp3 once 1.0";
const std::string kOfferWall = "java module/NativeX showOfferWall";
const std::string kFyberVideo = "java module/FyberAd showAwardedVideo";

// The free-candy panel: the NativeX offer wall, then the Fyber video, then the link row; no touch
// comes while a card is up.
const std::string kMenuOffers =
    "1.0 set Gun int 1250\n"
    "1.0 set Ad_Url string https://example.org/more\n"
    "3.7 tap 320 170\n"   // MORE CANDY
    "4.2 tap 320 205\n"   // FREE CANDY
    "4.6 tap 320 830\n"   // row 0: the NativeX offer wall
    "8.0 tap 320 455\n"   // row 3: the Fyber video
    "12.0 tap 320 205\n"  // row 5: the stored link
    "12.5 key back\n"
    "13.0 quit\n";

TEST(TestAds, TheMenusOfferAndVideoPayIntoGunAndTheCardKeepsTouchesAndKeysFromTheGame) {
    const GameExit run = play(
        "1.0 set Gun int 1250\n"
        "3.7 tap 320 170\n"   // MORE CANDY
        "4.2 tap 320 205\n"   // FREE CANDY
        "4.6 tap 320 830\n"   // row 0: the NativeX offer wall
        "5.0 tap 320 455\n"   // row 3, under the card
        "5.2 key back\n"      // under the card: the panel stays open
        "8.0 tap 320 455\n"   // row 3: the Fyber video
        "9.0 background\n"    // the card waits while the app is away
        "12.0 foreground\n"
        "13.5 tap 320 830\n"  // 5.5 s after the video opened, 2.5 s of them in the foreground: nothing
        "14.5 tap 320 830\n"  // closed: the offer wall again
        "18.5 quit\n",
        {"--ads", "test", "--online"});
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    const std::vector<Line> lines = eventLinesOf(run.out);
    const std::vector<std::string> bodies = eventBodiesOf(run.out);
    EXPECT_EQ(countOf(bodies, kOfferWall), 2);
    EXPECT_EQ(countOf(bodies, kFyberVideo), 1) << "the tap under the card reached nothing";
    EXPECT_EQ(countOf(bodies, kButton), 5);
    // Each pays 100, 3 s of game time after it opened. Event lines carry the game's own time,
    // which stands still in the background (the script's clock does not): the video opened at
    // 8.0 and the offer wall at 14.5 - 3 = 11.5 on the lines.
    EXPECT_NEAR(timeOfOnly(lines, "set Gun 1350"), 4.6 + 3.0, 0.05) << run.out;
    EXPECT_NEAR(timeOfOnly(lines, "set Gun 1450"), 8.0 + 3.0, 0.05) << run.out;
    EXPECT_NEAR(timeOfOnly(lines, "set Gun 1550"), 11.5 + 3.0, 0.05) << run.out;
    // Here an offer-wall credit pays as it is; the card said the credit, not a number of candies
    // (the taps under the cards landed on them, which changes nothing but the log).
    const std::string fyberVideo = "When it closes, Fyber reports / a video watched to the end" + kPaysOnScreen;
    EXPECT_EQ(cardLinesOf(run.err), (std::vector<std::string>{
                                        "showing a test Offer wall of NativeX: " + kNativeXCredit,
                                        "the test Offer wall of NativeX was tapped: " + kNativeXCredit,
                                        "showing a test Rewarded video of Fyber: " + fyberVideo,
                                        "the test Rewarded video of Fyber was tapped: " + fyberVideo,
                                        "showing a test Offer wall of NativeX: " + kNativeXCredit,
                                    }))
        << run.err;
    EXPECT_FALSE(run.reportedAFault()) << run.err;
}

TEST(TestAds, OnTheGameOverPanelTheVideosPayAndTheInterstitialClicksOnlyWhenTheCardIsTapped) {
    const GameExit run = play(
        "3.6 tap 320 550\n"   // play
        "4.6 tap 320 800\n"   // the first tap starts the run; seed 11 dies at the top by 8 s
        "11.0 tap 320 650\n"  // share
        "12.2 tap 520 240\n"  // the interstitial, left alone
        "16.0 tap 520 240\n"  // the interstitial again
        "16.5 tap 300 600\n"  // a tap on the card (over the share button): the click
        "20.0 tap 320 240\n"  // the Fyber video
        "24.0 tap 120 240\n"  // the NativeX video
        "28.0 quit\n",
        {"--ads", "test", "--online"}, "11");
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    const std::vector<Line> lines = eventLinesOf(run.out);
    const std::vector<std::string> bodies = eventBodiesOf(run.out);
    EXPECT_EQ(countOf(bodies, "java module/FyberAd showInterstitial"), 2);
    int shares = 0;
    for (const std::string& b : bodies) {
        if (b.rfind("java module/Module shareFacebook_Link \"Tavrilo Candy\" \"I have just scored ", 0) == 0) ++shares;
    }
    EXPECT_EQ(shares, 1) << "online, the share goes to Java; the tap on the card did not share again";
    // +5 for the click, +100 for the Fyber video, +5 x 100 for NativeX's credit (its videos pay
    // through its credit event, which the game scene counts fivefold).
    std::vector<std::string> gun;
    for (const std::string& b : bodies) {
        if (b.rfind("set Gun ", 0) == 0) gun.push_back(b);
    }
    EXPECT_EQ(gun, (std::vector<std::string>{"set Gun 5", "set Gun 105", "set Gun 605"})) << run.out;
    EXPECT_GT(timeOfOnly(lines, "set Gun 5"), 16.0 + 2.9);
    // The same NativeX credit as on the free-candy panel, with the same card: it pays fivefold
    // here, which the card does not contradict.
    EXPECT_EQ(cardLinesOf(run.err),
              (std::vector<std::string>{
                  "showing a test Interstitial of Fyber: Tap the card to click the ad",
                  "showing a test Interstitial of Fyber: Tap the card to click the ad",
                  "the test Interstitial of Fyber was tapped: When it closes, Fyber reports / a click on the ad" +
                      kPaysOnScreen,
                  "showing a test Rewarded video of Fyber: When it closes, Fyber reports / a video watched to the end" +
                      kPaysOnScreen,
                  "showing a test Rewarded video of NativeX: " + kNativeXCredit,
              }))
        << run.err;
    EXPECT_FALSE(run.reportedAFault()) << run.err;
}

TEST(TestAds, WithAdsNoneEveryLineIsAsWithoutTheFlagAndTestAdsAddOnlyTheRewards) {
    const GameExit plain = play(kMenuOffers, {"--online"});
    const GameExit none = play(kMenuOffers, {"--online", "--ads", "none"});
    const GameExit test = play(kMenuOffers, {"--online", "--ads", "test"});
    for (const GameExit* run : {&plain, &none, &test}) ASSERT_TRUE(run->exitedWith(0)) << run->describe();
    EXPECT_EQ(splitDownloads(none.out), splitDownloads(plain.out));
    const std::vector<std::string> noneBodies = eventBodiesOf(none.out);
    const SplitLog testLog = splitDownloads(test.out), noneLog = splitDownloads(none.out);
    EXPECT_EQ(countOf(noneBodies, kOfferWall), 1);
    EXPECT_EQ(countOf(noneBodies, kFyberVideo), 1);
    EXPECT_EQ(countOf(noneBodies, "openurl https://example.org/more"), 1);
    EXPECT_EQ(countOf(noneBodies, "set Gun 1350"), 0);
    // The stand-in makes no event lines of its own and changes none of the bridge's.
    EXPECT_EQ(noneLog.downloads.size(), 2u) << "the configuration and the list";
    EXPECT_EQ(testLog.downloads, noneLog.downloads);
    EXPECT_EQ(without(bodiesOf(testLog.timed), {"set Gun 1350", "set Gun 1450"}), bodiesOf(noneLog.timed));
    EXPECT_EQ(countOf(eventBodiesOf(test.out), "set Gun 1450"), 1);
}

TEST(TestAds, OfflineTheRowsOnlyWarnAndNothingIsShown) {
    const GameExit run = play(kMenuOffers, {"--ads", "test"});
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    const std::vector<std::string> bodies = eventBodiesOf(run.out);
    EXPECT_EQ(countOf(bodies, "messagebox \"Error\" \"No Internet access!\\nPlease check your network connection and "
                              "try again.\""),
              3);
    EXPECT_EQ(countOf(bodies, kOfferWall), 0);
    EXPECT_EQ(countOf(bodies, kFyberVideo), 0);
    EXPECT_EQ(countOf(bodies, "openurl https://example.org/more"), 0);
    EXPECT_EQ(countOf(bodies, "java module/Module isInternetAvailable"), 3);
}

TEST(TestAds, TheWindowStartsThemUnaskedAndAdsNoneSwitchesThemOff) {
    for (const bool off : {false, true}) {
        TempDir dir;
        std::vector<std::string> args = localRun(dir.path());
        args.erase(args.begin());  // no --headless: the window, on SDL's dummy video driver
        args.insert(args.end(), {"--quit-after", "2", "--event-log"});
        if (off) args.insert(args.end(), {"--ads", "none"});
        const GameExit run = runGame(args, 60);
        ASSERT_TRUE(run.exitedWith(0)) << run.describe();
        EXPECT_EQ(run.err.find("JNIFyberOnOfferwallInitSuccess") == std::string::npos, off) << run.err;
        EXPECT_EQ(run.err.find("TestAds") == std::string::npos, off);
    }
}

}  // namespace
