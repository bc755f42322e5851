#include "bridge/AdEvents.h"

#include <atomic>
#include <memory>
#include <utility>

#include "bridge/AdFlags.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"  // LayerAll.h uses eng::Sprite
#include "framework/LayerAll.h"

namespace {

// Ad events queued for the game thread that have not run yet (nor been dropped with the queue).
// While any is waiting, an event sent on the game thread itself queues behind them instead of
// running at once, so events run in the order they were sent, whichever threads sent them.
std::atomic<int> g_waitingEvents{0};

// Counts one queued event from its queueing until it starts to run or is dropped.
struct WaitingEvent {
    WaitingEvent() { g_waitingEvents.fetch_add(1); }
    ~WaitingEvent() { g_waitingEvents.fetch_sub(1); }
    WaitingEvent(const WaitingEvent&) = delete;
    WaitingEvent& operator=(const WaitingEvent&) = delete;
};

// The flag of each network for one ad kind, or null where the network has none.
bool* offerWallFlag(AD_TYPE type) {
    switch (type) {
        case AD_SUPERSONIC: return &g_is_offer_wall_SuperSonic_init_success;
        case AD_NATIVEX: return &g_is_offer_wall_NativeX_init_success;
        case AD_TAPJOY: return &g_is_offer_wall_Tapjoy_init_success;
        case AD_TRIALPAY: return &g_is_offer_wall_TrialPay_init_success;
        case AD_FYBER: return &g_is_offer_wall_Fyber_init_success;
        case AD_MOBRAND: return &g_is_offer_wall_Mobrand_init_success;
        case AD_ADXMI: return &g_is_offer_wall_Adxmi_init_success;
        default: return nullptr;
    }
}

bool* awardedVideoFlag(AD_TYPE type) {
    switch (type) {
        case AD_SUPERSONIC: return &g_is_awarded_video_SuperSonic_init_success;
        case AD_NATIVEX: return &g_is_awarded_video_NativeX_init_success;
        case AD_FYBER: return &g_is_awarded_video_Fyber_init_success;
        case AD_MOBRAND: return &g_is_awarded_video_Mobrand_init_success;
        case AD_ADXMI: return &g_is_awarded_video_Adxmi_init_success;
        default: return nullptr;
    }
}

bool* interstitialFlag(AD_TYPE type) {
    switch (type) {
        case AD_SUPERSONIC: return &g_is_interstitial_SuperSonic_init_success;
        case AD_NATIVEX: return &g_is_interstitial_NativeX_init_success;
        case AD_FYBER: return &g_is_interstitial_Fyber_init_success;
        case AD_MOBRAND: return &g_is_interstitial_Mobrand_init_success;
        case AD_ADXMI: return &g_is_interstitial_Adxmi_init_success;
        default: return nullptr;
    }
}

}  // namespace

void update_OfferWall_Init_Success(AD_TYPE type) {
    if (bool* flag = offerWallFlag(type)) {
        *flag = true;
    }
    if (LayerAll* layer = LayerAll::getRunningLayer()) {
        layer->update_OfferWall_Init_Success(type);
    }
}

void update_OfferWall_Reward(AD_TYPE type, int amount) {
    if (LayerAll* layer = LayerAll::getRunningLayer()) {
        layer->update_OfferWall_Reward(type, amount);
    }
}

void update_AwardedVideo_Init_Status(AD_TYPE type, bool available) {
    if (bool* flag = awardedVideoFlag(type)) {
        *flag = available;
    }
    if (LayerAll* layer = LayerAll::getRunningLayer()) {
        layer->update_AwardedVideo_Init_Status(type, available);
    }
}

void update_AwardedVideo_Reward(AD_TYPE type) {
    if (LayerAll* layer = LayerAll::getRunningLayer()) {
        layer->update_AwardedVideo_Reward(type, kAwardedVideoReward);
    }
}

void update_Interstitial_Init_Status(AD_TYPE type, bool available) {
    if (bool* flag = interstitialFlag(type)) {
        *flag = available;
    }
    if (LayerAll* layer = LayerAll::getRunningLayer()) {
        layer->update_Interstitial_Init_Status(type, available);
    }
}

void update_Interstitial_Reward(AD_TYPE type) {
    if (LayerAll* layer = LayerAll::getRunningLayer()) {
        layer->update_Interstitial_Reward(type);
    }
}

void deliverAdEvent(std::function<void()> event) {
    if (!event) {
        return;
    }
    if (eng::Director::isGameThread() && g_waitingEvents.load() == 0) {
        event();
        return;
    }
    // Before the first director the event waits in the queue for its first frame: making one here
    // would be making it on a thread that may not be the game's.
    const bool queued = eng::Director::runOnGameThread(
        [waiting = std::make_shared<WaitingEvent>(), event = std::move(event)]() mutable {
            waiting.reset();  // running now: events sent from here on need not wait for this one
            event();
        });
    if (!queued) {
        ENG_LOGW("AdEvents", "an ad event arrived while the director was torn down: dropped");
    }
}
