#pragma once
// Seeded random numbers (PCG32). Each user that needs a repeatable sequence owns one.

#include <cstdint>

namespace engine {

class Rng {
public:
    explicit Rng(uint64_t seed = 0x853c49e6748fea9bULL) { set_seed(seed); }
    void set_seed(uint64_t seed);
    uint64_t get_seed() const { return _seed; }

    uint32_t randi();
    // Uniform in [from, to], both included; swapped when from > to.
    int64_t randi_range(int64_t from, int64_t to);
    // Uniform in [0, 1).
    double randf();
    double randf_range(double from, double to);
    // Normal distribution.
    double randfn(double mean = 0.0, double deviation = 1.0);

private:
    uint64_t _state = 0, _inc = 0, _seed = 0;
};

// A process-wide generator for uses that need no repeatability (a sound variant, a spark).
Rng& global_rng();

}  // namespace engine
