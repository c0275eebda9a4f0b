#pragma once
// JSON text to Variant and back. Object key order is kept, integers stay INT and reals FLOAT
// ("1" vs "1.0"), so a record read and written again keeps its shape.

#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace engine {

class JSON {
public:
    // Deeper nesting than this is refused, so hostile input cannot exhaust memory or the stack.
    static constexpr int MAX_DEPTH = 512;

    // The value, or nil when the text is not JSON: then *error says where and why. Nothing is
    // logged here; the caller warns with its own context. Integers above INT64_MAX are clamped
    // to INT64_MAX; duplicate keys keep the last value at the first key's place.
    static Variant parse(std::string_view text, std::string* error = nullptr);

    // Compact with an empty indent, else one entry per line indented by `indent` per level.
    // Reals always read back as reals ("3.0"); map keys that are not strings are written as
    // their text; 2D/3D vectors and colours become arrays of reals; bytes, quaternions,
    // objects, non-finite reals and a container met again inside itself become null.
    // sort_keys writes every map's entries in byte order of their key text (equal texts keep
    // their order), so equal maps built in another order give the same text.
    static std::string stringify(const Variant& value, std::string_view indent = "",
                                 bool sort_keys = false);
};

}  // namespace engine
