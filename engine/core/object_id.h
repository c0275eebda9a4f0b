#pragma once
#include <cstdint>

namespace engine {

// Ids are handed out once and never reused, so a stale id can never name a newer object.
using ObjectID = uint64_t;

// A weak reference to an object as a value (what a Variant holds for an object).
struct ObjectHandle {
    ObjectID id = 0;
    bool operator==(const ObjectHandle&) const = default;
};

}  // namespace engine
