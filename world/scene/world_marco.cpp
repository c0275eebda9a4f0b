// World: the frame's work in its fixed order, the camera over the player and the performance
// meter.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/game_client.h"
#include "core/i18n.h"
#include "engine/3d/animation_player.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/text_format.h"
#include "engine/input/input.h"
#include "engine/platform/display.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/scene/hud.h"
#include "world/scene/world.h"
#include "world/scenery/clima.h"
#include "world/scenery/velo.h"

namespace tolvane {

namespace {
constexpr double RAPIDEZ_CAMARA = 10.0;  // share of the remaining way per second
constexpr double ALTO_MIRA = 1.0;        // the camera looks this far above the player's feet
constexpr double TEMBLOR_LEJOS = 22.0;   // a nearby shake further than this is not felt
constexpr size_t REGISTRO_MAX = 4096;    // entries of the connection's log kept at most

// Distance over the ground, so a difference in height does not make an NPC far.
double horizontal(engine::Vector3 a, engine::Vector3 b) {
    const double dx = double(a.x) - b.x, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

std::string ms_o_nd(const std::optional<double>& ms) {
    return ms ? engine::vformat("%.1fms", *ms) : std::string("n/d");
}
}  // namespace

void World::_process(double delta) {
    if (!_construida) return;
    // A bad frame time counts as zero, so it cannot spoil the camera, the shake or the meter's
    // sums.
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    if (!_perf) {
        // Spawns are counted either way; only the meter reads them.
        _perf_apariciones = 0;
        _perf_aparicion_us = 0;
        _trabajo_cuadro(delta);
        return;
    }
    // Measuring comes before the work because delta is the time since the previous frame. The
    // counters and _perf_trabajo_us still hold that frame's figures, so a spike is reported with
    // the work that belongs to it.
    _medir_cuadro(delta);
    const uint64_t inicio = engine::Clock::ticks_usec();
    _trabajo_cuadro(delta);
    _perf_trabajo_us = int64_t(engine::Clock::ticks_usec() - inicio);
}

// The order matters: the stick is read first, the camera is placed after the entities are drawn,
// and the picks come after the camera so that they use this frame's view.
void World::_trabajo_cuadro(double dt) {
    if (yo) yo->mando_tactil = _hud ? _hud->tactil_mv() : engine::Vector2{0.0f, 0.0f};
    _cerrar_ventanas_lejos();
    if (yo) {
        const engine::Vector3 p = yo->get_global_position();
        // The zone's falling things take precedence, and the single leaves node is moved when
        // there are none. Either way they follow the player, so they need not cover the whole
        // zone.
        if (!_caidas.empty()) {
            Clima::seguir(_caidas, p);
        } else if (engine::Node3D* hojas = _hojas_caen.get()) {
            hojas->set_global_position(p + engine::Vector3(0.0f, float(ALTO_HOJAS), 0.0f));
        }
        // Holding the touch attack button picks the next foe once the player has no target,
        // without a new press.
        if (_atacando_tactil && yo->vivo && !yo->objetivo()) {
            if (Entidad* e = _enemigo_cercano(RADIO_ATAQUE_TACTIL)) yo->atacar_a(e);
        }
    }
    entidades.dibujar(double(engine::Clock::ticks_msec()), dt);
    _colocar_camara(dt);
    _vigilar_refugio();
    // The props between the camera and the player open up around the player.
    if (camara && yo) Velo::actualizar(camara, yo->get_global_position());
    if (_hud) {
        Entidad* bajo = _entidad_bajo(engine::Input::get_mouse_position());
        // An id of 0 tells the interface that nothing is under the pointer.
        _hud->hover(bajo ? bajo->eid : 0);
    }
    const std::optional<Punto> suelo_raton = _suelo_bajo(engine::Input::get_mouse_position());
    // Kept when the pointer is off the ground, so abilities cast from the keyboard still have a
    // point to aim at.
    if (suelo_raton) _ultimo_cursor = *suelo_raton;
    _seguir_cursor(suelo_raton, engine::Input::is_action_pressed("mover_aqui"));
}

// Keeps the player walking after the pointer once _clic_izquierdo has started a held walk.
void World::_seguir_cursor(std::optional<Punto> punto, bool pulsado) {
    if (!_siguiendo) return;
    if (!pulsado) {
        _siguiendo = false;
        // Forgetting the last order lets the next held walk send its first one, even if it starts
        // at nearly the same place.
        _seguir_pedido.reset();
        return;
    }
    // Off the ground no order is sent, but the following goes on and resumes when the pointer is
    // back over it.
    if (!punto || !yo) return;
    // Each order may plan a route: a pointer that barely moved asks for the same walk again.
    if (_seguir_pedido && glm::distance(*_seguir_pedido, *punto) < PASO_SEGUIR) return;
    _seguir_pedido = *punto;
    yo->ir_a(*punto);
}

void World::_colocar_camara(double dt) {
    if (!camara || !yo) return;
    if (!std::isfinite(dt)) dt = 0.0;
    const engine::Vector3 mira =
        yo->get_global_position() + engine::Vector3(0.0f, float(ALTO_MIRA), 0.0f);
    // (0, 0, 1) turned about x by the pitch: up and back from the target.
    const double p = _cam_pitch * M_PI / 180.0;
    // With a pitch of -60 degrees and a distance of 10, the camera sits about 8.66 above the
    // target and 5 behind it along z.
    const engine::Vector3 desvio{0.0f, float(-std::sin(p) * _cam_dist),
                                 float(std::cos(p) * _cam_dist)};
    const engine::Vector3 meta = mira + desvio;
    // A frame of 0.016 s covers 0.16 of the remaining way, and one of 0.1 s or more covers it
    // whole. Without the cap a long frame would overshoot the target.
    const float f = float(std::clamp(dt * RAPIDEZ_CAMARA, 0.0, 1.0));
    engine::Vector3 pos = camara->get_position();
    pos += (meta - pos) * f;
    // The shake goes into the camera's own position, so the easing of the following frames starts
    // from the shaken place and draws it back.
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
    // Shakes do not add up: the stronger one stays, so a weak shake cannot cut short a strong one.
    if (std::isfinite(fuerza)) _temblor = std::max(_temblor, fuerza);
}

void World::_temblor_cerca(engine::Vector3 donde, double fuerza) {
    if (!yo) return;
    const engine::Vector3 d = donde - yo->get_global_position();
    const double dist = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    if (!std::isfinite(dist) || dist >= TEMBLOR_LEJOS) return;
    // Full strength up to 4.4 away, where 1.2 - 4.4 / 22 is 1. At 11 it is 0.7.
    _temblar(fuerza * std::clamp(1.2 - dist / TEMBLOR_LEJOS, 0.15, 1.0));
}

int64_t World::yo_hp_max() const {
    // At least 1, so a health share can be divided by it even before the interface knows the
    // maximum.
    return _hud ? std::max<int64_t>(1, _hud->hp_max) : 1;
}

void World::_cerrar_ventanas_lejos() {
    if (!_hud || !yo) return;
    const engine::Vector3 aqui = yo->get_global_position();
    // Only the NPCs of open windows are looked up; an NPC out of view is far. A window that
    // names no NPC (0) was not opened by one and stays.
    auto lejos = [&](int64_t npc) {
        if (npc == 0) return false;
        const Entidad* e = entidades.buscar(npc);
        return !e || horizontal(e->get_global_position(), aqui) > DISTANCIA_CIERRE_NPC;
    };
    using V = Hud::Ventana;
    if (_hud->ventana_visible(V::DIALOGO) && lejos(_hud->dialogo_npc()))
        _hud->ventana_ocultar(V::DIALOGO);
    if (_hud->ventana_visible(V::BANCO)) {
        // The bank's NPC comes from loose data: a missing or non-numeric value becomes 0, which
        // leaves the window open.
        const engine::Variant npc = _hud->banco_datos().get("npc", engine::Variant(int64_t(0)));
        if (lejos(npc.is_number() ? npc.to_int() : 0)) _hud->ventana_ocultar(V::BANCO);
    }
    if (_hud->ventana_visible(V::HERRERO) && lejos(_hud->herrero_npc()))
        _hud->ventana_ocultar(V::HERRERO);
    if (_hud->ventana_visible(V::TABLON) && lejos(_hud->tablon_npc()))
        _hud->ventana_ocultar(V::TABLON);
}

void World::_vigilar_refugio() {
    // _refugio holds the centre's x and z and then the radius. With fewer than three values there
    // is no refuge to watch.
    if (_refugio.size() < 3 || !yo || !_hud) return;
    for (int i = 0; i < 3; ++i)
        if (!_refugio[i].is_number() || !std::isfinite(_refugio[i].to_float())) return;
    const engine::Vector3 p = yo->get_global_position();
    const double dx = double(p.x) - _refugio[0].to_float();
    const double dz = double(p.z) - _refugio[1].to_float();
    const bool dentro = std::sqrt(dx * dx + dz * dz) <= _refugio[2].to_float();
    // The notice is given on crossing the border and not in each frame. Standing exactly on the
    // border counts as inside.
    if (dentro == _en_refugio) return;
    _en_refugio = dentro;
    if (dentro)
        _hud->aviso(TXT_ENTRA_REFUGIO, COLOR_ENTRA_REFUGIO);
    else
        _hud->aviso(TXT_SALE_REFUGIO, COLOR_SALE_REFUGIO);
}

void World::_medir_cuadro(double dt) {
    const double ms = dt * 1000.0;
    ++_perf_cuadros_segundo;
    ++_perf_cuadros;
    _perf_peor_ms = std::max(_perf_peor_ms, ms);
    GameClient* client = GameClient::get();
    // The first PERF_CUADROS_PREVIOS frames report no spike, though they count towards the worst
    // time. The line must be written before the resets below, since it reads those counters and
    // labels.
    if (ms > PERF_PICO_MS && _perf_cuadros > PERF_CUADROS_PREVIOS) {
        engine::log(_linea_pico(ms, _cifras()));
    }
    // The meter reads the connection's log from where it stopped; the log is emptied only when
    // it grows long, so others reading it still find the recent events.
    if (client) {
        // Emptying comes before the mark is taken, so that the mark matches the emptied log.
        if (client->registro().size() >= REGISTRO_MAX) client->limpiar_registro();
        _perf_registro_leido = client->registro().size();
    }
    _perf_apariciones_segundo += _perf_apariciones;
    _perf_apariciones = 0;
    _perf_aparicion_us = 0;
    _perf_etiquetas.clear();
    _perf_acumulado += dt;
    // The second closes with the first frame that reaches it, and the excess is dropped instead of
    // being carried into the next one.
    if (_perf_acumulado >= 1.0) {
        engine::log(_linea_segundo(_cifras()));
        _perf_acumulado = 0.0;
        _perf_cuadros_segundo = 0;
        _perf_peor_ms = 0.0;
        _perf_apariciones_segundo = 0;
    }
}

void World::_medir_vista() {
    if (engine::Display* d = engine::Display::get())
        if (engine::Renderer* r = d->renderer()) r->set_timing(true);
}

World::CifrasVista World::_cifras() const {
    // When this hook is set, its figures replace the whole reading.
    if (cifras_vista) return cifras_vista();
    CifrasVista v;
    v.objetos = int64_t(engine::ObjectDB::count());
    if (engine::SceneTree* arbol = get_tree()) {
        v.nodos = arbol->get_node_count();
        // Once a second: a walk over the tree is cheap enough for the meter.
        std::vector<const engine::Node*> pila{arbol->root()};
        // The tree is walked with a stack of its own instead of recursion, so its depth does not
        // use up the call stack. Null entries, a missing root included, are skipped.
        while (!pila.empty()) {
            const engine::Node* n = pila.back();
            pila.pop_back();
            if (!n) continue;
            if (const auto* a = n->as<engine::AnimationPlayer>(); a && a->is_playing())
                ++v.animaciones;
            for (int i = 0; i < n->get_child_count(); ++i) pila.push_back(n->get_child(i));
        }
    }
    if (engine::Display* d = engine::Display::get()) {
        v.foco = d->has_focus();
        if (engine::Renderer* r = d->renderer()) {
            v.cpu_ms = r->cpu_ms();
            v.gpu_ms = r->gpu_ms();
            v.llamadas = r->draw_calls();
            v.primitivas = r->primitives();
        }
    }
    return v;
}

std::string World::_linea_pico(double ms, const CifrasVista& v) const {
    std::string s = engine::vformat("[perf] PICO %.1fms", ms);
    if (!v.foco) s += " (" + t(TXT_SIN_FOCO) + ")";
    s += engine::vformat(" cpu=%s gpu=%s trabajo=%.2fms apariciones=%d(%.2fms)", ms_o_nd(v.cpu_ms),
                         ms_o_nd(v.gpu_ms), double(_perf_trabajo_us) / 1000.0, _perf_apariciones,
                         double(_perf_aparicion_us) / 1000.0);
    for (const std::string& e : _perf_etiquetas) s += " " + e;
    s += engine::vformat(" entidades=%d", int64_t(entidades.size()));
    // Counts per event name, in name order; snapshots come every frame and say nothing.
    std::map<std::string, int64_t> cuenta;
    if (GameClient* client = GameClient::get()) {
        const std::vector<std::string>& registro = client->registro();
        // A mark past the end means the log was emptied since the last reading, so it is read from
        // the start: with a mark of 300 and 12 entries, those 12 are counted.
        const size_t desde = _perf_registro_leido <= registro.size() ? _perf_registro_leido : 0;
        for (size_t i = desde; i < registro.size(); ++i)
            if (registro[i] != "snapshot") ++cuenta[registro[i]];
    }
    if (!cuenta.empty()) {
        s += " eventos:";
        for (const auto& [ev, n] : cuenta) s += engine::vformat(" %s×%d", ev, n);
    }
    return s;
}

std::string World::_linea_segundo(const CifrasVista& v) const {
    // Primitives are shown in thousands, so 152300 reads as 152.3k. The frame count stands for fps
    // because this line is written about once a second.
    return engine::vformat(
        "[perf] %d fps peor=%.1fms apariciones=%d entidades=%d nodos=%d objetos=%d "
        "animaciones=%d llamadas=%d %.1fk prim",
        _perf_cuadros_segundo, _perf_peor_ms, _perf_apariciones_segundo, int64_t(entidades.size()),
        v.nodos, v.objetos, v.animaciones, v.llamadas, double(v.primitivas) / 1000.0);
}

}  // namespace tolvane
