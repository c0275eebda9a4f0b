#include "world/actors/ruta.h"

#include <algorithm>
#include <cmath>

#include "world/scenery/terreno.h"

namespace tolvane {

using engine::Vector2;
using engine::Vector2i;

std::shared_ptr<Ruta> Ruta::para(std::shared_ptr<const Terreno> suelo) {
    std::shared_ptr<Ruta> r(new Ruta(suelo));
    if (!suelo || suelo->plano()) return r;
    r->_tam = {suelo->nx() - 1, suelo->nz() - 1};
    r->_rejilla.emplace(r->_tam.x, r->_tam.y);
    const auto& mascara = suelo->mascara();
    for (int k = 0; k < r->_tam.y; ++k)
        for (int i = 0; i < r->_tam.x; ++i)
            // Only 1 is walkable for the step, so anything else is a wall here too: a stray
            // byte in a file must not route the player into a cell it cannot enter.
            if (mascara[size_t(k) * size_t(r->_tam.x) + size_t(i)] != 1)
                r->_rejilla->set_blocked({i, k}, true);
    return r;
}

std::vector<Vector2> Ruta::camino(Vector2 desde, Vector2 hasta) {
    if (!_rejilla) return {hasta};
    if (!std::isfinite(desde.x) || !std::isfinite(desde.y) || !std::isfinite(hasta.x) ||
        !std::isfinite(hasta.y))
        return {};
    if (_linea_libre(desde, hasta)) return {hasta};

    Vector2i a = _celda_de(desde), b = _celda_de(hasta);
    const bool exacto = _libre(b);
    if (!_libre(a)) {
        auto libre = _libre_cerca(_dentro(a));
        if (!libre) return {};
        a = *libre;
    }
    if (!exacto) {
        auto atras = _hacia_atras(_dentro(b), a);
        if (!atras) return {};
        b = *atras;
    }
    if (!_rejilla->find_path(a, b, _celdas)) return {};

    std::vector<Vector2> puntos;
    puntos.reserve(_celdas.size() + 1);
    puntos.push_back(desde);
    for (const Vector2i& c : _celdas) puntos.push_back(_centro(c));
    if (exacto) puntos.back() = hasta;

    // String pulling: from each kept point, go as far down the list as a straight line allows.
    std::vector<Vector2> salida;
    size_t i = 0;
    while (i + 1 < puntos.size()) {
        size_t j = i + 1;
        while (j + 1 < puntos.size() && _linea_libre(puntos[i], puntos[j + 1])) ++j;
        salida.push_back(puntos[j]);
        i = j;
    }
    return salida;
}

bool Ruta::_linea_libre(Vector2 a, Vector2 b) const {
    const double ax = a.x, az = a.y, dx = double(b.x) - ax, dz = double(b.y) - az;
    const double d = std::sqrt(dx * dx + dz * dz);
    const double n = std::max(1.0, std::floor(d / PASO_LINEA));
    // The samples leave the grid (and fail) after at most the grid's diagonal, so a long line
    // ends early; the start itself is not tested, the end is.
    for (double s = 1.0; s <= n; s += 1.0)
        if (!_suelo->caminable(ax + dx * s / n, az + dz * s / n)) return false;
    return true;
}

std::optional<Vector2i> Ruta::_libre_cerca(Vector2i c) const {
    for (int r = 1; r <= ANILLOS; ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                if (std::abs(dx) != r && std::abs(dy) != r) continue;
                const Vector2i p{c.x + dx, c.y + dy};
                if (_libre(p)) return p;
            }
    return std::nullopt;
}

std::optional<Vector2i> Ruta::_hacia_atras(Vector2i b, Vector2i a) const {
    const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int k = 1; k <= n; ++k) {
        const Vector2i p{int(std::round(b.x + double((a.x - b.x) * k) / n)),
                         int(std::round(b.y + double((a.y - b.y) * k) / n))};
        if (_libre(p)) return p;
    }
    return _libre_cerca(b);
}

bool Ruta::_libre(Vector2i c) const {
    return _rejilla && _rejilla->in_bounds(c) && !_rejilla->is_blocked(c);
}

Vector2i Ruta::_celda_de(Vector2 p) const {
    // Saturated far outside the grid, so the conversion to int stays defined.
    auto celda = [](double v) { return int(std::clamp(std::floor(v), -1e9, 1e9)); };
    return {celda((double(p.x) - _suelo->ox()) / _suelo->celda()),
            celda((double(p.y) - _suelo->oz()) / _suelo->celda())};
}

Vector2 Ruta::_centro(Vector2i c) const {
    const double celda = _suelo->celda();
    return {float(_suelo->ox() + (c.x + 0.5) * celda), float(_suelo->oz() + (c.y + 0.5) * celda)};
}

Vector2i Ruta::_dentro(Vector2i c) const {
    return {std::clamp(c.x, 0, _tam.x - 1), std::clamp(c.y, 0, _tam.y - 1)};
}

}  // namespace tolvane
