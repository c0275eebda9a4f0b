#pragma once
// Task<T>: a coroutine that a flow co_awaits to call another step and get its result. It starts
// when awaited, runs inside the awaiting flow (so it is cancelled with it) and hands its value
// back.
//
//     Task<bool> Loader::load_zone(int id) { co_await next_frame(); co_return true; }
//     Flow Loader::run() { bool ok = co_await load_zone(3); ... }

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace engine {

namespace task_detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }
    // Goes straight back to the awaiting coroutine.
    struct Back {
        bool await_ready() const noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) const noexcept {
            std::coroutine_handle<> next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    Back final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
    std::optional<T> value;
    template <typename U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};

template <>
struct Promise<void> : PromiseBase {
    void return_void() {}
};

}  // namespace task_detail

template <typename T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : task_detail::Promise<T> {
        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
    };

    Task(Task&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // Destroying an unfinished task (its flow was cancelled) destroys its frame too.
    ~Task() {
        if (_h) _h.destroy();
    }

    bool await_ready() const noexcept { return !_h || _h.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        _h.promise().continuation = awaiting;
        return _h;
    }
    T await_resume() {
        // A moved-from task gives the type's default value.
        if (!_h) {
            if constexpr (!std::is_void_v<T>)
                return T{};
            else
                return;
        }
        if (_h.promise().error) std::rethrow_exception(_h.promise().error);
        if constexpr (!std::is_void_v<T>) {
            if (!_h.promise().value) return T{};
            return std::move(*_h.promise().value);
        }
    }

private:
    explicit Task(std::coroutine_handle<promise_type> h) : _h(h) {}
    std::coroutine_handle<promise_type> _h;
};

}  // namespace engine
