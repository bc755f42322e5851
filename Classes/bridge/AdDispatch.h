#pragma once
// Turns an ad request for a network into the matching Module call. A network without the
// requested ad kind, a value outside AD_TYPE and, for banners, a position other than BANNER_TOP or
// BANNER_BOTTOM are ignored without a message. Results come back later as ad events
// (AdEvents.h); nothing here waits. Game thread only.
#include <string>

#include "bridge/AdTypes.h"

// Starts a network with its ids: NativeX, StartApp and TrialPay with `id`, Fyber with `id` and
// `second`. Every other network is ignored.
void perform_Generate_Ad(AD_TYPE type, std::string id, std::string second);
void perform_Show_Banner(AD_TYPE type, BANNER_POSITION position);
void perform_Show_AwardedVideo(AD_TYPE type);
void perform_Show_Interstitial(AD_TYPE type);
void perform_Show_OfferWall(AD_TYPE type);
