#pragma once
// Terreno: a zone's ground as data: vertex heights and a walk mask from "terrenos/<key>.qzt",
// or flat ground of the zone's size. One per zone, shared by reference; answers height and
// walkability queries, takes walk marks from dungeon mechanisms and publishes heights to shaders.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace tolvane {

class Terreno {
public:
    static constexpr const char* CARPETA = "res://terrenos/";
    static constexpr const char* MAGIA = "QZT1";
    static constexpr size_t CABECERA = 24;
    // Sides beyond what a texture may hold, or grids beyond this many vertices, are refused:
    // the sizes come from a file and would otherwise be allocated blindly.
    static constexpr int LADO_MAX = 16384;
    static constexpr int64_t VERTICES_MAX = int64_t(4096) * 4096;

    // Walk cells connected to a point, by cell index; see region().
    using Region = std::unordered_set<int64_t>;

    // Never null: the loaded terrain, or flat ground of size `tam` (x, z metres) centred on the
    // origin when the key is empty (silently) or the file is missing or unsound (with one line).
    static std::shared_ptr<Terreno> cargar(const std::string& clave, engine::Vector2 tam);
    // The same from file bytes already in memory; `ruta` only names them in the log line.
    static std::shared_ptr<Terreno> desde_bytes(const engine::Bytes& datos,
                                                const std::string& clave, engine::Vector2 tam,
                                                std::string_view ruta);
    // Whether the zone key has a terrain file (the world map's test for a usable zone).
    static bool existe(const std::string& clave);
    static std::string ruta_de(const std::string& clave);

    // Fills the global shader parameters alt_tex, alt_info and alt_n.
    void publicar_alturas() const;

    // Bilinear height; outside the grid the height of the nearest edge point; 0 when flat.
    double altura(double x, double z) const;
    bool caminable(double x, double z) const;
    // Walk-mask index of the cell under the point, without a bounds test (-1 for points so far
    // off that the index is not a number).
    int64_t indice(double x, double z) const;
    // The walkable cells reached from (x, z) by edge steps without leaving the box; nullopt on
    // flat ground (no restriction), empty when the start is outside the box or blocked.
    std::optional<Region> region(double x, double z, double x0, double z0, double x1,
                                 double z1) const;

    // Writes `valor` (0 or 1) into every cell whose centre lies within ancho_m / 2 of the
    // segment a-b. The Variant form takes the [x, z] lists of a record.
    void marcar_segmento(glm::dvec2 a, glm::dvec2 b, double ancho_m, int valor);
    void marcar_segmento(const engine::Variant& a, const engine::Variant& b, double ancho_m,
                         int valor);
    // Writes `valor` into every cell whose centre lies in the ring sector of a `sector` record
    // (x, z, r0, r1, a0, a1; angles from +x toward +z).
    void marcar_sector(const engine::Dictionary& s, int valor);

    // Height offset of the ground skirt outside the grid rectangle.
    double falda(double x, double z) const;

    const std::string& nombre() const { return _nombre; }
    bool plano() const { return _plano; }
    int nx() const { return _nx; }
    int nz() const { return _nz; }
    float celda() const { return _celda; }
    float ox() const { return _ox; }
    float oz() const { return _oz; }
    engine::Vector2 size() const { return _size; }
    // Vertex heights, index k * nx + i.
    const std::vector<float>& alturas() const { return _h; }
    // Walk mask, index k * (nx - 1) + i: 1 walkable, 0 blocked, nothing else (any other file
    // byte is read as 0). Edited by the marks.
    const std::vector<uint8_t>& mascara() const { return _c; }
    double mar_desde() const { return _mar_desde; }
    void fijar_mar_desde(double x) { _mar_desde = x; }

private:
    Terreno() = default;
    static std::shared_ptr<Terreno> plana(engine::Vector2 tam);
    bool leer(const engine::Bytes& datos);
    float h(int i, int k) const { return _h[size_t(k) * size_t(_nx) + size_t(i)]; }
    // Cells whose centre (cx, cz) passes `dentro` inside the box [x0, x1] x [z0, z1] take valor.
    template <typename Dentro>
    void marcar_caja(double x0, double z0, double x1, double z1, int valor, Dentro&& dentro);

    std::string _nombre;
    bool _plano = true;
    int _nx = 0, _nz = 0;
    float _celda = 1.0f, _ox = 0.0f, _oz = 0.0f;
    engine::Vector2 _size{0.0f, 0.0f};
    std::vector<float> _h;
    std::vector<uint8_t> _c;
    double _mar_desde = std::numeric_limits<double>::infinity();
};

}  // namespace tolvane
