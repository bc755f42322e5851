#include "bridge/AdEvents.h"

#include <mutex>
#include <utility>

#include "bridge/AdFlags.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"  // LayerAll.h uses eng::Sprite
#include "framework/LayerAll.h"

namespace {

std::mutex g_threadMutex;
bool g_threadRecorded = false;
std::thread::id g_gameThread;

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

void setAdEventGameThread(std::thread::id id) {
    std::lock_guard<std::mutex> lock(g_threadMutex);
    g_gameThread = id;
    g_threadRecorded = true;
}

bool isOnAdEventGameThread() {
    std::lock_guard<std::mutex> lock(g_threadMutex);
    return !g_threadRecorded || g_gameThread == std::this_thread::get_id();
}

void deliverAdEvent(std::function<void()> event) {
    if (!event) {
        return;
    }
    if (isOnAdEventGameThread()) {
        event();
        return;
    }
    // Only the game thread may create the director: without one there is no frame loop to hand
    // the event to (the app is starting or shutting down), and the event is dropped.
    if (eng::Director* director = eng::Director::getInstanceIfExists()) {
        director->runOnGameThread(std::move(event));
    } else {
        ENG_LOGW("AdEvents", "an ad event from another thread arrived with no director running: dropped");
    }
}
