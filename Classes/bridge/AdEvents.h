#pragma once
// Ad events reported by the Java side: each update_* function writes its availability flag
// (AdFlags.h) and then hands the event to the layer of the scene on screen through its LayerAll
// hook. When no LayerAll is on screen (for example during a scene change) the flag stays written
// and the event is dropped. Game thread only; see deliverAdEvent for events from other threads.
#include <functional>
#include <thread>

#include "bridge/AdTypes.h"

void update_OfferWall_Init_Success(AD_TYPE type);
void update_OfferWall_Reward(AD_TYPE type, int amount);
void update_AwardedVideo_Init_Status(AD_TYPE type, bool available);
// A watched video is always worth 100 candies.
void update_AwardedVideo_Reward(AD_TYPE type);
void update_Interstitial_Init_Status(AD_TYPE type, bool available);
void update_Interstitial_Reward(AD_TYPE type);

// The candies a completed rewarded video pays.
constexpr int kAwardedVideoReward = 100;

// The thread that runs the frame loop and owns the scene tree, recorded when the native side is
// initialised (and again by a platform whose frame loop runs on another thread). Any thread.
void setAdEventGameThread(std::thread::id id = std::this_thread::get_id());
// True on the recorded game thread, or when none has been recorded yet.
bool isOnAdEventGameThread();

// Runs the event now when called on the game thread; otherwise queues it for the start of the next
// frame through the director, so that flags and scenes are only touched on the game thread (with
// no director in existence the event is dropped, logged: only the game thread creates one).
// Any thread.
void deliverAdEvent(std::function<void()> event);
