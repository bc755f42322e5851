#pragma once
// Ad events reported by the Java side: each update_* function writes its availability flag
// (AdFlags.h) and then hands the event to the layer of the scene on screen through its LayerAll
// hook. When no LayerAll is on screen (for example during a scene change) the flag stays written
// and the event is dropped. Game thread only; see deliverAdEvent for events from other threads.
#include <functional>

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

// Runs the event now when called on the game thread (the thread that steps frames) with no event
// from another thread still waiting; otherwise, and on every thread before the director's first
// frame, queues it for the start of the next frame. So flags and scenes are only touched on the
// game thread, and events run in the order they were sent. An event that comes before any
// director exists (the library is loaded, the game not launched yet) waits for the first frame of
// the director the launch makes, and writes its flag then; none is created for it. Only while a
// director is torn down is an event dropped (logged). Any thread.
void deliverAdEvent(std::function<void()> event);
