#include "engine/platform/engine.h"

#include <deque>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/platform/display.h"

namespace engine {

namespace {

constexpr uint64_t WINDOW_USEC = 1000000;

struct State {
    std::deque<uint64_t> recent;  // when each frame of the last second was drawn
    uint64_t drawn = 0;
    int max_fps = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

double Engine::frames_per_second() {
    return double(state().recent.size());
}

void Engine::set_max_fps(int fps) {
    if (fps < 0) {
        log_warning("[Engine] A frame-rate cap cannot be negative; no cap.");
        fps = 0;
    }
    state().max_fps = fps;
}

int Engine::max_fps() {
    return state().max_fps;
}
uint64_t Engine::frames_drawn() {
    return state().drawn;
}

bool Engine::is_headless() {
    const Display* d = Display::get();
    return !d || d->is_headless();
}

void Engine::notify_frame_drawn() {
    State& s = state();
    ++s.drawn;
    const uint64_t now = Clock::ticks_usec();
    // A clock that went back (a test switched clocks) makes the old stamps meaningless.
    if (!s.recent.empty() && now < s.recent.back()) s.recent.clear();
    s.recent.push_back(now);
    // Keeps frames strictly newer than one second before this one.
    while (!s.recent.empty() && s.recent.front() + WINDOW_USEC <= now) s.recent.pop_front();
}

void Engine::reset() {
    state() = State{};
}

}  // namespace engine
