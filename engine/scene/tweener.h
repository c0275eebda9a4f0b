#pragma once
// The steps a Tween is made of: a value moving between two ends, a call, a pause. A Tween creates
// them; the references it returns let a step be tuned (delay, curve) as it is added.

#include <algorithm>
#include <concepts>
#include <functional>
#include <utility>

#include "engine/core/callback.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/scene/easing.h"

namespace engine {

template <typename T>
concept TweenValue = std::same_as<T, double> || std::same_as<T, float> ||
    std::same_as<T, Vector2> || std::same_as<T, Vector3> || std::same_as<T, Color>;

namespace tween_detail {
template <TweenValue T>
T lerp(const T& a, const T& b, double w) {
    if constexpr (std::same_as<T, Color>)
        return a.lerp(b, float(w));
    else if constexpr (std::same_as<T, double>)
        return a + (b - a) * w;
    else
        return a + (b - a) * float(w);
}
template <TweenValue T>
T add(const T& a, const T& b) {
    if constexpr (std::same_as<T, Color>)
        return Color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a);
    else
        return a + b;
}
}  // namespace tween_detail

class Tweener {
public:
    Tweener() = default;
    virtual ~Tweener() = default;
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    double get_delay() const { return _delay; }
    virtual double get_duration() const = 0;

protected:
    friend class Tween;
    // Called each time its step begins (every loop).
    virtual void _begin() {}
    // Shows the state t seconds after its delay, 0 <= t <= duration.
    virtual void _apply(double t) = 0;
    // What it changes is gone: the whole tween ends.
    virtual bool _lost() const { return false; }

    double _delay = 0.0;
    bool _done = false;  // in the current pass of its step
};

// Moves a value from one end to the other through a setter, over a duration, on an easing curve.
template <TweenValue T>
class PropertyTweener : public Tweener {
public:
    using Setter = std::function<void(const T&)>;
    using Getter = std::function<T()>;

    // target may be nullptr (nothing to outlive); getter, when set, gives the start value each
    // time the step begins.
    PropertyTweener(const Object* target, Getter getter, Setter setter, T from, T to,
                    double duration, TransitionType trans, EaseType ease)
        : _target(target ? target->get_instance_id() : 0),
          _getter(std::move(getter)),
          _setter(std::move(setter)),
          _from(from),
          _to(to),
          _duration(duration > 0.0 ? duration : 0.0),
          _trans(trans),
          _ease(ease) {}

    PropertyTweener& set_delay(double seconds) {
        _delay = std::max(0.0, seconds);
        return *this;
    }
    PropertyTweener& set_trans(TransitionType trans) {
        _trans = trans;
        return *this;
    }
    PropertyTweener& set_ease(EaseType ease) {
        _ease = ease;
        return *this;
    }
    // The end becomes an offset added to the start value.
    PropertyTweener& as_relative() {
        _relative = true;
        return *this;
    }
    // Starts from v rather than from the getter's value.
    PropertyTweener& from(const T& v) {
        _from = v;
        _getter = nullptr;
        return *this;
    }
    double get_duration() const override { return _duration; }

protected:
    void _begin() override {
        _start = _getter ? _getter() : _from;
        _end = _relative ? tween_detail::add(_start, _to) : _to;
    }
    void _apply(double t) override {
        const double w = _duration > 0.0 ? t / _duration : 1.0;
        if (_setter) _setter(tween_detail::lerp(_start, _end, Easing::apply(w, _trans, _ease)));
    }
    bool _lost() const override { return _target != 0 && !ObjectDB::is_alive(_target); }

private:
    ObjectID _target;
    Getter _getter;
    Setter _setter;
    T _from, _to;
    T _start{}, _end{};
    double _duration;
    TransitionType _trans;
    EaseType _ease;
    bool _relative = false;
};

// Calls a callback once, when its step (plus delay) is reached. A callback whose owner is gone is
// skipped.
class CallbackTweener : public Tweener {
public:
    explicit CallbackTweener(Callback<void()> cb) : _cb(std::move(cb)) {}
    CallbackTweener& set_delay(double seconds) {
        _delay = std::max(0.0, seconds);
        return *this;
    }
    double get_duration() const override { return 0.0; }

protected:
    void _apply(double) override { _cb.call(); }

private:
    Callback<void()> _cb;
};

// Does nothing for a while.
class IntervalTweener : public Tweener {
public:
    explicit IntervalTweener(double seconds) : _duration(seconds > 0.0 ? seconds : 0.0) {}
    double get_duration() const override { return _duration; }

protected:
    void _apply(double) override {}

private:
    double _duration;
};

}  // namespace engine
