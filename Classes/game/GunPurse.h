#pragma once
// The player's purse: the persistent integer "Gun" (candies held; absent reads 0). Game thread only.
#include <climits>

// a + delta, clamped to the range of a 32-bit int instead of overflowing.
inline int saturatingAdd(int a, long long delta) {
    const long long sum = static_cast<long long>(a) + delta;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// Reads "Gun", adds delta (saturating at INT_MAX; a negative delta is applied as given), stores the
// result at once and returns it.
int addToGun(long long delta);
