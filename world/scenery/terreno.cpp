/*
 * Holds a zone's ground as a grid of vertex heights plus a mask with one byte per cell, or as a
 * flat plane when there is no usable grid. cargar() turns a key into bytes, desde_bytes() has
 * leer() validate and install them, and a failure at either step falls back to plana(). Height,
 * walkability and flood-fill queries then read that shared state, while the marcar_ methods
 * rewrite the mask only. Heights and mask differ in size: nx * nz vertices enclose (nx - 1) * (nz
 * - 1) cells, both stored row by row along x. publicar_alturas() copies the heights to the
 * shaders' globals.
 */
#include "world/scenery/terreno.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/gfx/shader_globals.h"
#include "engine/io/file_access.h"
#include "engine/io/image.h"
#include "world/scenery/efectos.h"

namespace tolvane {

namespace {

constexpr double PI2 = 6.283185307179586;

// Assembles the value byte by byte, so it works at any alignment and on any host byte order: 01 02
// 00 00 gives 513. Each byte is widened to unsigned before shifting, since a large top byte
// shifted by 24 would not fit a signed int.
uint32_t u32_le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t i32_le(const uint8_t* p) {
    return std::bit_cast<int32_t>(u32_le(p));
}
float f32_le(const uint8_t* p) {
    return std::bit_cast<float>(u32_le(p));
}

// floor(v) as a cell number, saturated far outside any grid; nullopt for NaN.
std::optional<int64_t> piso(double v) {
    if (std::isnan(v)) return std::nullopt;
    // Rounds toward minus infinity, so -0.2 becomes cell -1 and not 0, and a point just outside
    // the grid is not taken for its first cell. The limits below matter because casting a double
    // beyond int64's range is undefined; infinities saturate as well.
    double f = std::floor(v);
    if (f < -1e12) return int64_t(-1e12);
    if (f > 1e12) return int64_t(1e12);
    return int64_t(f);
}

// Accepts ASCII letters, digits, `_` and `-`. With no dot or slash possible, the path built by
// ruta_de() cannot climb out of CARPETA. An empty key is refused too.
bool clave_segura(const std::string& clave) {
    for (char ch : clave) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                  (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
        if (!ok) return false;
    }
    return !clave.empty();
}

// Two numbers from an [x, z] list or a 2D vector.
std::optional<glm::dvec2> punto(const engine::Variant& v) {
    if (v.type() == engine::Variant::VECTOR2) return glm::dvec2(v.to_vector2());
    const engine::Array* a = v.as_array();
    if (!a || a->size() < 2 || !(*a)[0].is_number() || !(*a)[1].is_number()) return std::nullopt;
    return glm::dvec2((*a)[0].to_float(), (*a)[1].to_float());
}

}  // namespace

std::string Terreno::ruta_de(const std::string& clave) {
    return std::string(CARPETA) + clave + ".qzt";
}

bool Terreno::existe(const std::string& clave) {
    // The key is tested first, so a refused one never reaches the file system.
    return clave_segura(clave) && engine::FileAccess::exists(ruta_de(clave));
}

std::shared_ptr<Terreno> Terreno::plana(engine::Vector2 tam) {
    std::shared_ptr<Terreno> t(new Terreno());
    bool bueno = std::isfinite(tam.x) && std::isfinite(tam.y) && tam.x >= 0 && tam.y >= 0;
    if (!bueno) {
        engine::log_warning("[Terreno] Tamaño de zona no válido; suelo sin zona caminable.");
        // A zero size makes caminable() false everywhere, because its comparisons on the plane are
        // strict.
        tam = {0.0f, 0.0f};
    }
    t->_size = tam;
    return t;
}

std::shared_ptr<Terreno> Terreno::cargar(const std::string& clave, engine::Vector2 tam) {
    // An empty key means a zone without a terrain file, so the plane is returned with no error
    // logged.
    if (clave.empty()) return plana(tam);
    std::string ruta = ruta_de(clave);
    if (!clave_segura(clave)) {
        // A key from the server that would name another folder is refused like a missing file.
        engine::log_error(engine::vformat(
            "[Terreno] No se pudo leer %s: el movimiento irá a saltos contra el servidor.", ruta));
        return plana(tam);
    }
    bool ok = false;
    engine::Bytes datos = engine::FileAccess::read_bytes(ruta, &ok);
    // A failed read continues as empty data: leer() rejects it as too short, and desde_bytes()
    // logs the error once and returns the plane.
    if (!ok) datos.clear();
    return desde_bytes(datos, clave, tam, ruta);
}

std::shared_ptr<Terreno> Terreno::desde_bytes(const engine::Bytes& datos, const std::string& clave,
                                              engine::Vector2 tam, std::string_view ruta) {
    std::shared_ptr<Terreno> t = plana(tam);
    if (clave.empty()) return t;
    if (!t->leer(datos)) {
        engine::log_error(engine::vformat(
            "[Terreno] No se pudo leer %s: el movimiento irá a saltos contra el servidor.",
            std::string(ruta)));
        return plana(tam);
    }
    // The name is set only once the grid has been accepted, so a plane returned after a failure
    // does not carry the key.
    t->_nombre = clave;
    return t;
}

// The data is a header, then nx * nz little-endian floats, then one mask byte per cell; a 3 x 2
// grid has 24 bytes of heights and 2 of mask. No member is written until every check has passed,
// so a false return leaves the object as it was. Extra bytes at the end are accepted.
bool Terreno::leer(const engine::Bytes& datos) {
    if (datos.size() < CABECERA || std::memcmp(datos.data(), MAGIA, 4) != 0) return false;
    const uint8_t* p = datos.data();
    int32_t nx = i32_le(p + 4), nz = i32_le(p + 8);
    float celda = f32_le(p + 12), ox = f32_le(p + 16), oz = f32_le(p + 20);
    // At least two vertices per side, because one cell needs both of its edges and altura() reads
    // the neighbour at i + 1 and k + 1.
    if (nx < 2 || nz < 2 || nx > LADO_MAX || nz > LADO_MAX) return false;
    // Widened to 64 bits before multiplying, so the test itself cannot overflow.
    if (int64_t(nx) * nz > VERTICES_MAX) return false;
    if (!std::isfinite(celda) || !(celda > 0.0f) || !std::isfinite(ox) || !std::isfinite(oz))
        return false;
    // Both factors are bounded above, so these products cannot overflow.
    const size_t vertices = size_t(nx) * size_t(nz);
    const size_t celdas = size_t(nx - 1) * size_t(nz - 1);
    if (datos.size() < CABECERA + 4 * vertices + celdas) return false;

    std::vector<float> alturas(vertices);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(alturas.data(), p + CABECERA, 4 * vertices);
    } else {
        for (size_t n = 0; n < vertices; ++n) alturas[n] = f32_le(p + CABECERA + 4 * n);
    }
    // A NaN or infinite height would spread through every placement on the ground.
    for (float a : alturas)
        if (!std::isfinite(a)) return false;

    _plano = false;
    _nx = nx;
    _nz = nz;
    _celda = celda;
    _ox = ox;
    _oz = oz;
    _h = std::move(alturas);
    const uint8_t* c = p + CABECERA + 4 * vertices;
    // Every reader then sees the same mask: the step takes only 1 as walkable, while the
    // route grid, the mesh's cliff flag and the minimap look for blocked cells.
    _c.resize(celdas);
    for (size_t n = 0; n < celdas; ++n) _c[n] = c[n] == 1 ? 1 : 0;
    // Replaces the size the caller gave to plana(): with a grid the zone measures what its cells
    // cover, so 101 vertices at 0.5 give 50.
    _size = {float(double(nx - 1) * celda), float(double(nz - 1) * celda)};
    return true;
}

void Terreno::publicar_alturas() const {
    using engine::ShaderGlobals;
    Efectos::asegurar_globales();
    if (_plano) {
        // The last element tells the two cases apart, 0 for a plane and 1 for a grid. The height
        // texture and its size are not touched here.
        ShaderGlobals::set(Efectos::ALT_INFO, engine::Array{0.0, 0.0, 0.0, 0.0});
        return;
    }
    // The image takes over this buffer, so the heights are copied and `_h` stays available for
    // altura().
    engine::Bytes pixeles(_h.size() * sizeof(float));
    std::memcpy(pixeles.data(), _h.data(), pixeles.size());
    ShaderGlobals::Texture tex;
    tex.image =
        engine::Image::create_from_data(_nx, _nz, engine::Image::FORMAT_RF, std::move(pixeles));
    tex.filter_linear = true;
    tex.repeat = false;
    tex.mipmaps = false;
    // Half floats step by 1/32 m above 32 m, coarser than the water's 3 to 5 cm shore fade:
    // 32-bit where the GL filters them, half floats only where it would not.
    tex.full_float_where_filterable = true;
    ShaderGlobals::set_texture(Efectos::ALT_TEX, std::move(tex));
    ShaderGlobals::set(Efectos::ALT_INFO,
                       engine::Array{double(_ox), double(_oz), double(_celda), 1.0});
    ShaderGlobals::set(Efectos::ALT_N, engine::Vector2(float(_nx), float(_nz)));
}

// Bilinear height over the four vertices of the cell. With 1 and 3 on the near edge, 5 and 7 on
// the far one, tx = 0.25 and tz = 0.5, the edges give 1.5 and 5.5 and the result is 3.5. A point
// outside the grid takes the height at the nearest border.
double Terreno::altura(double x, double z) const {
    if (_plano) return 0.0;
    // 0.001 short of the last vertex keeps the cell index inside the grid.
    const double fx_max = double(_nx) - 1.001, fz_max = double(_nz) - 1.001;
    double fx = (x - double(_ox)) / double(_celda);
    double fz = (z - double(_oz)) / double(_celda);
    fx = fx > 0.0 ? (fx < fx_max ? fx : fx_max) : 0.0;  // NaN goes to 0
    fz = fz > 0.0 ? (fz < fz_max ? fz : fz_max) : 0.0;
    const int i = int(fx), k = int(fz);
    const double tx = fx - i, tz = fz - k;
    const double h00 = h(i, k), h10 = h(i + 1, k), h01 = h(i, k + 1), h11 = h(i + 1, k + 1);
    const double a = h00 + (h10 - h00) * tx;
    const double b = h01 + (h11 - h01) * tx;
    return a + (b - a) * tz;
}

bool Terreno::caminable(double x, double z) const {
    // The plane is a rectangle centred on the origin with its border excluded, whereas a grid
    // starts at (_ox, _oz).
    if (_plano) {
        const double mx = double(_size.x) / 2.0, mz = double(_size.y) / 2.0;
        return -mx < x && x < mx && -mz < z && z < mz;
    }
    const double fx = std::floor((x - double(_ox)) / double(_celda));
    const double fz = std::floor((z - double(_oz)) / double(_celda));
    // Written so that NaN fails too.
    if (!(fx >= 0.0 && fx < double(_nx - 1) && fz >= 0.0 && fz < double(_nz - 1))) return false;
    return _c[size_t(fz) * size_t(_nx - 1) + size_t(fx)] == 1;
}

// Row-major cell number, the same numbering region() returns, or -1 when a coordinate is NaN. No
// range is checked: with 10 cells per row, column 10 of row 0 gives 10, as does column 0 of row 1,
// so the number identifies a cell only for points inside the grid.
int64_t Terreno::indice(double x, double z) const {
    auto i = piso((x - double(_ox)) / double(_celda));
    auto k = piso((z - double(_oz)) / double(_celda));
    if (!i || !k) return -1;
    return *k * int64_t(_nx - 1) + *i;
}

// Flood fill from (x, z) over walkable cells inside the box. The result distinguishes nullopt, a
// plane with no cells to search, from an empty set, a start that is NaN, blocked or outside the
// clipped box.
std::optional<Terreno::Region> Terreno::region(double x, double z, double x0, double z0, double x1,
                                               double z1) const {
    if (_plano) return std::nullopt;
    Region fuera;
    const double o_x = _ox, o_z = _oz, c = _celda;
    auto bi0 = piso((x0 - o_x) / c), bi1 = piso((x1 - o_x) / c);
    auto bk0 = piso((z0 - o_z) / c), bk1 = piso((z1 - o_z) / c);
    auto si = piso((x - o_x) / c), sk = piso((z - o_z) / c);
    if (!bi0 || !bi1 || !bk0 || !bk1 || !si || !sk) return fuera;
    const int64_t i0 = std::max<int64_t>(0, *bi0), i1 = std::min<int64_t>(_nx - 2, *bi1);
    const int64_t k0 = std::max<int64_t>(0, *bk0), k1 = std::min<int64_t>(_nz - 2, *bk1);
    // This also covers an inverted or off-grid box: when i0 > i1 or k0 > k1 no start can pass, so
    // the box sizes computed below are at least 1.
    if (*si < i0 || *si > i1 || *sk < k0 || *sk > k1) return fuera;
    const int64_t ancho = _nx - 1;
    if (_c[size_t(*sk * ancho + *si)] != 1) return fuera;

    // Visited marks over the box only: the fill never leaves it.
    const int64_t bw = i1 - i0 + 1, bh = k1 - k0 + 1;
    std::vector<uint8_t> visto(size_t(bw * bh), 0);
    std::vector<std::pair<int64_t, int64_t>> pila{{*si, *sk}};
    visto[size_t((*sk - k0) * bw + (*si - i0))] = 1;
    Region encontradas;
    while (!pila.empty()) {
        auto [i, k] = pila.back();
        pila.pop_back();
        encontradas.insert(k * ancho + i);
        // Only cells sharing an edge are neighbours, so the fill does not slip diagonally between
        // two blocked cells that touch at a corner.
        const int64_t vecinos[][2] = {{i + 1, k}, {i - 1, k}, {i, k + 1}, {i, k - 1}};
        for (const auto& v : vecinos) {
            const int64_t vi = v[0], vk = v[1];
            if (vi < i0 || vi > i1 || vk < k0 || vk > k1) continue;
            uint8_t& marca = visto[size_t((vk - k0) * bw + (vi - i0))];
            if (marca || _c[size_t(vk * ancho + vi)] != 1) continue;
            // Marked when pushed rather than when popped, so a cell reached from several sides
            // enters the stack once.
            marca = 1;
            pila.push_back({vi, vk});
        }
    }
    return encontradas;
}

// Writes the mask for each cell in the box whose centre satisfies `dentro`. The box only narrows
// the search and is clipped to the grid; the exact shape is the predicate's job. Centres are what
// counts: with origin 0 and cells of 0.5, cell 3 is tested at 1.75. A plane has no mask, and a NaN
// corner marks nothing.
template <typename Dentro>
void Terreno::marcar_caja(double x0, double z0, double x1, double z1, int valor, Dentro&& dentro) {
    if (_plano) return;
    const double c = _celda;
    auto a0 = piso((x0 - double(_ox)) / c), a1 = piso((x1 - double(_ox)) / c);
    auto b0 = piso((z0 - double(_oz)) / c), b1 = piso((z1 - double(_oz)) / c);
    if (!a0 || !a1 || !b0 || !b1) return;
    const int64_t i0 = std::max<int64_t>(0, *a0), i1 = std::min<int64_t>(_nx - 2, *a1);
    const int64_t k0 = std::max<int64_t>(0, *b0), k1 = std::min<int64_t>(_nz - 2, *b1);
    const uint8_t byte = valor ? 1 : 0;  // the mask holds 0 or 1 only
    for (int64_t k = k0; k <= k1; ++k) {
        const double cz = double(_oz) + (double(k) + 0.5) * c;
        for (int64_t i = i0; i <= i1; ++i) {
            const double cx = double(_ox) + (double(i) + 0.5) * c;
            if (dentro(cx, cz)) _c[size_t(k * (_nx - 1) + i)] = byte;
        }
    }
}

void Terreno::marcar_segmento(glm::dvec2 a, glm::dvec2 b, double ancho_m, int valor) {
    const double ax = a.x, az = a.y, bx = b.x, bz = b.y;
    const double medio = ancho_m / 2.0;
    const double dx = bx - ax, dz = bz - az;
    // The floor avoids dividing by zero when both ends coincide; t is then 0 and the shape becomes
    // a disc around that point.
    const double largo2 = std::max(1e-9, dx * dx + dz * dz);
    const double margen = medio + double(_celda);
    marcar_caja(std::min(ax, bx) - margen, std::min(az, bz) - margen, std::max(ax, bx) + margen,
                std::max(az, bz) + margen, valor, [&](double cx, double cz) {
                    double t = ((cx - ax) * dx + (cz - az) * dz) / largo2;
                    // Clamping to the two ends makes them round. From (0, 0) to (4, 0) with width
                    // 2, the centre (2.25, 0.75) is 0.75 away and is marked, while (4.75, 0.75) is
                    // measured from the end, 1.06 away, and is not.
                    t = std::clamp(t, 0.0, 1.0);
                    const double px = ax + dx * t - cx, pz = az + dz * t - cz;
                    return std::sqrt(px * px + pz * pz) <= medio;
                });
}

void Terreno::marcar_segmento(const engine::Variant& a, const engine::Variant& b, double ancho_m,
                              int valor) {
    auto pa = punto(a), pb = punto(b);
    if (!pa || !pb) {
        engine::log_warning("[Terreno] Segmento sin dos puntos [x, z]; no se marca.");
        return;
    }
    marcar_segmento(*pa, *pb, ancho_m, valor);
}

void Terreno::marcar_sector(const engine::Dictionary& s, int valor) {
    // Missing keys read as 0. Angles are in radians, measured from +x toward +z, and the sector
    // runs from a0 up to a1 between the radii r0 and r1, limits included.
    const double x = s.get("x", 0.0).to_float(), z = s.get("z", 0.0).to_float();
    const double r0 = s.get("r0", 0.0).to_float(), r1 = s.get("r1", 0.0).to_float();
    const double a0 = s.get("a0", 0.0).to_float(), a1 = s.get("a1", 0.0).to_float();
    const double barrido = a1 - a0;
    if (!(barrido >= 0.0) || !(r1 >= 0.0)) return;  // a negative (or NaN) sweep marks nothing
    marcar_caja(x - r1, z - r1, x + r1, z + r1, valor, [&](double cx, double cz) {
        const double ex = cx - x, ez = cz - z;
        const double d = std::sqrt(ex * ex + ez * ez);
        if (!(r0 <= d && d <= r1)) return false;
        // Measures the angle forward from a0, brought into one turn, so a sector may cross the
        // seam of atan2. With a0 = 5.5 and a1 = 7, direction 0.2 gives -5.3, then 0.98 after
        // adding a turn, within the sweep of 1.5. A sweep of a full turn or more accepts every
        // direction.
        double giro = std::fmod(std::atan2(ez, ex) - a0, PI2);
        if (giro < 0.0) giro += PI2;
        return giro <= barrido;
    });
}

// Relief outside the zone's rectangle, as a function of the distance d to it. Inside or on the
// border it is 0, and a NaN distance takes that exit too.
double Terreno::falda(double x, double z) const {
    const double x0 = _ox, z0 = _oz, x1 = double(_ox) + _size.x, z1 = double(_oz) + _size.y;
    const double dx = std::max({x0 - x, 0.0, x - x1});
    const double dz = std::max({z0 - z, 0.0, z - z1});
    const double d = std::sqrt(dx * dx + dz * dz);
    if (!(d > 0.0)) return 0.0;
    // Beyond _mar_desde the value goes down instead of up: -3 at d = 10, and it levels off at -6.5
    // from about d = 33.
    if (x > _mar_desde) return -(1.5 + std::min(0.15 * d, 5.0));
    const double t = std::min(d / 30.0, 1.0);
    // A steady slope plus a smooth 7-unit rise completed at d = 30: at d = 15 they give 5.25 + 3.5
    // = 8.75. The waves add at most 3 either way and grow in over the first 10 units, so the
    // relief starts from 0 at the border.
    return 0.35 * d + 7.0 * t * t * (3.0 - 2.0 * t) +
           (std::sin(0.13 * x) + std::cos(0.11 * z)) * std::min(d / 10.0, 1.0) * 1.5;
}

}  // namespace tolvane
