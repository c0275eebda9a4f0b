#pragma once
// Timer: a node that emits timeout after wait_time, once or repeatedly. It counts in the tree's
// timer step while inside the tree, pauses with its process mode and stops when freed.

#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace engine {

class Timer : public Node {
public:
    Timer() = default;
    explicit Timer(std::string name) : Node(std::move(name)) {}

    // Only positive times are taken.
    void set_wait_time(double seconds);
    double get_wait_time() const { return _wait; }
    void set_one_shot(bool one_shot) { _one_shot = one_shot; }
    bool is_one_shot() const { return _one_shot; }
    // Starts by itself when it becomes ready.
    void set_autostart(bool autostart) { _autostart = autostart; }
    bool has_autostart() const { return _autostart; }

    // Restarts the countdown; a positive seconds also becomes the wait time. Out of the tree it
    // starts counting once it enters.
    void start(double seconds = -1.0);
    void stop();
    bool is_stopped() const { return !_running; }
    double time_left() const { return _running ? _left : 0.0; }
    // Holds the countdown without stopping it.
    void set_paused(bool paused) { _paused = paused; }
    bool is_paused() const { return _paused; }

    Signal<> timeout;

protected:
    // Subclasses that override this must call Timer::_notification.
    void _notification(int what) override;

private:
    friend class SceneTree;
    void _register();
    void _tick(double delta);

    double _wait = 1.0;
    double _left = 0.0;
    bool _one_shot = false;
    bool _autostart = false;
    bool _running = false;
    bool _paused = false;
    bool _registered = false;
    uint64_t _started_frame = 0;
};

}  // namespace engine
