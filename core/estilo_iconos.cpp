// The interface's vector icons: drawn in code on a 40-unit grid, so they stay sharp at any scale
// and take any colour (their accents keep their own).

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/estilo.h"
#include "engine/gui/control.h"

namespace tolvane {

namespace {

using engine::Color;
using engine::Vector2;

constexpr float GRADO = 3.14159265358979f / 180.0f;

// One icon being drawn: grid points to pixels, and the strokes in the grid's terms.
struct Trazo {
    engine::Control* c;
    Vector2 centro;
    float k;  // pixels per grid unit
    float g;  // base line width in pixels
    Color color;

    // The grid's origin is the icon's centre and y grows downwards, so a 40-unit icon spans -20 to
    // 20. With k = 2, (-16, -12) lands 32 pixels left of centro and 24 above it.
    Vector2 p(float x, float y) const { return centro + Vector2(x, y) * k; }
    std::vector<Vector2> ps(std::initializer_list<Vector2> puntos) const {
        std::vector<Vector2> out;
        out.reserve(puntos.size());
        for (const Vector2& q : puntos) out.push_back(p(q.x, q.y));
        return out;
    }
    void linea(Vector2 a, Vector2 b, float ancho, const Color& col) const {
        c->draw_line(p(a.x, a.y), p(b.x, b.y), col, ancho * g, true);
    }
    void linea(Vector2 a, Vector2 b, float ancho) const { linea(a, b, ancho, color); }
    void poli(std::initializer_list<Vector2> puntos, float ancho, bool cerrada,
              const Color& col) const {
        c->draw_polyline(ps(puntos), col, ancho * g, true, cerrada);
    }
    void poli(std::initializer_list<Vector2> puntos, float ancho, bool cerrada) const {
        poli(puntos, ancho, cerrada, color);
    }
    void relleno(std::initializer_list<Vector2> puntos, const Color& col) const {
        c->draw_colored_polygon(ps(puntos), col, true);
    }
    // Angles in degrees from +x towards +y (screen down), drawn with that many segments.
    void arco(Vector2 m, float r, float a0, float a1, int segmentos, float ancho,
              const Color& col) const {
        // An arc of n segments needs n + 1 points: 16 segments are drawn through 17.
        c->draw_arc(p(m.x, m.y), r * k, a0 * GRADO, a1 * GRADO, segmentos + 1, col, ancho * g,
                    true);
    }
    void arco(Vector2 m, float r, float a0, float a1, int segmentos, float ancho) const {
        arco(m, r, a0, a1, segmentos, ancho, color);
    }
    void disco(Vector2 m, float r, const Color& col) const {
        c->draw_circle(p(m.x, m.y), r * k, col, true, -1.0f, true);
    }
    void disco(Vector2 m, float r) const { disco(m, r, color); }
};

// The white end of the blend carries c's own alpha, so only the colour moves: t = 0.3 takes a
// channel of 0.5 to 0.65 and leaves the opacity alone.
Color aclarado(const Color& c, float t) {
    return c.lerp(Color(1, 1, 1, c.a), t);
}

using Dibujo = std::function<void(const Trazo&)>;

// Built on the first call and kept for the rest of the run. The vector's order is the order iconos
// reports, and the drawings capture nothing: position, scale and colour come from the Trazo, so
// one entry serves any size.
const std::vector<std::pair<std::string, Dibujo>>& tabla() {
    static const std::vector<std::pair<std::string, Dibujo>> t = {
        {"map",
         [](const Trazo& d) {
             d.poli({{-16, -12},
                     {-5, -16},
                     {5, -12},
                     {16, -16},
                     {16, 12},
                     {5, 16},
                     {-5, 12},
                     {-16, 16}},
                    1.0f, true);
             d.linea({-5, -16}, {-5, 12}, 0.8f);
             d.linea({5, -12}, {5, 16}, 0.8f);
             d.disco({9, -2}, 2.6f, aclarado(Estilo::PELIGRO, 0.3f));
         }},
        {"inv",
         [](const Trazo& d) {
             d.poli({{-14, -4}, {14, -4}, {16, 16}, {-16, 16}}, 1.0f, true);
             // With y pointing down, 180 to 360 degrees passes over the top: from (-8, -6) through
             // (0, -14) to (8, -6).
             d.arco({0, -6}, 8, 180, 360, 16, 1.0f);
             d.linea({-14, 4}, {14, 4}, 0.8f);
             // draw_rect is given pixels: the corner goes through p, which shifts and scales it,
             // but the size must only be scaled.
             d.c->draw_rect({d.p(-3, 1), Vector2(6, 6) * d.k}, Estilo::ORO, true);
         }},
        {"skills",
         [](const Trazo& d) {
             // The path comes back to its first point and then runs down to (0, 16), so outline
             // and spine are one open stroke.
             d.poli(
                 {{0, -12}, {-16, -15}, {-16, 13}, {0, 16}, {16, 13}, {16, -15}, {0, -12}, {0, 16}},
                 1.0f, false);
             for (float y : {-6.0f, 0.0f, 6.0f}) d.linea({-12, y - 1}, {-4, y + 1}, 0.6f);
             d.relleno({{9, -9}, {11, -4}, {9, 1}, {7, -4}}, Estilo::ORO);
         }},
        {"guild",
         [](const Trazo& d) {
             d.linea({-13, -18}, {-13, 18}, 1.0f);
             // Filled first, so that the outline through the same five points covers the fill's
             // edge; change both lists together.
             d.relleno({{-12, -16}, {15, -16}, {15, 6}, {1, 1}, {-12, 6}},
                       Estilo::PELIGRO.with_alpha(0.9f));
             d.poli({{-12, -16}, {15, -16}, {15, 6}, {1, 1}, {-12, 6}}, 0.8f, true);
             d.disco({1.5f, -7}, 3.2f, Estilo::ORO);
         }},
        {"chat",
         [](const Trazo& d) {
             d.poli({{-16, -12}, {16, -12}, {16, 8}, {-2, 8}, {-10, 16}, {-8, 8}, {-16, 8}}, 1.0f,
                    true);
             for (float x : {-7.0f, 0.0f, 7.0f}) d.disco({x, -2}, 2.2f);
         }},
        {"achievements",
         [](const Trazo& d) {
             d.relleno({{-11, -15}, {11, -15}, {9, -2}, {4, 4}, {-4, 4}, {-9, -2}},
                       Estilo::ORO.with_alpha(0.85f));
             d.poli({{-11, -15}, {11, -15}, {9, -2}, {4, 4}, {-4, 4}, {-9, -2}}, 1.0f, true);
             d.arco({-11, -9}, 5, 90, 270, 10, 0.8f);
             d.arco({11, -9}, 5, -90, 90, 10, 0.8f);
             d.linea({0, 4}, {0, 11}, 1.0f);
             d.linea({-8, 13}, {8, 13}, 1.4f);
         }},
        {"friends",
         [](const Trazo& d) {
             // The figure behind goes first, so the one in front is painted over it.
             const Color atras = d.color.with_alpha(0.6f);
             d.disco({7, -9}, 5, atras);
             d.arco({7, 9}, 9, 180, 360, 16, 1.0f, atras);
             d.disco({-5, -6}, 6);
             d.arco({-5, 14}, 11, 180, 360, 18, 1.2f);
         }},
        {"menu",
         [](const Trazo& d) {
             d.arco({0, 0}, 9, 0, 360, 24, 1.0f);
             for (int i = 0; i < 8; ++i) {
                 // Spokes 45 degrees apart, from radius 11 to 17, leaving a gap to the ring at 9.
                 // For i = 1 that is about (7.8, 7.8) to (12, 12).
                 const float a = float(i) * 45.0f * GRADO;
                 d.linea({11 * std::cos(a), 11 * std::sin(a)}, {17 * std::cos(a), 17 * std::sin(a)},
                         1.5f);
             }
             d.disco({0, 0}, 3.5f);
         }},
        {"potion",
         [](const Trazo& d) {
             d.relleno({{-11, 5}, {11, 5}, {8, 14}, {-8, 14}}, Color(0.85f, 0.15f, 0.2f));
             d.poli({{-4, -16}, {4, -16}, {4, -7}, {13, 6}, {9, 16}, {-9, 16}, {-13, 6}, {-4, -7}},
                    1.0f, true);
         }},
        {"trash",
         [](const Trazo& d) {
             d.linea({-14, -10}, {14, -10}, 1.0f);
             d.poli({{-5, -10}, {-4, -15}, {4, -15}, {5, -10}}, 1.0f, false);
             d.poli({{-11, -6}, {-9, 16}, {9, 16}, {11, -6}}, 1.0f, false);
             for (float x : {-4.0f, 0.0f, 4.0f}) d.linea({x, -2}, {x, 11}, 0.7f);
         }},
        {"plus",
         [](const Trazo& d) {
             d.linea({-13, 0}, {13, 0}, 1.4f);
             d.linea({0, -13}, {0, 13}, 1.4f);
         }},
        {"world",
         [](const Trazo& d) {
             d.arco({0, 0}, 16, 0, 360, 32, 1.0f);
             d.linea({-16, 0}, {16, 0}, 0.8f);
             d.linea({0, -16}, {0, 16}, 0.8f);
             // poli takes only a braced list, so these points, computed in a loop, are turned into
             // pixels here and drawn directly, with the width multiplied by g by hand.
             std::vector<Vector2> meridiano, espejo;
             for (int i = 0; i <= 16; ++i) {
                 // Seventeen points from -90 to 90 degrees: i = 0 gives (0, -16), i = 8 gives (7,
                 // 0) and i = 16 gives (0, 16). Negating both coordinates yields the left half,
                 // traced from the bottom up.
                 const float a = (-90.0f + 180.0f * float(i) / 16.0f) * GRADO;
                 const Vector2 q(7 * std::cos(a), 16 * std::sin(a));
                 meridiano.push_back(d.p(q.x, q.y));
                 espejo.push_back(d.p(-q.x, -q.y));
             }
             d.c->draw_polyline(meridiano, d.color, 0.8f * d.g, true, false);
             d.c->draw_polyline(espejo, d.color, 0.8f * d.g, true, false);
             // At y = -8 and y = 8 the circle reaches about 13.9 units to either side, so 13 stops
             // just inside it.
             d.linea({-13, -8}, {13, -8}, 0.6f);
             d.linea({-13, 8}, {13, 8}, 0.6f);
         }},
        {"close",
         [](const Trazo& d) {
             d.linea({-11, -11}, {11, 11}, 1.5f);
             d.linea({11, -11}, {-11, 11}, 1.5f);
         }},
        {"pvp",
         [](const Trazo& d) {
             d.linea({-14, -14}, {12, 12}, 1.2f);
             d.linea({14, -14}, {-12, 12}, 1.2f);
         }},
    };
    return t;
}

}  // namespace

void Estilo::icono(engine::Control* lienzo, const std::string& id, engine::Vector2 centro,
                   float tam, const Color& color) {
    // Written as a negation so that a NaN size is turned away too, along with zero and negative
    // ones.
    if (!lienzo || !(tam > 0.0f)) return;
    for (const auto& [nombre, dibujo] : tabla()) {
        // Names must match exactly; an id that is not in the table draws nothing.
        if (nombre != id) continue;
        const float k = tam / 40.0f;
        // The floor keeps the strokes of small icons from thinning out: tam = 40 gives k = 1 and g
        // = 2.6, while tam = 20 would give 1.3 and is raised to 1.5.
        dibujo(Trazo{lienzo, centro, k, std::max(1.5f, 2.6f * k), color});
        return;
    }
}

const std::vector<std::string>& Estilo::iconos() {
    // Copied from tabla once, so an icon added there appears here too, in the same place.
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> v;
        for (const auto& entrada : tabla()) v.push_back(entrada.first);
        return v;
    }();
    return ids;
}

}  // namespace tolvane
