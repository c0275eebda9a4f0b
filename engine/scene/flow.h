#pragma once
// Flows: work that spans frames, written top to bottom as a C++20 coroutine on the scene tree's
// frame. A flow belongs to a node (Node::start_flow); once that node is freed the flow's frame is
// destroyed and never resumed.
//
//     Flow Boot::run() {
//         co_await next_frame();
//         co_await wait_seconds(0.5);
//         Dictionary reply = co_await wait_signal(client->message);
//         ...
//     }
//     node->start_flow(run());
//
// start_flow() runs the flow at once up to its first wait. It then resumes:
//  - after wait_seconds(): in the frame's timer step, as its timer fires;
//  - after next_frame() or on a resolved Completion: in the timer step of the next frame, right
//    after the timers fire and before the tweens step;
//  - after wait_frames(n): in the timer step n frames later (next_frame() is n = 1);
//  - after after_removals(): at the end of the frame, once its queued frees and scene change
//    are done;
//  - after wait_signal(): inside the signal's emission, wherever that happens.
// Flows run on the main thread only.

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {

class Node;

// The coroutine type of a flow. It does nothing until a node starts it.
class [[nodiscard]] Flow {
public:
    struct promise_type {
        Flow get_return_object() {
            return Flow(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // An exception ends the flow with a warning; it never reaches the frame.
        void unhandled_exception();
    };

    Flow() = default;
    Flow(Flow&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Flow& operator=(Flow&& o) noexcept;
    ~Flow();

    bool is_valid() const { return bool(_h); }
    // Hands the coroutine over (to its FlowState).
    std::coroutine_handle<> release() { return std::exchange(_h, {}); }

private:
    explicit Flow(std::coroutine_handle<promise_type> h) : _h(h) {}
    std::coroutine_handle<promise_type> _h;
};

// One started flow: its coroutine frame, the node it belongs to and whether it may still resume.
// Waits hold it weakly, so a cancelled flow is simply never found again.
class FlowState : public std::enable_shared_from_this<FlowState> {
public:
    FlowState(std::coroutine_handle<> root, Node* owner);
    ~FlowState();
    FlowState(const FlowState&) = delete;
    FlowState& operator=(const FlowState&) = delete;

    // Runs the flow from its start up to its first wait.
    void start() { resume(_root); }
    // Resumes h, the flow's innermost waiting coroutine, unless the flow is cancelled or done.
    void resume(std::coroutine_handle<> h);
    // Destroys the frame without resuming it; from inside the flow, as soon as it next waits.
    void cancel();
    bool is_done() const { return !_root || _root.done(); }
    bool is_cancelled() const { return _cancelled; }
    // The node the flow belongs to; waits bind their callbacks to it.
    ObjectID owner_id() const { return _owner_id; }
    // The flow whose code is running now (nullptr outside any flow).
    static FlowState* current();

private:
    friend class Node;
    void _destroy_frame();
    void _detach_from_owner();

    std::coroutine_handle<> _root;
    Node* _owner = nullptr;  // cleared when the owner goes first
    ObjectID _owner_id = 0;
    int _running = 0;
    bool _cancelled = false;
};

// What start_flow() gives back: a weak look at the flow.
class FlowHandle {
public:
    FlowHandle() = default;
    explicit FlowHandle(std::weak_ptr<FlowState> s) : _s(std::move(s)) {}
    // Started, not finished, not cancelled.
    bool is_running() const;
    void cancel();

private:
    std::weak_ptr<FlowState> _s;
};

// co_await next_frame(): resumes in the next frame's timer step.
struct NextFrame {
    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
NextFrame next_frame();

// co_await wait_frames(n): resumes in the timer step n frames later; n below 1 does not wait.
struct WaitFrames {
    int frames = 1;
    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
WaitFrames wait_frames(int frames);

// co_await after_removals(): resumes at the end of this frame (the next one, between frames),
// after the nodes queued for freeing are gone and a pending scene change is made.
struct AfterRemovals {
    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
AfterRemovals after_removals();

// co_await wait_seconds(s): a timer of the scene tree; process_always keeps it counting while
// the tree is paused.
struct WaitSeconds {
    double seconds = 0.0;
    bool process_always = true;
    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
WaitSeconds wait_seconds(double seconds, bool process_always = true);

namespace flow_detail {
// Whether a wait can suspend here; warns when it cannot (outside a flow, or no scene tree).
bool can_wait(const char* what, bool needs_tree);
}  // namespace flow_detail

// co_await wait_signal(sig): resumes at the signal's next emission, inside it. It yields nothing
// for a signal without arguments, the value for one argument and a std::tuple for several. If the
// signal goes away first, the flow waits until its node is freed.
template <typename... A>
class WaitSignal {
public:
    using Stored = std::tuple<std::decay_t<A>...>;

    explicit WaitSignal(Signal<A...>& s) : _signal(&s) {}

    bool await_ready() const { return !flow_detail::can_wait("a signal", false); }
    void await_suspend(std::coroutine_handle<> h) {
        FlowState* flow = FlowState::current();
        Object* owner = ObjectDB::get(flow->owner_id());
        if (!owner) return;  // the flow is being cancelled: it will never resume
        std::weak_ptr<FlowState> weak = flow->weak_from_this();
        _signal->connect(
            owner,
            [this, weak, h](A... args) {
                std::shared_ptr<FlowState> s = weak.lock();
                if (!s || s->is_cancelled()) return;
                _args.emplace(args...);
                s->resume(h);
            },
            CONNECT_ONE_SHOT);
    }
    auto await_resume() {
        if constexpr (sizeof...(A) == 0) {
            return;
        } else {
            Stored v = _args ? std::move(*_args) : Stored{};
            if constexpr (sizeof...(A) == 1)
                return std::get<0>(std::move(v));
            else
                return v;
        }
    }

private:
    Signal<A...>* _signal;
    std::optional<Stored> _args;
};

template <typename... A>
WaitSignal<A...> wait_signal(Signal<A...>& s) {
    return WaitSignal<A...>(s);
}

}  // namespace engine
