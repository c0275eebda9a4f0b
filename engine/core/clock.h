#pragma once
// The one engine clock. Everything reads time here; nothing reads the system clock directly.
// Real runs use the monotonic clock (or a fixed step per frame with --fixed-fps); tests switch to
// the manual clock and advance it themselves.

#include <cstdint>

namespace engine {

class Clock {
public:
    static uint64_t ticks_usec();
    static uint64_t ticks_msec() { return ticks_usec() / 1000; }
    static double seconds() { return double(ticks_usec()) / 1e6; }

    // Manual mode: time stands still until advance() moves it.
    static void use_manual(uint64_t start_usec = 0);
    static void use_real();
    static bool is_manual();
    static void advance_usec(uint64_t usec);
    static void advance(double seconds) { advance_usec(uint64_t(seconds * 1e6 + 0.5)); }
};

}  // namespace engine
