#pragma once
// Run-wide figures of the engine: the measured frame rate, the frame-rate cap, frames drawn.

#include <cstdint>

namespace engine {

class Engine {
public:
    // Frames drawn during the second before the last frame (engine clock); fewer during the
    // first second of a run.
    static double frames_per_second();
    // 0: no cap. A negative value counts as 0. The main loop honours it on the real clock.
    static void set_max_fps(int fps);
    static int max_fps();
    static uint64_t frames_drawn();
    // No window: no display set, or one that shows nothing.
    static bool is_headless();

    // The main loop, after each frame is presented.
    static void notify_frame_drawn();
    // Forgets the figures and the cap (tests).
    static void reset();
};

}  // namespace engine
