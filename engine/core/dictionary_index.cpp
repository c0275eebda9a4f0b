#include "engine/core/dictionary_index.h"

#include <cstring>

#include "engine/core/block_cache.h"

namespace engine {

// The slots come from the block cache too: freeing them to the allocator as a big chunk would
// make it merge all the small freed texts around them.
void DictionaryIndex::build(size_t room) {
    reset();
    size_t n = 32;
    while (n < room * 2) n *= 2;
    const size_t bytes = n * sizeof(uint64_t);
    _slots = static_cast<uint64_t*>(block_cache::take(block_cache::size_class(bytes), bytes));
    std::memset(_slots, 0, bytes);
    _mask = n - 1;
}

void DictionaryIndex::reset() noexcept {
    if (_slots) block_cache::give(_slots, block_cache::size_class((_mask + 1) * sizeof(uint64_t)));
    _slots = nullptr;
    _mask = 0;
}

size_t DictionaryIndex::longest_run() const {
    if (!_slots) return 0;
    // Start after an empty slot (there is one: never more than half full), so no run wraps.
    size_t start = 0;
    while (_slots[start] != 0) ++start;
    size_t longest = 0, run = 0;
    for (size_t k = 1; k <= _mask + 1; ++k) {
        run = _slots[(start + k) & _mask] != 0 ? run + 1 : 0;
        if (run > longest) longest = run;
    }
    return longest;
}

}  // namespace engine
