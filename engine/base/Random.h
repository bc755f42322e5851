#pragma once
// The one seedable random source of the process. Game thread only.
#include <cstdint>

namespace eng {

class Random {
public:
    static void seed(uint64_t seed);
    // Uniform integer in the closed range [low, high]; returns low when high <= low.
    static int rangeInclusive(int low, int high);
    // Uniform float in [0, 1).
    static float unit();
};

}  // namespace eng
