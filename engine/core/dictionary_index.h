#pragma once
// The hash index a large Dictionary keeps beside its rows: it maps a key's hash to the row that
// holds the key. Open addressing with linear probing, never more than half full. A slot holds the
// row's position + 1 (0: empty) in its low 32 bits and the key hash's high 32 bits in the rest,
// so most probes are rejected without comparing keys. Rows are not removed one by one: the map
// builds the index afresh when it erases.

#include <cstddef>
#include <cstdint>

namespace engine {

class DictionaryIndex {
public:
    DictionaryIndex() = default;
    DictionaryIndex(const DictionaryIndex&) = delete;
    DictionaryIndex& operator=(const DictionaryIndex&) = delete;
    ~DictionaryIndex() { reset(); }

    // Whether there is an index at all (a map without one searches its rows).
    bool active() const { return _slots != nullptr; }
    size_t slot_count() const { return _slots ? _mask + 1 : 0; }
    // Whether n rows fit without passing half full.
    bool fits(size_t n) const { return n * 2 <= _mask + 1; }

    // An empty index with room for at least `room` rows; none placed.
    void build(size_t room);
    // Frees the slots: no index.
    void reset() noexcept;
    // The longest run of taken slots, which bounds the slots any lookup walks (a lookup of an
    // absent key walks to the end of its run): for tests and benches, which check that keys
    // spread over the index.
    size_t longest_run() const;
    // Records that row i holds a key of hash h; i is not in the index yet and the index fits it.
    void place(size_t i, size_t h) {
        size_t s = h & _mask;
        while (_slots[s] != 0) s = (s + 1) & _mask;
        _slots[s] = tag(h) | (uint64_t(i) + 1);
    }
    // Walks the slots from hash h until an empty one, offering each row whose tag matches to
    // `same` (which compares that row's key); the first row it accepts, or -1.
    template <typename Same>
    int64_t find(size_t h, Same same) const {
        const uint64_t t = tag(h);
        for (size_t s = h & _mask;; s = (s + 1) & _mask) {
            const uint64_t slot = _slots[s];
            if (slot == 0) return -1;
            if ((slot & ~uint64_t(0xFFFFFFFF)) == t) {
                const size_t i = size_t(slot & 0xFFFFFFFF) - 1;
                if (same(i)) return int64_t(i);
            }
        }
    }

private:
    static uint64_t tag(size_t h) { return uint64_t(h) >> 32 << 32; }

    uint64_t* _slots = nullptr;
    size_t _mask = 0;  // slot count - 1
};

}  // namespace engine
