// libFuzzer target for the terrain reader: any bytes give either a terrain whose arrays match
// its header, or flat ground with exactly one error line; queries and walk marks on the result
// never read or write outside its arrays.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "engine/core/log.h"
#include "world/scenery/terreno.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::LogCapture log;
    log.clear();

    auto t = tolvane::Terreno::desde_bytes(engine::Bytes(data, data + size), "fuzz", {64.0f, 48.0f},
                                           "fuzz.qzt");
    if (t->plano()) {
        check(log.lines().size() == 1);
        check(t->size() == engine::Vector2(64.0f, 48.0f) && t->altura(1, 1) == 0.0);
        return 0;
    }
    check(log.lines().empty());
    const size_t nx = size_t(t->nx()), nz = size_t(t->nz());
    check(t->alturas().size() == nx * nz && t->mascara().size() == (nx - 1) * (nz - 1));
    // Whatever the file's bytes, the mask holds only 0 and 1, which every reader agrees on.
    for (uint8_t b : t->mascara()) check(b <= 1);

    // Points on, around and far off the grid, and values that are not numbers.
    const double x0 = t->ox(), z0 = t->oz(), w = t->size().x, h = t->size().y;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double xs[] = {x0, x0 + w, x0 + w / 2, x0 - 1, x0 + w + 1, nan, inf, -1e300};
    const double zs[] = {z0, z0 + h, z0 + h / 3, z0 - 1, z0 + h + 1, nan, -inf, 1e300};
    for (double x : xs)
        for (double z : zs) {
            const double a = t->altura(x, z);
            check(std::isfinite(a));
            t->caminable(x, z);
            t->indice(x, z);
            t->falda(x, z);
        }
    auto r = t->region(x0 + w / 2, z0 + h / 2, x0 - 5, z0 - 5, x0 + w + 5, z0 + h + 5);
    check(r.has_value() && r->size() <= t->mascara().size());
    t->marcar_segmento(glm::dvec2(x0 - 3, z0), glm::dvec2(x0 + w + 3, z0 + h), 2.5, 0);
    t->marcar_segmento(glm::dvec2(nan, z0), glm::dvec2(x0, inf), 2.5, 0);
    t->marcar_sector(engine::Dictionary{{"x", x0 + w / 2},
                                        {"z", z0 + h / 2},
                                        {"r0", 0.5},
                                        {"r1", w + h},
                                        {"a0", -1.0},
                                        {"a1", 2.0}},
                     1);
    return 0;
}
