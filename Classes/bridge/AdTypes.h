#pragma once
// The ad networks and banner positions, as the Java side numbers them.

enum AD_TYPE {
    AD_SUPERSONIC = 0,
    AD_NATIVEX = 1,
    AD_APPODEAL = 2,
    AD_TAPJOY = 3,
    AD_ADMOB = 4,
    AD_STARTAPP = 5,
    AD_TRIALPAY = 6,
    AD_FYBER = 7,
    AD_MOBRAND = 8,
    AD_ADXMI = 9,
};

enum BANNER_POSITION {
    BANNER_TOP = 0,
    BANNER_BOTTOM = 1,
};
