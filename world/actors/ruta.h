#pragma once
// Ruta: click-to-move routes over a zone's walk grid. The grid is a copy of the walk mask taken
// when the route finder is made; straight-line checks ask the live terrain.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/grid_path.h"
#include "engine/core/math.h"

namespace tolvane {

class Terreno;

class Ruta {
public:
    static constexpr double PASO_LINEA = 0.25;  // sample spacing of the straight-line test
    static constexpr int ANILLOS = 23;          // how far the nearest free cell is searched

    // Never null; on flat ground it has no grid and every destination is answered with itself.
    static std::shared_ptr<Ruta> para(std::shared_ptr<const Terreno> suelo);

    // Waypoints from `desde` to `hasta`, without the start; the last one is `hasta` or the
    // centre of the free cell taken in its place. Empty when there is no route.
    std::vector<engine::Vector2> camino(engine::Vector2 desde, engine::Vector2 hasta);

    bool tiene_rejilla() const { return _rejilla.has_value(); }
    engine::Vector2i tam() const { return _tam; }

private:
    explicit Ruta(std::shared_ptr<const Terreno> suelo) : _suelo(std::move(suelo)) {}
    bool _linea_libre(engine::Vector2 a, engine::Vector2 b) const;
    std::optional<engine::Vector2i> _libre_cerca(engine::Vector2i c) const;
    std::optional<engine::Vector2i> _hacia_atras(engine::Vector2i b, engine::Vector2i a) const;
    bool _libre(engine::Vector2i c) const;
    engine::Vector2i _celda_de(engine::Vector2 p) const;
    engine::Vector2 _centro(engine::Vector2i c) const;
    engine::Vector2i _dentro(engine::Vector2i c) const;

    std::shared_ptr<const Terreno> _suelo;
    std::optional<engine::GridPath> _rejilla;
    engine::Vector2i _tam{0, 0};
    std::vector<engine::Vector2i> _celdas;  // reused between searches
};

}  // namespace tolvane
