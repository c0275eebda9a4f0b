#include "engine/core/block_cache.h"

#include <new>

namespace engine::block_cache {

namespace {

struct FreeBlock {
    FreeBlock* next;
};
// Trivially destructible, so that it stays usable while the thread's other objects go: blocks
// freed after the drain below are handed back to the allocator.
struct Cache {
    FreeBlock* head[CLASSES];
    size_t kept[CLASSES];
    bool draining_registered;
    bool drained;
};
thread_local Cache cache;

struct Drain {
    ~Drain() {
        Cache& c = cache;
        c.drained = true;
        for (unsigned k = 0; k < CLASSES; ++k) {
            while (FreeBlock* b = c.head[k]) {
                c.head[k] = b->next;
                ::operator delete(static_cast<void*>(b));
            }
            c.kept[k] = 0;
        }
    }
};
thread_local Drain drain;

}  // namespace

void* take(unsigned k, size_t bytes) {
    if (k == NO_CLASS) return ::operator new(bytes);
    Cache& c = cache;
    if (FreeBlock* b = c.head[k]) {
        c.head[k] = b->next;
        c.kept[k] -= class_bytes(k);
        return b;
    }
    return ::operator new(class_bytes(k));
}

void give(void* mem, unsigned k) noexcept {
    Cache& c = cache;
    if (k == NO_CLASS || c.drained || c.kept[k] + class_bytes(k) > KEPT_PER_CLASS) {
        ::operator delete(mem);
        return;
    }
    if (!c.draining_registered) {
        c.draining_registered = true;
        (void)&drain;  // its first use registers the drain at thread exit
    }
    FreeBlock* b = ::new (mem) FreeBlock{c.head[k]};
    c.head[k] = b;
    c.kept[k] += class_bytes(k);
}

size_t kept(unsigned k) {
    return k < CLASSES ? cache.kept[k] : 0;
}

}  // namespace engine::block_cache
