#pragma once
// Test-mode ad networks: the stand-in for the Java side's ad SDKs where the process has none (the
// desktop window, the browser, and headless with --ads test). It receives every Java call the
// bridge would have made (the platform services' Java stand-in, which the host core points at
// onJavaCall) and behaves like an ad SDK in test mode:
//
// - "init" of a network: about 1 s of game time later the network is ready and reports it
//   through the events its Java side has (offer wall ready; video and interstitial available);
//   from then on its availability queries answer true.
// - showing a video, offer wall or interstitial of a ready network: the test ad card covers the
//   game for 3 s (TestAdCard). When it closes the network reports what its real SDK would: a
//   video its rewarded event (or, for a network whose videos pay through its credit event, a
//   credit of 100); an offer wall a credit through its own credit event (an amount of 100, or 10
//   credits with the flag true where credits are worth ten each); an interstitial its click, only
//   when the card was tapped. A network without such an event reports nothing. The card says
//   what the network will report, in the network's terms: what the game pays for it depends on
//   the scene on screen (the game-over panel counts an offer-wall credit fivefold).
// - banners and loads: logged only.
//
// Every report goes as the Java side's does: queued onto the game thread, where it calls the
// native method's own entry (bridge/JavaAdEvents.h) with the arguments the Java side passes, so
// the rules of the natives (credits worth ten, the flag) and of the events (flags, the scene's
// hooks) have one copy each. Time is the host's game time (advance), so headless runs stay
// deterministic.
//
// Lifetime: made by the host core before launch and dropped before the host's renderer goes (the
// core removes the services that reach it first). Game thread only.
#include <string>
#include <vector>

#include "bridge/AdTypes.h"
#include "host/TestAdCard.h"

namespace eng {
struct JavaCall;
}

namespace host {

class TestAdNetworks {
public:
    // How long a network takes to become ready after its init, in seconds of game time.
    static constexpr double kReadySeconds = 1.0;
    // The amount one test offer wall credits (a tenth as many credits where each is worth ten),
    // and what a video credits where it pays through a credit event.
    static constexpr int kTestCredit = 100;

    TestAdNetworks();
    TestAdNetworks(const TestAdNetworks&) = delete;
    TestAdNetworks& operator=(const TestAdNetworks&) = delete;

    // One Java call, as the bridge hands it over without a Java VM. Returns the answer of an
    // availability query (false for every other call and for classes that are not ad networks).
    bool onJavaCall(const eng::JavaCall& call);
    // Game time passes: networks whose init is 1 s old report ready; the card counts down.
    void advance(double seconds);

    bool isReady(AD_TYPE type) const;
    // The card the networks show their ads on: the host adds it to its in-frame panels.
    TestAdCard& card() { return card_; }

private:
    struct Pending {
        double due;  // game time, seconds
        int network;  // index into the network table
    };
    void startInit(int network);
    void reportReady(int network);
    void show(int network, TestAdCard::Kind kind);

    TestAdCard card_;
    double now_ = 0;                // game time since this object was made, seconds
    std::vector<Pending> pending_;  // inits not yet reported ready, in the order made
    std::vector<bool> ready_;       // per network of the table
};

}  // namespace host
