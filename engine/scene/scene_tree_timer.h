#pragma once
// A one-shot countdown held by the scene tree (SceneTree::create_timer): it emits timeout once and
// is then dropped. A timer nobody holds or listens to any more is dropped early.

#include <cstdint>

#include "engine/core/signal.h"

namespace engine {

class SceneTreeTimer {
public:
    SceneTreeTimer(double seconds, bool process_always, uint64_t created_frame)
        : _left(seconds > 0.0 ? seconds : 0.0), _always(process_always), _created(created_frame) {}
    SceneTreeTimer(const SceneTreeTimer&) = delete;
    SceneTreeTimer& operator=(const SceneTreeTimer&) = delete;

    double time_left() const { return _left; }
    void set_time_left(double seconds) { _left = seconds > 0.0 ? seconds : 0.0; }
    bool is_process_always() const { return _always; }
    bool has_fired() const { return _fired; }

    Signal<> timeout;

private:
    friend class SceneTree;
    double _left;
    bool _always;
    uint64_t _created;  // the frame it was made in does not count down
    bool _fired = false;
};

}  // namespace engine
