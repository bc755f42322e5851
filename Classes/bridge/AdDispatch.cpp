/*
 * Routes an ad request to the Module method of the chosen network, with one switch over AD_TYPE
 * for starting a network and one for each kind of ad. The functions share no state, so starting a
 * network before showing its ads is left to the caller. The default branches take in both the
 * networks that lack the requested kind and numbers outside the enumeration, so a new network
 * needs a case in each switch that should serve it.
 */
#include "bridge/AdDispatch.h"

#include "bridge/Module.h"

void perform_Generate_Ad(AD_TYPE type, std::string id, std::string second) {
    switch (type) {
        case AD_NATIVEX: Module::nativeX_Init(id); break;
        case AD_STARTAPP: Module::StartApp_Init(id); break;
        case AD_TRIALPAY: Module::trialpay_Init(id); break;
        // Fyber is the one case that passes both strings on; the others drop `second`.
        case AD_FYBER: Module::Fyber_Init(id, second); break;
        default: break;
    }
}

void perform_Show_Banner(AD_TYPE type, BANNER_POSITION position) {
    // Compared as integers: a caller may pass any value cast to the enumeration.
    const int place = static_cast<int>(position);
    // A position outside the enumeration leaves both tests false: 2 is neither 0 nor 1, so a
    // network with separate top and bottom calls makes no call at all.
    const bool top = place == BANNER_TOP;
    const bool bottom = place == BANNER_BOTTOM;
    switch (type) {
        case AD_APPODEAL:
            if (top) Module::Appodeal_Show_Banner_Top();
            else if (bottom) Module::Appodeal_Show_Banner_Bottom();
            break;
        case AD_ADMOB:
            Module::admob_Show_Ad_Banner(true);  // one banner place; the position is not used
            break;
        case AD_STARTAPP:
            if (top) Module::StartApp_Show_Banner_Top();
            else if (bottom) Module::StartApp_Show_Banner_Bottom();
            break;
        case AD_FYBER:
            if (top) Module::Fyber_Show_Banner_Top();
            else if (bottom) Module::Fyber_Show_Banner_Bottom();
            break;
        case AD_MOBRAND:
            if (top) Module::Mobrand_Show_Banner_Top();
            else if (bottom) Module::Mobrand_Show_Banner_Bottom();
            break;
        default: break;
    }
}

void perform_Show_AwardedVideo(AD_TYPE type) {
    switch (type) {
        case AD_SUPERSONIC: Module::supersonic_Show_AwardedVideo(); break;
        case AD_NATIVEX: Module::nativeX_Show_AwardedVideo(); break;
        // Appodeal and StartApp serve this request through a method named Show_Video. AdMob and
        // TrialPay have no case here and end in the default.
        case AD_APPODEAL: Module::Appodeal_Show_Video(); break;
        case AD_TAPJOY: Module::tapjoy_Show_AwardedVideo(); break;
        case AD_STARTAPP: Module::StartApp_Show_Video(); break;
        case AD_FYBER: Module::Fyber_Show_AwardedVideo(); break;
        case AD_MOBRAND: Module::Mobrand_Show_AwardedVideo(); break;
        case AD_ADXMI: Module::Adxmi_Show_AwardedVideo(); break;
        default: break;
    }
}

// TrialPay is the one network of AD_TYPE without a case here.
void perform_Show_Interstitial(AD_TYPE type) {
    switch (type) {
        case AD_SUPERSONIC: Module::supersonic_Show_Interstitial(); break;
        case AD_NATIVEX: Module::nativeX_Show_Interstitial(); break;
        case AD_APPODEAL: Module::Appodeal_Show_Interstitial(); break;
        case AD_TAPJOY: Module::tapjoy_Show_Interstitial(); break;
        case AD_ADMOB: Module::admob_Show_Ad_Interstitial(); break;
        case AD_STARTAPP: Module::StartApp_Show_Interstitial(); break;
        case AD_FYBER: Module::Fyber_Show_Interstitial(); break;
        case AD_MOBRAND: Module::Mobrand_Show_Interstitial(); break;
        case AD_ADXMI: Module::Adxmi_Show_Interstitial(); break;
        default: break;
    }
}

void perform_Show_OfferWall(AD_TYPE type) {
    switch (type) {
        case AD_SUPERSONIC: Module::supersonic_Show_OfferWall(); break;
        case AD_NATIVEX: Module::nativeX_Show_OfferWall(); break;
        case AD_TAPJOY: Module::tapjoy_Show_OfferWall(); break;
        case AD_STARTAPP: Module::StartApp_Show_OfferWall(); break;
        // This is TrialPay's single show call; the networks without an offer wall case are
        // Appodeal and AdMob.
        case AD_TRIALPAY: Module::trialpay_Show_OfferWall(); break;
        case AD_FYBER: Module::Fyber_Show_OfferWall(); break;
        case AD_MOBRAND: Module::Mobrand_Show_OfferWall(); break;
        case AD_ADXMI: Module::Adxmi_Show_OfferWall(); break;
        default: break;
    }
}
