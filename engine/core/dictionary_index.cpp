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

}  // namespace engine
