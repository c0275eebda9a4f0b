// JugadorLocal: the drawn frame (correction glide, jump arc, heading ease, walk state) and the
// name plate.
#include <algorithm>
#include <cmath>

#include "core/i18n.h"
#include "engine/3d/label_3d.h"
#include "engine/core/clock.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "world/actors/cuerpo.h"
#include "world/actors/jugador_local.h"
#include "world/scenery/terreno.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Dictionary;
using engine::Variant;

namespace {
constexpr double PI = 3.14159265358979323846;
}

void JugadorLocal::_process(double delta) {
    if (!_preparado) return;
    const double dt = std::isfinite(delta) && delta > 0.0 ? delta : 0.0;
    _desliz *= float(1.0 - std::min(dt * 12.0, 1.0));

    engine::Vector3 p(float(sx) + _desliz.x, 0.0f, float(sz) + _desliz.z);
    p.y = float(suelo->altura(p.x, p.z));
    if (_arco.activo) {
        const double u = std::clamp(
            (engine::Clock::seconds() - _arco.inicio) / std::max(0.001, _arco.dura), 0.0, 1.0);
        if (u >= 1.0) {
            _arco = Arco{};
        } else {
            const engine::Vector3 d = _arco.desde;
            const float fu = float(u);
            engine::Vector3 q = d + (p - d) * fu;
            q.y = float(d.y + (p.y - d.y) * u + _arco.alto * 4.0 * u * (1.0 - u));
            p = q;
        }
    }
    set_position(p);

    double giro = std::remainder(yaw - _rumbo_dibujado, 2.0 * PI);
    _rumbo_dibujado += giro * std::min(dt * 18.0, 1.0);
    _rumbo_dibujado = std::remainder(_rumbo_dibujado, 2.0 * PI);
    // A dead body tips itself over about its own heading; turning it here would stand it up.
    if (cuerpo && vivo)
        cuerpo->set_rotation_euler(engine::Vector3(0.0f, float(_rumbo_dibujado), 0.0f));

    const double rapidez =
        std::hypot(sx - _suelo_previo.x, sz - _suelo_previo.y) / std::max(dt, 0.001);
    _suelo_previo = {sx, sz};
    if (vivo && !esta_volando() && cuerpo)
        cuerpo->estado(rapidez > 0.3 ? "andar" : "reposo", rapidez);
}

void JugadorLocal::_crear_etiqueta(const Dictionary& personaje) {
    const Variant admin = personaje.get("admin", false);
    _admin = admin.is_bool() && admin.to_bool() ? "[Admin] " : "";
    _nombre = rec::text(personaje, "name");
    _nivel = rec::integer(personaje, "level", 1);
    auto l = std::make_unique<engine::Label3D>("Etiqueta");
    l->pixel_size = 0.0011f;
    l->font_size = 24;
    l->outline_size = 8;
    l->modulate = engine::Color(1.0f, 0.92f, 0.55f, 1.0f);
    l->billboard = true;
    l->no_depth_test = true;
    l->fixed_size = true;
    l->set_position(engine::Vector3(0.0f, 2.2f, 0.0f));
    _etiqueta =
        engine::Weak<engine::Label3D>(static_cast<engine::Label3D*>(add_child(std::move(l))));
    _titulo = rec::text(personaje, "title");
    _rehacer_etiqueta();
}

void JugadorLocal::poner_gremio(std::string_view etiqueta, int64_t nivel) {
    _gremio = std::string(etiqueta);
    _nivel = nivel;
    _rehacer_etiqueta();
}

void JugadorLocal::poner_titulo(std::string_view clave) {
    _titulo = std::string(clave);
    _rehacer_etiqueta();
}

void JugadorLocal::poner_nivel(int64_t nivel) {
    _nivel = nivel;
    _rehacer_etiqueta();
}

// The whole label from its parts, so a change of one never drops another. The name and the guild
// tag are the players' own words: only the title key is translated.
void JugadorLocal::_rehacer_etiqueta() {
    engine::Label3D* l = _etiqueta.get();
    if (!l) return;
    const std::string gremio = _gremio.empty() ? std::string() : "[" + _gremio + "] ";
    const std::string base = engine::vformat("%s%s%s  [%d]", _admin, gremio, _nombre, _nivel);
    l->text = _titulo.empty() ? base : engine::vformat("«%s»\n", t(_titulo)) + base;
}

}  // namespace tolvane
