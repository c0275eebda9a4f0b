/*
 * Runs a tween against frame time. The builder calls only record settings, and _append sorts
 * tweeners into steps: those sharing a step run side by side, and the steps run in order. _step
 * spends each frame's delta on the current step, starts it through _begin_step, and carries
 * leftover time into the next step or loop. Setters, getters, callbacks and signal handlers can
 * re-enter the tween, so _valid is tested again after they run, and the steps are freed only once
 * _step is done with them.
 */
#include "engine/scene/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace engine {

namespace {
// Slack for rounding in summed deltas: ten frames of 0.1 add up to just under 1.0, and still
// finish a 1.0 second tweener.
constexpr double EPS = 1e-9;
// Loops finished in one frame at most; the rest of a huge frame is dropped.
constexpr int MAX_LOOP_PASSES = 1000;
}  // namespace

CallbackTweener& Tween::tween_callback(Callback<void()> cb) {
    return _add(std::make_unique<CallbackTweener>(std::move(cb)));
}

IntervalTweener& Tween::tween_interval(double seconds) {
    return _add(std::make_unique<IntervalTweener>(seconds));
}

Tween& Tween::set_parallel(bool parallel) {
    _default_parallel = parallel;
    return *this;
}

Tween& Tween::parallel() {
    _next_parallel = true;
    return *this;
}

Tween& Tween::chain() {
    _next_chained = true;
    return *this;
}

Tween& Tween::set_loops(int loops) {
    if (loops < 0) {
        log_warning("[Tween] Negative loop count; it runs once.");
        loops = 1;
    }
    _loops = loops;
    return *this;
}

Tween& Tween::set_trans(TransitionType trans) {
    _trans = trans;
    return *this;
}

Tween& Tween::set_ease(EaseType ease) {
    _ease = ease;
    return *this;
}

Tween& Tween::set_pause_mode(PauseMode mode) {
    _pause_mode = mode;
    return *this;
}

Tween& Tween::set_speed_scale(double scale) {
    // Written as a negated comparison so that NaN is refused too. Zero is accepted: time stands
    // still, but a callback with no delay still fires.
    if (!(scale >= 0.0) || !std::isfinite(scale)) {
        log_warning("[Tween] The speed scale must be zero or more.");
        return *this;
    }
    _speed = scale;
    return *this;
}

Tween& Tween::bind_node(Node* node) {
    // Keeps the id rather than the pointer, so that a freed node can be noticed later. A null node
    // unbinds the tween.
    _bound = node ? node->get_instance_id() : 0;
    if (node) {
        std::erase_if(node->_tweens, [](const std::weak_ptr<Tween>& w) { return w.expired(); });
        node->_tweens.push_back(weak_from_this());
    }
    return *this;
}

void Tween::kill() {
    _valid = false;
    // A callback may call this from inside _step, while its own tweener is still executing. The
    // steps are then left for _step to free at its end.
    if (!_stepping) _release();
}

void Tween::_release() {
    _steps.clear();
}

void Tween::_append(std::unique_ptr<Tweener> w) {
    if (!_valid) log_warning("[Tween] A step was added to a tween that has ended.");
    // chain() wins over both parallel settings, and the first tweener has to open a step. Adding
    // A, then parallel() and B, then C gives {A, B} and {C}, because the two one-shot flags are
    // cleared after each addition.
    const bool join = !_steps.empty() && !_next_chained && (_next_parallel || _default_parallel);
    if (!join) _steps.emplace_back();
    _steps.back().tweeners.push_back(std::move(w));
    _next_parallel = false;
    _next_chained = false;
}

bool Tween::_can_run(bool tree_paused) const {
    switch (_pause_mode) {
        case PAUSE_PROCESS:
            return true;
        case PAUSE_STOP:
            return !tree_paused;
        case PAUSE_BOUND:
            break;
    }
    if (!_bound) return !tree_paused;
    const Node* n = dynamic_cast<const Node*>(ObjectDB::get(_bound));
    return n && n->can_process();
}

bool Tween::_begin_step() {
    _step_begun = true;
    _step_elapsed = 0.0;
    // Index by index: a callback may add steps or tweeners while this runs.
    for (size_t k = 0; k < _steps[_current].tweeners.size(); ++k) {
        // This pointer survives additions made by a callback: a growing vector moves the
        // unique_ptrs, not the tweeners they own.
        Tweener* w = _steps[_current].tweeners[k].get();
        w->_done = false;
        if (w->_lost()) {
            kill();
            return false;
        }
        w->_begin();
        if (!_valid) return false;
    }
    return true;
}

void Tween::_step(double delta, bool tree_paused) {
    if (!_valid || !_playing) return;
    // Tested before the pause mode, so a tween whose node is gone ends even while paused by the
    // tree. The finished signal is not emitted.
    if (_bound && !ObjectDB::is_alive(_bound)) {
        kill();
        return;
    }
    if (!_can_run(tree_paused)) return;
    if (_steps.empty()) {
        log_warning("[Tween] One with nothing to do was dropped.");
        kill();
        return;
    }
    _stepping = true;
    double left = delta * _speed;
    _elapsed_total += left;
    int passes = 0;
    while (_valid) {
        if (!_step_begun && !_begin_step()) break;
        _step_elapsed += left;
        left = 0.0;
        double length = 0.0;
        bool all_done = true;
        for (size_t k = 0; _valid && k < _steps[_current].tweeners.size(); ++k) {
            Tweener* w = _steps[_current].tweeners[k].get();
            const double d = w->get_duration();
            // Tweeners already done still count, since the step lasts as long as its slowest one:
            // a delay of 0.5 plus 1.0 beside an interval of 2.0 gives 2.0.
            length = std::max(length, w->_delay + d);
            if (w->_done) continue;
            const double t = _step_elapsed - w->_delay;
            if (t < -EPS) {
                all_done = false;
                continue;
            }
            if (w->_lost()) {
                kill();
                break;
            }
            if (t >= d - EPS) {
                w->_done = true;
                // Passing d instead of t puts the curve at its very end, however far the frame
                // overshot.
                w->_apply(d);
            } else {
                all_done = false;
                w->_apply(std::max(0.0, t));
            }
        }
        if (!_valid || !all_done) break;

        // The step is over: what is left of the frame goes on to the next one.
        left = std::max(0.0, _step_elapsed - length);
        _loop_time += length;
        _step_begun = false;
        // Advanced before the signal, while the handler gets the index just finished. The size is
        // read afterwards, so a new step added by the handler of the last one still runs in this
        // loop.
        const int index = int(_current++);
        step_finished.emit(index);
        if (!_valid) break;
        if (_current < _steps.size()) continue;

        _current = 0;
        ++_loops_done;
        const bool empty_loop = _loop_time <= EPS;
        _loop_time = 0.0;
        loop_finished.emit(_loops_done);
        if (!_valid) break;
        if (_loops > 0 && _loops_done >= _loops) {
            // Cleared before the signal so that handlers already see the tween as ended. With
            // _loops at 0 this branch is not reached.
            _valid = false;
            finished.emit();
            break;
        }
        // A loop that takes no time would never let the frame end.
        if (empty_loop || ++passes >= MAX_LOOP_PASSES) break;
    }
    _stepping = false;
    if (!_valid) _release();
}

}  // namespace engine
