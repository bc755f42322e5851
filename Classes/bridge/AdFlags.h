#pragma once
// Process-wide ad state. Game thread only; never reset and never saved.

// The ads switch: starts true; written by the remote ad list, read by the main menu.
extern bool g_is_ad_enable;

// Availability reported by the Java side's ad events. All start false.
// Offer wall ready (set to true once by the network's "init success" event):
extern bool g_is_offer_wall_SuperSonic_init_success;
extern bool g_is_offer_wall_NativeX_init_success;
extern bool g_is_offer_wall_Tapjoy_init_success;
extern bool g_is_offer_wall_TrialPay_init_success;
extern bool g_is_offer_wall_Fyber_init_success;
extern bool g_is_offer_wall_Mobrand_init_success;
extern bool g_is_offer_wall_Adxmi_init_success;
// Rewarded video available (follows each availability event, true or false):
extern bool g_is_awarded_video_SuperSonic_init_success;
extern bool g_is_awarded_video_NativeX_init_success;
extern bool g_is_awarded_video_Fyber_init_success;
extern bool g_is_awarded_video_Mobrand_init_success;
extern bool g_is_awarded_video_Adxmi_init_success;
// Interstitial available (follows each availability event, true or false):
extern bool g_is_interstitial_SuperSonic_init_success;
extern bool g_is_interstitial_NativeX_init_success;
extern bool g_is_interstitial_Fyber_init_success;
extern bool g_is_interstitial_Mobrand_init_success;
extern bool g_is_interstitial_Adxmi_init_success;
