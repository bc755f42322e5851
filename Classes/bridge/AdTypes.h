#pragma once
// The ad networks and banner positions, as the Java side numbers them. Both have int as their
// underlying type, so any int a caller passes (e.g. a position out of range) is a defined value
// that the dispatch functions can ignore.

enum AD_TYPE : int {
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

enum BANNER_POSITION : int {
    BANNER_TOP = 0,
    BANNER_BOTTOM = 1,
};
