/*
 * Samples seeded noise in two and three dimensions and checks properties instead of stored values:
 * repeatability, range, mean, continuity and the weight of the octaves. Generators that are
 * compared get the same settings, so a difference can come only from the seed or from the one
 * setting under test.
 */
#include "engine/core/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

using namespace engine;

namespace {

TEST(Noise, SameSeedSameValuesOtherSeedOtherValues) {
    Noise a(42), b(42), c(43);
    int differing = 0;
    for (int i = 0; i < 100; ++i) {
        const double x = i * 13.7 - 600.0, y = i * -7.3 + 250.0;
        EXPECT_EQ(a.get(x, y), b.get(x, y));
        if (std::abs(a.get(x, y) - c.get(x, y)) > 1e-3) ++differing;
    }
    // Two seeds may nearly agree at a few points by chance, so up to nine such points out of 100
    // are tolerated.
    EXPECT_GT(differing, 90);
    // Reseeding rebuilds the tables completely.
    c.set_seed(42);
    EXPECT_EQ(c.get(123.4, -56.7), a.get(123.4, -56.7));
}

TEST(Noise, StaysInRangeAndUsesIt) {
    struct Case {
        int octaves;
        double gain;
    };
    // With gain 1.5 the later octaves outweigh the first: 1 + 1.5 + 2.25 = 4.75, a sum that would
    // leave the range if it were not brought back.
    for (const Case& c : {Case{1, 0.5}, Case{5, 0.5}, Case{8, 0.9}, Case{3, 1.5}}) {
        SCOPED_TRACE(c.octaves);
        Noise n(7);
        n.set_frequency(0.05);
        n.set_octaves(c.octaves);
        n.set_gain(c.gain);
        // The extremes start at the opposite ends so that samples replace them. A NaN would slip
        // past min and max, but it turns the sum into NaN and fails the mean check.
        double lo = 1.0, hi = -1.0, sum = 0.0;
        const int side = 150;
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                const double v = n.get(i * 3.1 - 200.0, j * 2.9 + 100.0);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                sum += v;
            }
        EXPECT_GE(lo, -1.0);
        EXPECT_LE(hi, 1.0);
        EXPECT_LT(lo, -0.25);
        EXPECT_GT(hi, 0.25);
        EXPECT_NEAR(sum / (side * side), 0.0, 0.1);
    }
}

TEST(Noise, IsContinuousAcrossCellsAndFarFromTheOrigin) {
    Noise n(3);
    n.set_frequency(1.0);
    n.set_octaves(4);
    const double step = 1e-4;
    double worst = 0.0;
    // Includes lattice lines (whole numbers), negative cells and a point where a float would
    // have lost the fraction.
    for (double base : {-3.0, -0.5, 0.0, 0.999, 1.0, 17.25, 1e9 + 0.3}) {
        // The 200 points span about 2.7 units, so at frequency 1 each base crosses cell borders.
        for (int k = 0; k < 200; ++k) {
            const double x = base + k * 0.0137, y = base * 0.5 - k * 0.0091;
            worst = std::max(worst, std::abs(n.get(x + step, y) - n.get(x, y)));
            worst = std::max(worst, std::abs(n.get(x, y + step) - n.get(x, y)));
        }
    }
    // The slope of one octave is a few units; eight times the frequency at the top octave.
    EXPECT_LT(worst, 40.0 * step);
    EXPECT_EQ(n.get(NAN, 1.0), 0.0);
}

TEST(Noise, OctavesAddDetailWithoutMovingTheBase) {
    Noise coarse(9), fine(9);
    coarse.set_octaves(1);
    fine.set_octaves(6);
    fine.set_gain(0.1);
    double diff = 0.0;
    for (int i = 0; i < 200; ++i)
        diff = std::max(diff, std::abs(coarse.get(i * 5.0, i * 3.0) - fine.get(i * 5.0, i * 3.0)));
    // A weak gain leaves the first octave in charge, but the later ones still show.
    EXPECT_GT(diff, 1e-3);
    // With gain 0.1 the five added octaves weigh about 0.11 in total against 1 for the first.
    EXPECT_LT(diff, 0.3);
}

TEST(Noise, InSpaceItIsRepeatableInRangeAndContinuous) {
    Noise a(5), b(5), c(6);
    a.set_frequency(0.3);
    b.set_frequency(0.3);
    c.set_frequency(0.3);
    a.set_octaves(3);
    b.set_octaves(3);
    c.set_octaves(3);
    const double step = 1e-4;
    double lo = 1.0, hi = -1.0, worst = 0.0;
    int differing = 0;
    for (int i = 0; i < 4000; ++i) {
        const double x = i * 0.731 - 900.0, y = i * -0.417 + 3.0, z = (i % 97) * 0.389 - 20.0;
        const double v = a.get(x, y, z);
        EXPECT_EQ(v, b.get(x, y, z));
        differing += std::abs(v - c.get(x, y, z)) > 1e-3;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        for (const auto& d :
             {glm::dvec3(step, 0, 0), glm::dvec3(0, step, 0), glm::dvec3(0, 0, step)})
            worst = std::max(worst, std::abs(a.get(x + d.x, y + d.y, z + d.z) - v));
    }
    EXPECT_GT(differing, 3600);
    EXPECT_GE(lo, -1.0);
    EXPECT_LE(hi, 1.0);
    EXPECT_LT(lo, -0.3);
    EXPECT_GT(hi, 0.3);
    // A tighter bound than in the plane, since the frequencies here are 0.3, 0.6 and 1.2 instead
    // of 1 to 8.
    EXPECT_LT(worst, 10.0 * step);
    EXPECT_EQ(a.get(1.0, INFINITY, 2.0), 0.0);
}

}  // namespace
