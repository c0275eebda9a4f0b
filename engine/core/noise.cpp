#include "engine/core/noise.h"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.h"

namespace engine {

namespace {

constexpr double TAU = 6.283185307179586;
// With unit gradients one octave peaks at sqrt(2)/2; this brings it to 1.
constexpr double OCTAVE_SCALE = 1.4142135623730951;
// In 3D the peak is sqrt(3)/2.
constexpr double OCTAVE_SCALE_3D = 1.1547005383792515;

double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

}  // namespace

void Noise::set_seed(uint64_t seed) {
    _seed = seed;
    Rng rng(seed);
    for (int i = 0; i < 256; ++i) _perm[i] = uint8_t(i);
    for (int i = 255; i > 0; --i) std::swap(_perm[i], _perm[rng.randi_range(0, i)]);
    // Evenly random directions: no axis bias, unlike the classic eight gradients.
    for (int i = 0; i < 256; ++i) {
        const double angle = rng.randf() * TAU;
        _grad_x[i] = std::cos(angle);
        _grad_y[i] = std::sin(angle);
    }
    // Drawn after the 2D ones, so that these leave every 2D value as it was.
    for (int i = 0; i < 256; ++i) {
        const double z = rng.randf() * 2.0 - 1.0, angle = rng.randf() * TAU;
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        _grad3[i] = {r * std::cos(angle), r * std::sin(angle), z};
    }
}

void Noise::set_octaves(int octaves) {
    _octaves = std::clamp(octaves, 1, 16);
}

double Noise::octave_noise(double x, double y, int octave) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const double tx = x - fx, ty = y - fy;
    // Each octave hashes the lattice differently, so octaves do not all vanish at the same
    // points (plain gradient noise is zero on every lattice point).
    // Only the lattice index modulo 256 matters; fmod is exact and keeps far coordinates in range.
    const int64_t ix = int64_t(std::fmod(fx, 256.0)) + 73 * octave;
    const int64_t iy = int64_t(std::fmod(fy, 256.0)) + 151 * octave;
    auto corner = [&](int64_t cx, int64_t cy, double dx, double dy) {
        const int h = _perm[(_perm[cx & 255] + cy) & 255];
        return _grad_x[h] * dx + _grad_y[h] * dy;
    };
    const double n00 = corner(ix, iy, tx, ty);
    const double n10 = corner(ix + 1, iy, tx - 1.0, ty);
    const double n01 = corner(ix, iy + 1, tx, ty - 1.0);
    const double n11 = corner(ix + 1, iy + 1, tx - 1.0, ty - 1.0);
    const double u = fade(tx), v = fade(ty);
    const double bottom = n00 + (n10 - n00) * u;
    const double top = n01 + (n11 - n01) * u;
    return (bottom + (top - bottom) * v) * OCTAVE_SCALE;
}

double Noise::octave_noise(double x, double y, double z, int octave) const {
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const double tx = x - fx, ty = y - fy, tz = z - fz;
    const int64_t ix = int64_t(std::fmod(fx, 256.0)) + 73 * octave;
    const int64_t iy = int64_t(std::fmod(fy, 256.0)) + 151 * octave;
    const int64_t iz = int64_t(std::fmod(fz, 256.0)) + 199 * octave;
    auto corner = [&](int64_t cx, int64_t cy, int64_t cz, double dx, double dy, double dz) {
        const auto& g = _grad3[_perm[(_perm[(_perm[cx & 255] + cy) & 255] + cz) & 255]];
        return g[0] * dx + g[1] * dy + g[2] * dz;
    };
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    const double u = fade(tx), v = fade(ty), w = fade(tz);
    double layer[2];
    for (int k = 0; k < 2; ++k) {
        const double dz = tz - k;
        const double n00 = corner(ix, iy, iz + k, tx, ty, dz);
        const double n10 = corner(ix + 1, iy, iz + k, tx - 1.0, ty, dz);
        const double n01 = corner(ix, iy + 1, iz + k, tx, ty - 1.0, dz);
        const double n11 = corner(ix + 1, iy + 1, iz + k, tx - 1.0, ty - 1.0, dz);
        layer[k] = lerp(lerp(n00, n10, u), lerp(n01, n11, u), v);
    }
    return std::clamp(lerp(layer[0], layer[1], w) * OCTAVE_SCALE_3D, -1.0, 1.0);
}

double Noise::get(double x, double y, double z) const {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0.0;
    double sum = 0.0, amplitude = 1.0, total = 0.0, frequency = _frequency;
    for (int o = 0; o < _octaves; ++o) {
        sum += octave_noise(x * frequency, y * frequency, z * frequency, o) * amplitude;
        total += std::abs(amplitude);
        amplitude *= _gain;
        frequency *= _lacunarity;
    }
    return total > 0.0 ? sum / total : 0.0;
}

double Noise::get(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.0;
    double sum = 0.0, amplitude = 1.0, total = 0.0, frequency = _frequency;
    for (int o = 0; o < _octaves; ++o) {
        sum += octave_noise(x * frequency, y * frequency, o) * amplitude;
        total += std::abs(amplitude);
        amplitude *= _gain;
        frequency *= _lacunarity;
    }
    // Divided by the sum of the amplitudes so any gain keeps the result within [-1, 1].
    return total > 0.0 ? sum / total : 0.0;
}

}  // namespace engine
