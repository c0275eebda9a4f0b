#pragma once
// Per-thread cache of freed memory blocks in power-of-two size classes, for the blocks behind
// arrays and maps: a decoded frame makes and drops hundreds of them at once, a pattern the
// general allocator is slow at.

#include <bit>
#include <cstddef>

namespace engine::block_cache {

inline constexpr unsigned CLASSES = 12;  // 64 bytes to 128 KB, doubling
// The class of blocks too big for the cache: they go to and from the allocator directly.
inline constexpr unsigned NO_CLASS = CLASSES;
// Bytes of free blocks a thread keeps per class; blocks freed beyond it go back at once.
inline constexpr size_t KEPT_PER_CLASS = size_t(1) << 20;

constexpr size_t class_bytes(unsigned k) {
    return size_t(64) << k;
}
// The smallest class whose blocks hold `bytes`, or NO_CLASS.
constexpr unsigned size_class(size_t bytes) {
    if (bytes <= class_bytes(0)) return 0;
    const unsigned k = unsigned(std::bit_width(bytes - 1)) - 6;
    return k < CLASSES ? k : NO_CLASS;
}

// A block of class k (k == size_class(bytes)): one this thread freed before, or a new one.
void* take(unsigned k, size_t bytes);
// Frees a block taken with class k. It may be given on another thread than the one that took it;
// it then joins that thread's cache, which is as good, since every block comes from plain
// operator new.
void give(void* mem, unsigned k) noexcept;
// Bytes of free blocks of class k this thread keeps.
size_t kept(unsigned k);

}  // namespace engine::block_cache
