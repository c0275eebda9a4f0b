// Entidad: the sample buffer, the interpolated frame and leaps.
#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "world/actors/cuerpo.h"
#include "world/actors/entidad.h"
#include "world/scenery/terreno.h"

namespace tolvane {

namespace {
constexpr double PI = 3.14159265358979323846;
}

double Entidad::_altura(double x, double z) const {
    return _suelo ? _suelo->altura(x, z) : 0.0;
}

void Entidad::muestra(double t, double x, double z, double yaw, int64_t flags, int64_t hp_pct) {
    if (!std::isfinite(t) || !std::isfinite(x) || !std::isfinite(z) || !std::isfinite(yaw)) {
        _avisar(F_MUESTRA, "[Entidad] Muestra con números no finitos; se ignora.");
        return;
    }
    // Late or repeated samples: the buffer stays in server order.
    if (!_muestras.empty() && t <= _muestras.back().t) return;
    _muestras.push_back({t, x, z, yaw, flags});
    if (_muestras.size() > MAX_MUESTRAS) _muestras.pop_front();

    if (hp_pct < 0 || hp_pct > 100) {
        _avisar(F_PORCENTAJE, "[Entidad] Porcentaje de vida fuera de rango; se ajusta.");
        hp_pct = std::clamp<int64_t>(hp_pct, 0, 100);
    }
    // The snapshot's percentage is coarse: only a gap wider than its rounding corrects the
    // hit points that damage and heal events keep exact.
    const int64_t v = std::llround(double(hp_max) * double(hp_pct) / 100.0);
    if (std::llabs(v - hp) > hp_max / 50 + 1) hp = v;
}

void Entidad::dibujar(double t_render, double dt) {
    if (!std::isfinite(t_render)) {
        _avisar(F_DIBUJO, "[Entidad] Tiempo de dibujo no finito; no se mueve.");
        return;
    }
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    if (_muestras.empty()) return;

    const double ahora = engine::Clock::seconds();
    if (_salto.activo) {
        if (ahora > _salto.abandono)
            _salto.activo = false;
        else if (ahora >= _salto.inicio && _seguir_salto(ahora))
            return;
    }

    Muestra a = _muestras.front(), b = a;
    double f = 0.0;
    if (t_render > a.t) {
        size_t i = 0;
        while (i + 1 < _muestras.size() && t_render > _muestras[i + 1].t) ++i;
        if (i + 1 < _muestras.size()) {
            a = _muestras[i];
            b = _muestras[i + 1];
            f = (t_render - a.t) / std::max(b.t - a.t, 0.001);
            // One sample before the pair is kept, so the search stays a step or two long.
            if (i > 1) _muestras.erase(_muestras.begin(), _muestras.begin() + ptrdiff_t(i - 1));
        } else {
            // Past the newest: hold there, never extrapolate.
            a = b = _muestras.back();
        }
    }
    const double x = a.x + (b.x - a.x) * f;
    const double z = a.z + (b.z - a.z) * f;
    const double yaw = a.yaw + std::remainder(b.yaw - a.yaw, 2.0 * PI) * f;

    set_position(engine::Vector3(float(x), float(_altura(x, z)), float(z)));
    // A dead body tips itself over about its own heading; turning it here would stand it up.
    if (cuerpo && vivo) cuerpo->set_rotation_euler(engine::Vector3(0.0f, float(yaw), 0.0f));
    // A leap that has not started yet leaves from wherever the samples have taken the entity.
    if (_salto.activo) _salto.desde = get_position();

    if (kind == "loot" || kind == "npc" || !vivo || !cuerpo) return;
    const double rapidez =
        std::hypot(x - _suelo_previo.x, z - _suelo_previo.y) / std::max(dt, 0.001);
    _suelo_previo = {x, z};
    const bool anda = (b.flags & F_MOVIENDO) != 0 && rapidez > VEL_ANDAR;
    cuerpo->estado(anda ? "andar" : "reposo", rapidez);
}

void Entidad::saltar(engine::Vector3 hasta, double en, double dura, double alto_salto) {
    if (!std::isfinite(hasta.x) || !std::isfinite(hasta.y) || !std::isfinite(hasta.z) ||
        !std::isfinite(en) || !std::isfinite(dura) || !std::isfinite(alto_salto) || en < 0.0 ||
        dura < 0.0) {
        _avisar(F_SALTO, "[Entidad] Salto con valores no válidos; se ignora.");
        return;
    }
    const double ahora = engine::Clock::seconds();
    _salto.activo = true;
    _salto.desde = get_position();
    _salto.hasta = hasta;
    _salto.inicio = ahora + en;
    _salto.fin = _salto.inicio + dura;
    _salto.abandono = _salto.fin + ESPERA_SALTO;
    _salto.pico = alto_salto;
}

bool Entidad::_seguir_salto(double ahora) {
    const Salto& s = _salto;
    const double u = std::clamp((ahora - s.inicio) / std::max(0.01, s.fin - s.inicio), 0.0, 1.0);
    const float fu = float(u);
    engine::Vector3 p = s.desde + (s.hasta - s.desde) * fu;
    p.y = float(s.desde.y + (s.hasta.y - s.desde.y) * u + s.pico * 4.0 * u * (1.0 - u));
    set_position(p);
    // Landed: the samples take over once the server's own position has caught up with the end
    // point, so the entity does not slide back to where it took off.
    if (u >= 1.0 && !_muestras.empty() &&
        std::hypot(_muestras.back().x - s.hasta.x, _muestras.back().z - s.hasta.z) <= CERCA_SALTO)
        _salto.activo = false;
    return true;
}

}  // namespace tolvane
