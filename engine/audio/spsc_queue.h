#pragma once
// A fixed-size single-producer, single-consumer ring: one thread pushes, one pops, neither ever
// waits or locks. The mixer's only link with the main thread.

#include <array>
#include <atomic>
#include <cstddef>

namespace engine {

template <typename T, size_t N>
class SpscQueue {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "capacity must be a power of two");

public:
    // False when full: the item is not taken.
    bool push(const T& item) {
        const size_t head = _head.load(std::memory_order_relaxed);
        const size_t tail = _tail.load(std::memory_order_acquire);
        if (head - tail == N) return false;
        _items[head & (N - 1)] = item;
        _head.store(head + 1, std::memory_order_release);
        return true;
    }
    // False when empty.
    bool pop(T& out) {
        const size_t tail = _tail.load(std::memory_order_relaxed);
        const size_t head = _head.load(std::memory_order_acquire);
        if (tail == head) return false;
        out = _items[tail & (N - 1)];
        _tail.store(tail + 1, std::memory_order_release);
        return true;
    }
    static constexpr size_t capacity() { return N; }

private:
    std::array<T, N> _items{};
    alignas(64) std::atomic<size_t> _head{0};  // written by the producer
    alignas(64) std::atomic<size_t> _tail{0};  // written by the consumer
};

}  // namespace engine
