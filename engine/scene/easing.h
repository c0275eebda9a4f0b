#pragma once
// Easing curves for tweens: a transition (the curve's shape) and an ease (which end it bends).

namespace engine {

enum TransitionType {
    TRANS_LINEAR,
    TRANS_SINE,
    TRANS_QUAD,
    TRANS_CUBIC,
    TRANS_QUART,
    TRANS_QUINT,
    TRANS_EXPO,
    TRANS_CIRC,
    TRANS_BACK,
    TRANS_ELASTIC,
    TRANS_BOUNCE,
    TRANS_SPRING,
};

enum EaseType {
    EASE_IN,      // slow start
    EASE_OUT,     // slow end
    EASE_IN_OUT,  // slow at both ends
    EASE_OUT_IN,  // fast at both ends, slow in the middle
};

class Easing {
public:
    // The eased progress for t in 0..1 (clamped); 0 gives 0 and 1 gives 1. Back, elastic and
    // spring overshoot in between.
    static double apply(double t, TransitionType trans, EaseType ease);
};

}  // namespace engine
