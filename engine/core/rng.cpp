/*
 * Steps a 64-bit state linearly and scrambles the old state into 32 bits. The range, real and
 * normal draws all consume that one stream, so adding or removing a call shifts every later value.
 */
#include "engine/core/rng.h"

#include <cmath>

namespace engine {

void Rng::set_seed(uint64_t seed) {
    _seed = seed;
    _state = 0;
    // The increment must be odd for the state to run through its full period.
    _inc = (seed << 1u) | 1u;
    randi();
    _state += seed;
    randi();
}

uint32_t Rng::randi() {
    uint64_t old = _state;
    _state = old * 6364136223846793005ULL + _inc;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

int64_t Rng::randi_range(int64_t from, int64_t to) {
    if (from > to) {
        int64_t t = from;
        from = to;
        to = t;
    }
    uint64_t span = uint64_t(to - from) + 1;
    if (span == 0) return from + int64_t((uint64_t(randi()) << 32) | randi());
    // Rejection sampling keeps the distribution even.
    uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t r;
    do {
        r = (uint64_t(randi()) << 32) | randi();
    } while (r >= limit);
    return from + int64_t(r % span);
}

double Rng::randf() {
    // 24 bits over 2^24: the largest result is 1 - 2^-24, so 1 is not reached.
    return double(randi() >> 8) / double(1u << 24);
}

double Rng::randf_range(double from, double to) {
    return from + (to - from) * randf();
}

double Rng::randfn(double mean, double deviation) {
    double u1 = randf();
    // randf() can return exactly 0, whose logarithm is minus infinity.
    if (u1 < 1e-12) u1 = 1e-12;
    double u2 = randf();
    return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

Rng& global_rng() {
    static Rng rng(0x2545F4914F6CDD1DULL);
    return rng;
}

}  // namespace engine
