#include "engine/base/Random.h"

#include <random>

namespace eng {

namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 source(0x7461767269UL);  // fixed default seed: unseeded runs repeat too
    return source;
}
}  // namespace

void Random::seed(uint64_t seed) { engine().seed(seed); }

int Random::rangeInclusive(int low, int high) {
    if (high <= low) return low;
    std::uniform_int_distribution<int> dist(low, high);
    return dist(engine());
}

float Random::unit() {
    // 24 random bits scaled by 2^-24: always strictly below 1, unlike a rounded float division.
    return float(engine()() >> 40) * (1.0f / 16777216.0f);
}

}  // namespace eng
