#pragma once
// The benchmarks' flat ground: a 128 m square of 1 m cells, all walkable, built in memory.

#include <cstdint>
#include <memory>

#include "engine/core/variant.h"
#include "world/scenery/terreno.h"

namespace bench {

inline std::shared_ptr<tolvane::Terreno> llano() {
    auto poner = [](engine::Bytes& b, const void* v) {
        const uint8_t* p = static_cast<const uint8_t*>(v);
        b.insert(b.end(), p, p + 4);
    };
    const int32_t n = 129;
    const float celda = 1.0f, o = 0.0f, h = 0.0f;
    engine::Bytes b = {'Q', 'Z', 'T', '1'};
    poner(b, &n);
    poner(b, &n);
    poner(b, &celda);
    poner(b, &o);
    poner(b, &o);
    for (int i = 0; i < n * n; ++i) poner(b, &h);
    b.insert(b.end(), size_t(128 * 128), uint8_t(1));
    return tolvane::Terreno::desde_bytes(b, "banco", {0.0f, 0.0f}, "banco.qzt");
}

}  // namespace bench
