// World: the frame's work that is built so far (the render clock, the camera and the veil).
#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "world/scene/world.h"
#include "world/scenery/velo.h"

namespace tolvane {

namespace {
constexpr double RAPIDEZ_CAMARA = 10.0;  // share of the remaining way per second
constexpr double ALTO_MIRA = 1.0;        // the camera looks this far above the player's feet
constexpr double TEMBLOR_LEJOS = 22.0;   // a nearby shake further than this is not felt
}  // namespace

void World::_process(double delta) {
    if (!_construida) return;
    entidades.dibujar(double(engine::Clock::ticks_msec()), delta);
    _colocar_camara(delta);
    // The props between the camera and the player open up around the player.
    if (camara && yo) Velo::actualizar(camara, yo->get_global_position());
    _perf_apariciones = 0;
    _perf_aparicion_us = 0;
    _perf_etiquetas.clear();
}

void World::_colocar_camara(double dt) {
    if (!camara || !yo) return;
    if (!std::isfinite(dt)) dt = 0.0;
    const engine::Vector3 mira =
        yo->get_global_position() + engine::Vector3(0.0f, float(ALTO_MIRA), 0.0f);
    // (0, 0, 1) turned about x by the pitch: up and back from the target.
    const double p = _cam_pitch * M_PI / 180.0;
    const engine::Vector3 desvio{0.0f, float(-std::sin(p) * _cam_dist),
                                 float(std::cos(p) * _cam_dist)};
    const engine::Vector3 meta = mira + desvio;
    const float f = float(std::clamp(dt * RAPIDEZ_CAMARA, 0.0, 1.0));
    engine::Vector3 pos = camara->get_position();
    pos += (meta - pos) * f;
    if (_temblor > 0.0) {
        const float s = float(_temblor * TEMBLOR_AMPLITUD);
        pos += engine::Vector3(float(_azar.randf_range(-1.0, 1.0)) * s,
                               float(_azar.randf_range(-1.0, 1.0)) * s,
                               float(_azar.randf_range(-1.0, 1.0)) * s);
        _temblor = std::max(0.0, _temblor - dt * TEMBLOR_CAIDA);
    }
    camara->set_position(pos);
}

void World::_temblar(double fuerza) {
    if (std::isfinite(fuerza)) _temblor = std::max(_temblor, fuerza);
}

void World::_temblor_cerca(engine::Vector3 donde, double fuerza) {
    if (!yo) return;
    const engine::Vector3 d = donde - yo->get_global_position();
    const double dist = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    if (!std::isfinite(dist) || dist >= TEMBLOR_LEJOS) return;
    _temblar(fuerza * std::clamp(1.2 - dist / TEMBLOR_LEJOS, 0.15, 1.0));
}

}  // namespace tolvane
