#pragma once
// Terrain files built in memory for the ground tests: a header, heights from a function and a
// walk mask drawn as text ('.' walkable, '#' blocked; row k is the k-th line, i the column).

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/variant.h"
#include "world/scenery/terreno.h"

namespace prueba {

struct Rejilla {
    int nx = 3, nz = 3;
    float celda = 1.0f, ox = 0.0f, oz = 0.0f;
    std::function<float(int i, int k)> altura = [](int, int) { return 0.0f; };
    // Rows of cells, nz - 1 lines of nx - 1 characters; empty: all walkable.
    std::vector<std::string> dibujo;
    // Raw walk bytes in file order, for bytes a drawing cannot say; used instead of `dibujo`.
    std::vector<uint8_t> bytes;
};

inline void poner32(engine::Bytes& b, const void* v) {
    const uint8_t* p = static_cast<const uint8_t*>(v);
    b.insert(b.end(), p, p + 4);  // the test machines are little-endian, like the file
}

inline engine::Bytes qzt(const Rejilla& r) {
    engine::Bytes b = {'Q', 'Z', 'T', '1'};
    int32_t nx = r.nx, nz = r.nz;
    poner32(b, &nx);
    poner32(b, &nz);
    poner32(b, &r.celda);
    poner32(b, &r.ox);
    poner32(b, &r.oz);
    for (int k = 0; k < r.nz; ++k)
        for (int i = 0; i < r.nx; ++i) {
            float h = r.altura(i, k);
            poner32(b, &h);
        }
    if (!r.bytes.empty()) {
        b.insert(b.end(), r.bytes.begin(), r.bytes.end());
        return b;
    }
    for (int k = 0; k < r.nz - 1; ++k)
        for (int i = 0; i < r.nx - 1; ++i) {
            bool bloqueada = !r.dibujo.empty() && r.dibujo[size_t(k)][size_t(i)] == '#';
            b.push_back(bloqueada ? 0 : 1);
        }
    return b;
}

inline std::shared_ptr<tolvane::Terreno> terreno(const Rejilla& r) {
    return tolvane::Terreno::desde_bytes(qzt(r), "prueba", {0.0f, 0.0f}, "prueba.qzt");
}

// A grid sized to the drawing, cell size 1, origin (0, 0), flat.
inline std::shared_ptr<tolvane::Terreno> dibujado(std::vector<std::string> filas,
                                                  float celda = 1.0f) {
    Rejilla r;
    r.nx = int(filas[0].size()) + 1;
    r.nz = int(filas.size()) + 1;
    r.celda = celda;
    r.dibujo = std::move(filas);
    return terreno(r);
}

}  // namespace prueba
