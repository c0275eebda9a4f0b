#pragma once
// Tween: animates values over time in steps that run one after the other (or side by side), with
// easing, loops and callbacks. Made by Node::create_tween() (bound to the node: it pauses with it
// and is killed when it is freed) or SceneTree::create_tween(); the tree steps it after the
// timers, from the frame after the one it was made in.
//
//     auto tw = node->create_tween();
//     tw->tween_property<float>(mesh, [mesh](const float& a) { mesh->set_alpha(a); }, 0.f, 1.f,
//     0.25)
//         .set_trans(TRANS_SINE);
//     tw->tween_interval(1.0);
//     tw->tween_callback({node, [node] { node->queue_free(); }});

#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/easing.h"
#include "engine/scene/tweener.h"

namespace engine {

class Node;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    // BOUND follows the bound node's process mode (or the tree's pause when unbound), STOP
    // stops while the tree is paused, PROCESS always runs.
    enum PauseMode { PAUSE_BOUND, PAUSE_STOP, PAUSE_PROCESS };

    Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // From `from` to `to`; target is the object that must outlive the tween (nullptr: none).
    template <TweenValue T>
    PropertyTweener<T>& tween_property(const Object* target,
                                       std::type_identity_t<std::function<void(const T&)>> setter,
                                       T from, T to, double duration) {
        return _add(std::make_unique<PropertyTweener<T>>(target, nullptr, std::move(setter), from,
                                                         to, duration, _trans, _ease));
    }
    // From the getter's value when the step begins, to `to`.
    template <TweenValue T>
    PropertyTweener<T>& tween_property(const Object* target,
                                       std::type_identity_t<std::function<T()>> getter,
                                       std::type_identity_t<std::function<void(const T&)>> setter,
                                       T to, double duration) {
        return _add(std::make_unique<PropertyTweener<T>>(
            target, std::move(getter), std::move(setter), to, to, duration, _trans, _ease));
    }
    // Calls method with the moving value; the tween ends if the method's owner is freed.
    template <TweenValue T, typename Arg>
    PropertyTweener<T>& tween_method(Callback<void(Arg)> method, std::type_identity_t<T> from, T to,
                                     double duration) {
        const Object* owner = ObjectDB::get(method.owner());
        return _add(std::make_unique<PropertyTweener<T>>(
            owner, nullptr, [m = std::move(method)](const T& v) { m.call(v); }, from, to, duration,
            _trans, _ease));
    }
    template <TweenValue T, typename O, typename Arg>
    PropertyTweener<T>& tween_method(O* obj, void (O::*method)(Arg), std::type_identity_t<T> from,
                                     T to, double duration) {
        return tween_method<T>(Callback<void(Arg)>(obj, method), from, to, duration);
    }
    CallbackTweener& tween_callback(Callback<void()> cb);
    IntervalTweener& tween_interval(double seconds);

    // Every later step joins the one before it (until chain()).
    Tween& set_parallel(bool parallel = true);
    // The next step runs alongside the previous one.
    Tween& parallel();
    // The next step starts after the previous ones, even in parallel mode.
    Tween& chain();
    // How many times the whole sequence runs; 0 is forever. A loop that takes no time runs once
    // per frame rather than spinning.
    Tween& set_loops(int loops = 0);
    // Defaults for the steps added after this call.
    Tween& set_trans(TransitionType trans);
    Tween& set_ease(EaseType ease);
    Tween& set_pause_mode(PauseMode mode);
    Tween& set_speed_scale(double scale);
    // Killed when node is freed; BOUND pause mode follows it.
    Tween& bind_node(Node* node);

    // Stops for good and lets go of every step.
    void kill();
    void pause() { _playing = false; }
    void play() { _playing = true; }
    // Valid and not paused.
    bool is_running() const { return _valid && _playing; }
    // Not finished and not killed.
    bool is_valid() const { return _valid; }
    int get_loops_done() const { return _loops_done; }
    double get_total_elapsed_time() const { return _elapsed_total; }

    Signal<> finished;
    Signal<int> loop_finished;  // loops done so far
    Signal<int> step_finished;  // index of the step

private:
    friend class SceneTree;
    struct Step {
        std::vector<std::unique_ptr<Tweener>> tweeners;
    };

    template <typename W>
    W& _add(std::unique_ptr<W> w) {
        W& ref = *w;
        _append(std::move(w));
        return ref;
    }
    void _append(std::unique_ptr<Tweener> w);
    bool _can_run(bool tree_paused) const;
    void _step(double delta, bool tree_paused);
    bool _begin_step();
    void _release();

    std::vector<Step> _steps;
    size_t _current = 0;
    bool _step_begun = false;
    double _step_elapsed = 0.0;
    double _loop_time = 0.0;
    double _elapsed_total = 0.0;
    int _loops = 1;
    int _loops_done = 0;
    bool _default_parallel = false;
    bool _next_parallel = false;
    bool _next_chained = false;
    TransitionType _trans = TRANS_LINEAR;
    EaseType _ease = EASE_IN_OUT;
    PauseMode _pause_mode = PAUSE_BOUND;
    double _speed = 1.0;
    ObjectID _bound = 0;
    bool _valid = true;
    bool _playing = true;
    bool _stepping = false;
    bool _registered = false;
    uint64_t _created_frame = 0;
};

}  // namespace engine
