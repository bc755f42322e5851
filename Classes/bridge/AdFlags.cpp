/*
 * Holds the storage and start values of the ad switch and of the availability flags, which
 * AdEvents.cpp writes through pointers picked by network.
 */
#include "bridge/AdFlags.h"

bool g_is_ad_enable = true;

bool g_is_offer_wall_SuperSonic_init_success = false;
bool g_is_offer_wall_NativeX_init_success = false;
bool g_is_offer_wall_Tapjoy_init_success = false;
bool g_is_offer_wall_TrialPay_init_success = false;
bool g_is_offer_wall_Fyber_init_success = false;
bool g_is_offer_wall_Mobrand_init_success = false;
bool g_is_offer_wall_Adxmi_init_success = false;

// Tapjoy and TrialPay have an offer wall flag above but none in this group or the next.
bool g_is_awarded_video_SuperSonic_init_success = false;
bool g_is_awarded_video_NativeX_init_success = false;
bool g_is_awarded_video_Fyber_init_success = false;
bool g_is_awarded_video_Mobrand_init_success = false;
bool g_is_awarded_video_Adxmi_init_success = false;

bool g_is_interstitial_SuperSonic_init_success = false;
bool g_is_interstitial_NativeX_init_success = false;
bool g_is_interstitial_Fyber_init_success = false;
bool g_is_interstitial_Mobrand_init_success = false;
bool g_is_interstitial_Adxmi_init_success = false;
