#pragma once
// Completion<T>: a one-shot result that code resolves later (a background request, a resource
// load) and a flow co_awaits. Waiting flows resume in the flow step of the frame (see flow.h);
// awaiting one already resolved continues at once. Main thread only: a worker hands its result
// to the main thread before resolving.
//
//     Completion<Bytes> done;  // kept by the request
//     ...                      // later, on the main thread: done.resolve(body);
//     Bytes body = co_await done;

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/log.h"
#include "engine/scene/flow.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace completion_detail {
template <typename T>
struct ListenerOf {
    using type = Callback<void(const T&)>;
};
template <>
struct ListenerOf<void> {
    using type = Callback<void()>;
};
}  // namespace completion_detail

template <typename T = void>
class Completion {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    using Listener = typename completion_detail::ListenerOf<T>::type;

private:
    struct Waiter {
        std::weak_ptr<FlowState> flow;
        std::coroutine_handle<> h;
    };
    struct State {
        std::optional<Value> value;
        std::vector<Waiter> waiters;
        std::vector<Listener> listeners;
        bool posted = false;
    };

public:
    Completion() : _s(std::make_shared<State>()) {}

    bool is_resolved() const { return _s->value.has_value(); }
    // The value once resolved, nullptr before.
    const Value* value() const { return _s->value ? &*_s->value : nullptr; }

    // Only the first resolution counts; a second one is dropped with a warning.
    void resolve(const Value& v) requires(!std::is_void_v<T>) { _resolve(v); }
    void resolve() requires std::is_void_v<T> { _resolve(Value{}); }
    // For code that is not a flow: called where a waiting flow would resume.
    void then(Listener listener) {
        _s->listeners.push_back(std::move(listener));
        if (is_resolved()) _post();
    }

    struct Awaiter {
        std::shared_ptr<State> s;
        bool await_ready() const {
            return s->value.has_value() || !flow_detail::can_wait("a completion", false);
        }
        void await_suspend(std::coroutine_handle<> h) {
            s->waiters.push_back({FlowState::current()->weak_from_this(), h});
        }
        T await_resume() const {
            if constexpr (!std::is_void_v<T>) return s->value ? *s->value : T{};
        }
    };
    Awaiter operator co_await() const { return Awaiter{_s}; }

private:
    void _resolve(const Value& v) {
        if (_s->value) {
            log_warning("[Completion] Resolved twice; the second result is dropped.");
            return;
        }
        _s->value.emplace(v);
        _post();
    }
    void _post() {
        if (_s->posted) return;
        _s->posted = true;
        std::shared_ptr<State> s = _s;
        auto deliver = [s] {
            s->posted = false;
            std::vector<Waiter> waiters = std::move(s->waiters);
            s->waiters.clear();
            for (Waiter& w : waiters)
                if (std::shared_ptr<FlowState> f = w.flow.lock()) f->resume(w.h);
            std::vector<Listener> listeners = std::move(s->listeners);
            s->listeners.clear();
            for (Listener& l : listeners) {
                if constexpr (std::is_void_v<T>)
                    l.call();
                else
                    l.call(*s->value);
            }
        };
        if (SceneTree* tree = SceneTree::get())
            tree->post_to_flow_step(std::move(deliver));
        else
            deliver();  // no frame to wait for
    }

    std::shared_ptr<State> _s;
};

}  // namespace engine
