/*
 * Counts a node timer down from inside the tree's timer step. start() registers it with the tree,
 * or entering the tree does if it was started outside, and the tree then calls _tick each frame
 * until it stops or leaves.
 */
#include "engine/scene/timer.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {
constexpr double EPS = 1e-9;
}

void Timer::set_wait_time(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) {
        log_warning("[Timer] The wait time must be a positive number of seconds.");
        return;
    }
    _wait = seconds;
}

void Timer::start(double seconds) {
    // A zero, negative or non-finite argument keeps the previous wait time.
    if (seconds > 0.0 && std::isfinite(seconds)) _wait = seconds;
    _left = _wait;
    _running = true;
    // Started during a frame, it counts from the next one.
    if (SceneTree* tree = get_tree()) _started_frame = tree->get_frame();
    _register();
}

void Timer::stop() {
    _running = false;
    _left = 0.0;
}

void Timer::_register() {
    if (_registered || !_running || !is_inside_tree()) return;
    get_tree()->_add_timer_node(this);
}

void Timer::_notification(int what) {
    if (what == NOTIFICATION_ENTER_TREE) {
        if (_running && !_registered) {
            _started_frame = get_tree()->get_frame();
            _register();
        }
    } else if (what == NOTIFICATION_READY) {
        if (_autostart && !_running) start();
    }
}

void Timer::_tick(double delta) {
    _left -= delta;
    if (_left > EPS) return;
    if (_one_shot) {
        _running = false;
        _left = 0.0;
    } else {
        // Once per frame at most: a long frame does not replay missed timeouts.
        _left += _wait;
        // With a wait of 0.5 and 0.1 left, a delta of 0.25 leaves 0.35, while a delta of 2.0 gives
        // -1.4 and restarts at 0.5.
        if (_left <= EPS) _left = _wait;
    }
    // Last, so a handler's stop() or start() stands.
    timeout.emit();
}

}  // namespace engine
