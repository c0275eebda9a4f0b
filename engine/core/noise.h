#pragma once
// Seeded 2D and 3D gradient noise summed over octaves (fractal Brownian motion): smooth,
// repeatable values in [-1, 1] for terrain detail, clouds, wind, flicker and the turbulence
// that stirs particles.

#include <array>
#include <cstdint>

namespace engine {

class Noise {
public:
    explicit Noise(uint64_t seed = 0) { set_seed(seed); }

    void set_seed(uint64_t seed);
    uint64_t get_seed() const { return _seed; }
    // Features per unit of the first octave.
    void set_frequency(double frequency) { _frequency = frequency; }
    double get_frequency() const { return _frequency; }
    // Clamped to 1..16.
    void set_octaves(int octaves);
    int get_octaves() const { return _octaves; }
    // Frequency factor from one octave to the next.
    void set_lacunarity(double lacunarity) { _lacunarity = lacunarity; }
    double get_lacunarity() const { return _lacunarity; }
    // Amplitude factor from one octave to the next.
    void set_gain(double gain) { _gain = gain; }
    double get_gain() const { return _gain; }

    // The same seed and settings always give the same value; nearby points give nearby values.
    double get(double x, double y) const;
    // The same in space, from gradients of its own (the 2D values do not change with it).
    double get(double x, double y, double z) const;

private:
    double octave_noise(double x, double y, int octave) const;
    double octave_noise(double x, double y, double z, int octave) const;

    uint64_t _seed = 0;
    double _frequency = 0.01;
    int _octaves = 5;
    double _lacunarity = 2.0;
    double _gain = 0.5;
    std::array<uint8_t, 256> _perm{};
    std::array<double, 256> _grad_x{}, _grad_y{};
    std::array<std::array<double, 3>, 256> _grad3{};
};

}  // namespace engine
