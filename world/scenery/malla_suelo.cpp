/*
 * Turns a terrain's height grid into the ground node that gets drawn. malla chooses between a flat
 * plane and the grid mesh; for the grid it adds water and an outer skirt when the map asks for
 * them. _malla_alturas walks the cells, leaves out those that huecos cut or that lie below
 * nivel_oculto, and makes a vertex the first time a kept cell needs it. _malla_falda does the same
 * for the ring around the grid. Both pass hints to their shared material in the vertex colour: red
 * for cliffs, green for distance from the grid's edge.
 */
#include "world/scenery/malla_suelo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/3d/primitive_meshes.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "world/scenery/agua.h"
#include "world/scenery/material_suelo.h"
#include "world/scenery/terreno.h"

namespace tolvane {

using engine::Color;
using engine::Dictionary;
using engine::MeshArrays;
using engine::Variant;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

float altura_en(const Terreno& t, int i, int k) {
    return t.alturas()[size_t(k) * size_t(t.nx()) + size_t(i)];
}

// Cells cut out by the map's `sin_suelo` segments: 1 per hole.
std::vector<uint8_t> huecos(const Terreno& t, const Dictionary& mapa) {
    // One cell fewer than vertices on each axis, so cell arrays are indexed with cx and height
    // arrays with nx.
    const int cx = t.nx() - 1, cz = t.nz() - 1;
    std::vector<uint8_t> h(size_t(cx) * size_t(cz), 0);
    const double celda = t.celda();
    for (const Variant& e : mapa.get("sin_suelo", engine::Array()).to_array()) {
        const engine::Array* a = e.as_array();
        if (!a || a->size() < 5) continue;
        bool numeros = true;
        for (size_t j = 0; j < 5; ++j) numeros &= (*a)[j].is_number();
        if (!numeros) continue;
        const double ax = (*a)[0].to_float(), az = (*a)[1].to_float();
        const double bx = (*a)[2].to_float(), bz = (*a)[3].to_float();
        const double w = (*a)[4].to_float();
        // Five numbers make a band; a sixth that is not a number gives it no top.
        const bool con_tope = a->size() >= 6 && (*a)[5].is_number();
        const double tope = con_tope ? (*a)[5].to_float() : 0.0;
        // A negative width would cut a band all the same (only its square is compared), and
        // NaN or a huge number has no cell to convert to.
        bool sano = w >= 0.0;
        for (double v : {ax, az, bx, bz, w, tope}) sano &= std::abs(v) <= MallaSuelo::LIMITE_HUECO;
        if (!sano) {
            engine::log_warning("[Suelo] Se omite un hueco de sin_suelo con números no válidos.");
            continue;
        }
        const double r = w / 2.0;
        const double dx = bx - ax, dz = bz - az;
        // The floor avoids a division by zero for a zero-length band: u comes out 0 and the hole
        // is a disc.
        const double len2 = std::max(dx * dx + dz * dz, 1e-6);
        // Clamped before the conversion: a tiny cell size makes even a sane number too far.
        auto celda_de = [&](double v, double o, int n) {
            // Values off the grid are held just outside it, so a band far beyond an edge gives an
            // empty range: on the low side i1 becomes -1, on the high side i0 becomes cx.
            return int(std::clamp(std::floor((v - o) / celda), -2.0, double(n) + 1.0));
        };
        int i0 = std::max(0, celda_de(std::min(ax, bx) - r, t.ox(), cx) - 1);
        int i1 = std::min(cx - 1, celda_de(std::max(ax, bx) + r, t.ox(), cx) + 1);
        int k0 = std::max(0, celda_de(std::min(az, bz) - r, t.oz(), cz) - 1);
        int k1 = std::min(cz - 1, celda_de(std::max(az, bz) + r, t.oz(), cz) + 1);
        for (int k = k0; k <= k1; ++k)
            for (int i = i0; i <= i1; ++i) {
                const double px = t.ox() + (i + 0.5) * celda, pz = t.oz() + (k + 0.5) * celda;
                // A cell goes when its centre lies within half the width of the segment, so a band
                // narrower than a cell may cut nothing.
                const double u = std::clamp(((px - ax) * dx + (pz - az) * dz) / len2, 0.0, 1.0);
                const double qx = ax + u * dx - px, qz = az + u * dz - pz;
                if (qx * qx + qz * qz > r * r) continue;
                if (con_tope) {
                    float alto = std::max({altura_en(t, i, k), altura_en(t, i + 1, k),
                                           altura_en(t, i, k + 1), altura_en(t, i + 1, k + 1)});
                    // With tope 5, a cell whose highest corner is at 3.9 stays and one at 4 is
                    // cut, so low ground under the band survives.
                    if (double(alto) < tope - 1.0) continue;
                }
                h[size_t(k) * size_t(cx) + size_t(i)] = 1;
            }
    }
    return h;
}

double nivel_oculto(const Dictionary& mapa) {
    // abismo takes precedence: once the key is there, oculto_bajo is not read, even if no usable
    // level is found. A nivel of -3 hides cells below -3.4.
    if (mapa.has("abismo")) {
        Dictionary ab = mapa.get("abismo", Dictionary()).to_dictionary();
        Variant nivel = ab.get("nivel", Variant());
        if (nivel.is_nil()) return -INF;
        const double n = engine::record::real(nivel, NAN);
        if (std::isfinite(n)) return n - 0.4;
        engine::log_warning("[Suelo] abismo.nivel no es un número finito; no se oculta nada.");
        return -INF;
    }
    // Used as given, without the 0.4 margin. Minus infinity hides nothing, as no height is below
    // it.
    Variant oculto = mapa.get("oculto_bajo", Variant());
    return oculto.is_number() ? oculto.to_float() : -INF;
}

}  // namespace

// Measures the spread of the four corners against the cell's size, so the limit scales with the
// grid: cells of 2 m are steep above 1.2 m.
bool MallaSuelo::_empinada(const Terreno& t, int i, int k) {
    float a = altura_en(t, i, k), b = altura_en(t, i + 1, k), c = altura_en(t, i, k + 1),
          d = altura_en(t, i + 1, k + 1);
    return std::max({a, b, c, d}) - std::min({a, b, c, d}) > 0.6f * t.celda();
}

MeshArrays MallaSuelo::_malla_alturas(const Terreno& t, const Dictionary& mapa) {
    const int nx = t.nx(), nz = t.nz(), cx = nx - 1;
    const float celda = t.celda();
    const std::vector<uint8_t> hueco = huecos(t, mapa);
    const double bajo = nivel_oculto(mapa);
    const auto& mascara = t.mascara();
    MeshArrays a;
    // -1 marks a vertex not yet made. Cells that share a corner share its index, and corners used
    // by no drawn cell stay out of the mesh.
    std::vector<int32_t> indice(size_t(nx) * size_t(nz), -1);

    // A vertex counts as cliff when at least one of the cells touching it, four at most, is steep
    // and has mask 0, so the mark covers all corners of such a cell.
    auto acantilado = [&](int i, int k) {
        for (int dk = -1; dk <= 0; ++dk)
            for (int di = -1; di <= 0; ++di) {
                int ci = i + di, ck = k + dk;
                if (ci < 0 || ck < 0 || ci >= nx - 1 || ck >= nz - 1) continue;
                if (mascara[size_t(ck) * size_t(cx) + size_t(ci)] == 0 && _empinada(t, ci, ck))
                    return true;
            }
        return false;
    };
    auto vertice = [&](int i, int k) -> uint32_t {
        int32_t& slot = indice[size_t(k) * size_t(nx) + size_t(i)];
        if (slot >= 0) return uint32_t(slot);
        const float h = altura_en(t, i, k);
        const float hl = i > 0 ? altura_en(t, i - 1, k) : h,
                    hr = i < nx - 1 ? altura_en(t, i + 1, k) : h;
        const float hd = k > 0 ? altura_en(t, i, k - 1) : h,
                    hu = k < nz - 1 ? altura_en(t, i, k + 1) : h;
        const float sx = celda * float((i > 0) + (i < nx - 1));
        const float sz = celda * float((k > 0) + (k < nz - 1));
        // With 2 m cells and heights 1 and 3 to the left and right, 2 / 4 gives an x of -0.5
        // before normalizing. At an edge h stands in for the missing neighbour and the divisor is
        // one cell; an axis with a single vertex gets slope 0.
        Vector3 n{sx > 0 ? -(hr - hl) / sx : 0.0f, 1.0f, sz > 0 ? -(hu - hd) / sz : 0.0f};
        const float x = t.ox() + float(i) * celda, z = t.oz() + float(k) * celda;
        a.positions.push_back({x, h, z});
        a.normals.push_back(glm::normalize(n));
        a.colors.push_back(Color(acantilado(i, k) ? 1.0f : 0.0f, 0.0f, 0.0f, 1.0f));
        a.uvs.push_back(Vector2(x, z) / 6.0f);
        slot = int32_t(a.positions.size() - 1);
        return uint32_t(slot);
    };
    // Cells go in square blocks, not whole rows: a software rasterizer's vertex cache holds a
    // few hundred indices, and along a row it shades every vertex twice.
    const int bloque = BLOQUE_CELDAS;
    for (int k0 = 0; k0 < nz - 1; k0 += bloque)
        for (int i0 = 0; i0 < nx - 1; i0 += bloque)
            for (int k = k0; k < std::min(k0 + bloque, nz - 1); ++k)
                for (int i = i0; i < std::min(i0 + bloque, nx - 1); ++i) {
                    if (hueco[size_t(k) * size_t(cx) + size_t(i)]) continue;
                    // All four corners must be below the level; a cell that crosses it is drawn
                    // whole, so no gap opens above the level.
                    if (double(altura_en(t, i, k)) < bajo &&
                        double(altura_en(t, i + 1, k)) < bajo &&
                        double(altura_en(t, i, k + 1)) < bajo &&
                        double(altura_en(t, i + 1, k + 1)) < bajo)
                        continue;
                    uint32_t v00 = vertice(i, k), v10 = vertice(i + 1, k), v01 = vertice(i, k + 1),
                             v11 = vertice(i + 1, k + 1);
                    a.indices.insert(a.indices.end(), {v00, v10, v01, v10, v11, v01});
                }
    return a;
}

// Lists vertex positions along one axis: steps of paso outside the grid, steps of celda inside.
// Origin 0, length 4, width 10, step 5 and cell 2 give -10, -5, 0, 2, 4, 9, 14. paso must be above
// zero or the loops do not end.
std::vector<double> MallaSuelo::_ejes(double origen, double largo, double ancho, double paso,
                                      double celda) {
    std::vector<double> e;
    for (double v = origen - ancho; v < origen - 0.001; v += paso) e.push_back(v);
    const int n = celda > 0.0 ? int(std::lround(largo / celda)) : 0;
    for (int j = 0; j <= n; ++j) e.push_back(origen + j * celda);
    for (double v = origen + largo + paso; v <= origen + largo + ancho + 0.001; v += paso)
        e.push_back(v);
    return e;
}

MeshArrays MallaSuelo::_malla_falda(const Terreno& t) {
    const double ox = t.ox(), oz = t.oz(), lx = t.size().x, lz = t.size().y;
    // Inside the grid the axes use the terrain's own cell size, so the ring's inner vertices line
    // up with the ground's edge vertices in x and z.
    const auto xs = _ejes(ox, lx, ANCHO_FALDA, PASO_FALDA, t.celda());
    const auto zs = _ejes(oz, lz, ANCHO_FALDA, PASO_FALDA, t.celda());
    const size_t nx = xs.size();
    MeshArrays a;
    std::vector<int32_t> indice(nx * zs.size(), -1);
    auto vertice = [&](size_t i, size_t k) -> uint32_t {
        int32_t& slot = indice[k * nx + i];
        if (slot >= 0) return uint32_t(slot);
        const double x = xs[i], z = zs[k];
        const double dx = std::max({ox - x, 0.0, x - (ox + lx)});
        const double dz = std::max({oz - z, 0.0, z - (oz + lz)});
        const double d = std::sqrt(dx * dx + dz * dz);
        a.positions.push_back(Vector3(float(x), float(t.altura(x, z) + t.falda(x, z)), float(z)));
        // d is 0 on the grid's border and grows outward; green is 0.5 at 7 and stays at 1 from 14
        // on.
        a.colors.push_back(Color(0.0f, float(std::clamp(d / 14.0, 0.0, 1.0)), 0.0f, 1.0f));
        a.uvs.push_back(Vector2(float(x), float(z)) / 6.0f);
        slot = int32_t(a.positions.size() - 1);
        return uint32_t(slot);
    };
    for (size_t k = 0; k + 1 < zs.size(); ++k)
        for (size_t i = 0; i + 1 < nx; ++i) {
            // Skips cells inside on both axes, which belong to _malla_alturas; a cell beside the
            // grid on one axis is kept. The 0.001 absorbs rounding in the axis values.
            const bool dentro = xs[i] >= ox - 0.001 && xs[i + 1] <= ox + lx + 0.001 &&
                                zs[k] >= oz - 0.001 && zs[k + 1] <= oz + lz + 0.001;
            if (dentro) continue;
            uint32_t v00 = vertice(i, k), v10 = vertice(i + 1, k), v01 = vertice(i, k + 1),
                     v11 = vertice(i + 1, k + 1);
            a.indices.insert(a.indices.end(), {v00, v10, v01, v10, v11, v01});
        }
    // Normals come from the triangles (Mesh::add_surface).
    return a;
}

std::unique_ptr<engine::MeshInstance3D> MallaSuelo::malla(Terreno& t, bool losas, bool oscuro,
                                                          const Dictionary& mapa) {
    auto nodo = std::make_unique<engine::MeshInstance3D>("Suelo");
    nodo->set_layers(engine::layer_bit(1) | engine::layer_bit(CAPA_SUELO));

    // Flat ground returns early, so the map's settings, sea limit, water and skirt are not
    // applied; oscuro has an effect in this branch alone.
    if (losas || t.plano()) {
        auto mat = MaterialSuelo::_material(t, true);
        if (oscuro) mat->set_shader_parameter("losa", Color(0.16f, 0.12f, 0.11f));
        MeshArrays plano = engine::PrimitiveMeshes::plane(t.size());
        plano.colors.assign(plano.positions.size(), Color(0.0f, 0.0f, 0.0f, 1.0f));
        nodo->set_mesh(engine::PrimitiveMeshes::mesh(std::move(plano), mat, "suelo plano"));
        return nodo;
    }

    auto mat = MaterialSuelo::_material(t, false);
    MaterialSuelo::_aplicar_mapa(t, *mat, mapa);
    MaterialSuelo::parametros_mapa(*mat, mapa);
    auto mesh = engine::Mesh::create("suelo");
    // Every cell a hole or below the abyss: a ground node with nothing to draw.
    MeshArrays alturas = _malla_alturas(t, mapa);
    if (!alturas.positions.empty()) mesh->add_surface(std::move(alturas), mat);
    nodo->set_mesh(mesh);

    if (mapa.has("mar")) {
        // A mar entry without a numeric desde_x sets the limit to infinity; without mar this call
        // is skipped. It comes before the water and the skirt, which are built from the same
        // terrain.
        Variant desde = mapa.get("mar", Dictionary()).to_dictionary().get("desde_x", Variant());
        t.fijar_mar_desde(desde.is_number() ? desde.to_float() : INF);
    }
    if (mapa.has("agua")) Agua::montar(*nodo, t, mapa);
    if (mapa.get("falda", false).to_bool()) {
        auto falda = std::make_unique<engine::MeshInstance3D>("Falda");
        falda->set_layers(engine::layer_bit(1));
        auto fm = engine::Mesh::create("falda");
        // The skirt reuses the ground's material, so the green channel is what sets the two apart.
        fm->add_surface(_malla_falda(t), mat);
        falda->set_mesh(fm);
        nodo->add_child(std::move(falda));
    }
    return nodo;
}

}  // namespace tolvane
