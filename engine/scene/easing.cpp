/*
 * Turns linear progress into eased progress for tweens. Each shape is written once in its
 * slow-start form, and the slow-end form is that curve mirrored in both axes. The public entry
 * clamps its input, then picks one form or joins two half-size copies at the midpoint. Nothing is
 * stored between calls.
 */
#include "engine/scene/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr double PI = std::numbers::pi;

double bounce_out(double t) {
    // Four parabolic arcs of shrinking height.
    constexpr double K = 7.5625, D = 2.75;
    // K is D squared, so neighbouring arcs meet at 1: at t = 1/D the first gives 1, and at t = 2/D
    // the second gives 0.25 + 0.75.
    if (t < 1.0 / D) return K * t * t;
    if (t < 2.0 / D) {
        t -= 1.5 / D;
        return K * t * t + 0.75;
    }
    if (t < 2.5 / D) {
        t -= 2.25 / D;
        return K * t * t + 0.9375;
    }
    t -= 2.625 / D;
    return K * t * t + 0.984375;
}

double spring_out(double t) {
    // A damped oscillation settling on 1: the envelope reaches 0 exactly at t = 1.
    return 1.0 - std::pow(1.0 - t, 2.2) * std::cos(t * PI * 3.5);
}

// Every curve as its "in" form; "out" is its mirror.
double in_curve(double t, TransitionType trans) {
    switch (trans) {
        case TRANS_LINEAR:
            return t;
        case TRANS_SINE:
            return 1.0 - std::cos(t * PI / 2.0);
        case TRANS_QUAD:
            return t * t;
        case TRANS_CUBIC:
            return t * t * t;
        case TRANS_QUART:
            return t * t * t * t;
        case TRANS_QUINT:
            return t * t * t * t * t;
        case TRANS_EXPO:
            // Scaled so both ends are exact rather than off by 2^-10.
            return (std::exp2(10.0 * t) - 1.0) / 1023.0;
        case TRANS_CIRC:
            return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
        case TRANS_BACK: {
            constexpr double S = 1.70158;
            // Dips below 0 before rising: t = 0.5 gives about -0.088.
            return t * t * ((S + 1.0) * t - S);
        }
        case TRANS_ELASTIC:
            // The formula gives about -0.0005 at 0, so the ends are returned directly; the
            // two-part eases do pass 0 or 1 at their midpoint.
            if (t <= 0.0 || t >= 1.0) return t;
            return -std::exp2(10.0 * t - 10.0) * std::sin((t * 10.0 - 10.75) * (2.0 * PI / 3.0));
        case TRANS_BOUNCE:
            return 1.0 - bounce_out(1.0 - t);
        case TRANS_SPRING:
            return 1.0 - spring_out(1.0 - t);
    }
    return t;
}

double out_curve(double t, TransitionType trans) {
    return 1.0 - in_curve(1.0 - t, trans);
}

}  // namespace

double Easing::apply(double t, TransitionType trans, EaseType ease) {
    if (!(t > 0.0)) return 0.0;  // also catches NaN
    if (t >= 1.0) return 1.0;
    switch (ease) {
        case EASE_IN:
            return in_curve(t, trans);
        case EASE_OUT:
            return out_curve(t, trans);
        case EASE_IN_OUT:
            // Each half is stretched to 0..1 and its result halved. With TRANS_QUAD, 0.25 gives
            // 0.125 and 0.75 gives 0.875.
            return t < 0.5 ? in_curve(2.0 * t, trans) / 2.0
                           : 0.5 + out_curve(2.0 * t - 1.0, trans) / 2.0;
        case EASE_OUT_IN:
            return t < 0.5 ? out_curve(2.0 * t, trans) / 2.0
                           : 0.5 + in_curve(2.0 * t - 1.0, trans) / 2.0;
    }
    return t;
}

}  // namespace engine
