// World: the player's keyboard, mouse and touch input turned into intents of the local player and
// into window and camera commands, and the picking queries under a window point.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/glm.hpp>

#include "core/game_client.h"
#include "core/protocol.h"
#include "core/sonido.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/input/input.h"
#include "engine/platform/display.h"
#include "world/scene/hud.h"
#include "world/scene/world.h"
#include "world/scenery/terreno.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Dictionary;
using engine::InputEvent;
using engine::Key;
using engine::Vector2;
using engine::Vector3;
using Ventana = Hud::Ventana;

namespace {
// A window size to aim with when no display is set.
constexpr Vector2 VENTANA_POR_DEFECTO{1280.0f, 720.0f};
constexpr double ALTO_JUGADOR = 1.0;  // a player is aimed at this far above its feet
// Reach of a leap whose ability record names no "alcance".
constexpr double ALCANCE_SALTO = 8.0;
// Reach of a cast whose record gives neither "alcance" nor "radio", and also the furthest a cast
// is thrown ahead when no foe is near.
constexpr double ALCANCE_CASTEO = 6.0;
constexpr double MARGEN_AUTO = 1.0;  // auto-aim takes a foe this much beyond the reach
constexpr double CLIC_DB = -4.0;

// Escape hides these when any of them is shown.
constexpr std::array VENTANAS_ESCAPE = {Ventana::INVENTARIO, Ventana::LIBRO,  Ventana::DIALOGO,
                                        Ventana::COMERCIO,   Ventana::GREMIO, Ventana::TABLON};

// A key that toggles one window. M and the digits 1 to 5 are not windows of this table and are
// handled apart in _tecla_ventana.
struct TeclaVentana {
    Key tecla;
    Ventana ventana;
};
constexpr std::array TECLAS_VENTANA = {
    TeclaVentana{Key::I, Ventana::INVENTARIO}, TeclaVentana{Key::K, Ventana::LIBRO},
    TeclaVentana{Key::G, Ventana::GREMIO},     TeclaVentana{Key::O, Ventana::AMIGOS},
    TeclaVentana{Key::L, Ventana::LOGROS},     TeclaVentana{Key::N, Ventana::MAPA},
};

// Touch button ids that toggle a window.
struct BotonVentana {
    const char* id;
    Ventana ventana;
};
constexpr std::array BOTONES_VENTANA = {
    BotonVentana{"inv", Ventana::INVENTARIO},      BotonVentana{"skills", Ventana::LIBRO},
    BotonVentana{"guild", Ventana::GREMIO},        BotonVentana{"friends", Ventana::AMIGOS},
    BotonVentana{"achievements", Ventana::LOGROS}, BotonVentana{"world", Ventana::MAPA},
};
// Touch buttons that click as they act.
constexpr std::array BOTONES_CON_CLIC = {"map",     "world",        "inv",  "skills", "guild",
                                         "friends", "achievements", "chat", "menu"};

// The physical key wins, so a shortcut keeps its place on the keyboard whatever the layout. The
// label serves when the event carries no physical key.
Key tecla_de(const engine::InputEventKey& k) {
    return k.physical_key != Key::NONE ? k.physical_key : k.key_label;
}

// Keeps NaN and infinity out of the picking, where comparisons with NaN are false and would give
// no sign that the point was bad.
bool finito(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Without a client the event is dropped, so callers need no check of their own.
void enviar(const char* evento, const Dictionary& datos = {}) {
    if (GameClient* client = GameClient::get()) client->send(evento, datos);
}

// A ground point is two-dimensional: its x is the world's x and its y is the world's z. Mixing up
// the world's y and the point's y would put heights into walking orders. The node must not be
// null.
World::Punto en_suelo(const engine::Node3D* n) {
    const Vector3 p = n->get_global_position();
    return {double(p.x), double(p.z)};
}
}  // namespace

// ---- Window geometry ----

Vector2 World::_ventana() const {
    if (engine::Display* d = engine::Display::get()) {
        const engine::Vector2i s = d->size();
        // A side of zero would break the aspect ratio, which divides the width by the height.
        if (s.x > 0 && s.y > 0) return {float(s.x), float(s.y)};
    }
    return VENTANA_POR_DEFECTO;
}

// The result is positive and finite whatever the display reports, so it can be used as a divisor.
double World::_escala_interfaz() const {
    engine::Display* d = engine::Display::get();
    const double s = d ? double(d->content_scale()) : 1.0;
    return std::isfinite(s) && s > 0.0 ? s : 1.0;
}

// Projects a world point to window coordinates. Projected y grows upwards and window y downwards,
// hence the minus sign: in a 1280 by 720 window the projected centre (0, 0) lands on (640, 360)
// and a projected y of 1 on the top edge, 0.
std::optional<Vector2> World::_a_pantalla(Vector3 punto) const {
    if (!camara) return std::nullopt;
    const Vector2 vp = _ventana();
    const glm::vec4 c =
        camara->get_projection(vp.x / vp.y) * camara->get_view() * glm::vec4(punto, 1.0f);
    // A point behind the camera has a w that is not positive and would show up mirrored in the
    // window. Written as a negation, the test also rejects NaN.
    if (!(c.w > 0.0f)) return std::nullopt;
    const Vector3 ndc = Vector3(c) / c.w;
    return Vector2{(ndc.x * 0.5f + 0.5f) * vp.x, (0.5f - ndc.y * 0.5f) * vp.y};
}

// ---- Picking ----

Entidad* World::_bajo(Vector2 pantalla, bool jugadores, double alto) const {
    if (!finito(pantalla)) return nullptr;
    Entidad* mejor = nullptr;
    // The search starts from the pick radius, so something exactly that far away is not picked. On
    // equal distances the first in the list stays.
    double mejor_d = RADIO_PICK;
    for (Entidad* e : _lista_entidades()) {
        if (jugadores) {
            if (e->kind != "player") continue;
        } else {
            // Players who are not foes and dead mobs are passed over, so a click on them reaches
            // what lies near or the ground.
            if (e->kind == "player" && !es_enemigo(e)) continue;
            if (e->kind == "mob" && !e->vivo) continue;
        }
        // A negative height asks for the middle of the entity's own height. Otherwise the given
        // height above the feet is used.
        const double sobre = alto < 0.0 ? e->alto * 0.5 : alto;
        const std::optional<Vector2> p =
            _a_pantalla(e->get_global_position() + Vector3(0.0f, float(sobre), 0.0f));
        if (!p) continue;
        const double d = std::hypot(double(p->x) - pantalla.x, double(p->y) - pantalla.y);
        if (d < mejor_d) {
            mejor_d = d;
            mejor = e;
        }
    }
    return mejor;
}

// General pick for clicks and hover. It leaves friendly players out, so the player menu needs
// _jugador_bajo.
Entidad* World::_entidad_bajo(Vector2 pantalla) const {
    return _bajo(pantalla, false, -1.0);
}

Entidad* World::_jugador_bajo(Vector2 pantalla) const {
    return _bajo(pantalla, true, ALTO_JUGADOR);
}

// Walks along the view ray in steps of PASO_SUELO until a sample is at or under the ground, then
// narrows the crossing by halving. Gives nothing when the ray meets no ground within LARGO_SUELO.
std::optional<World::Punto> World::_suelo_bajo(Vector2 pantalla) const {
    if (!camara || !suelo || !finito(pantalla)) return std::nullopt;
    const Vector3 dir = camara->project_ray_normal(pantalla, _ventana());
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || !std::isfinite(dir.z))
        return std::nullopt;
    const Vector3 o = camara->get_global_position();
    auto en = [&](double t) {
        return glm::dvec3(o.x + dir.x * t, o.y + dir.y * t, o.z + dir.z * t);
    };
    auto bajo_suelo = [&](const glm::dvec3& p) { return p.y <= suelo->altura(p.x, p.z); };
    // No sample above the highest ground can be under it: the march starts at the last sample
    // before the ray comes down to that height, on the same grid, so the point is the same.
    int desde = 1;
    const double techo = _techo_suelo();
    if (double(o.y) > techo) {
        // From above the highest ground, a ray that is level or rises cannot come down to it.
        if (!(dir.y < 0.0f)) return std::nullopt;
        const double t = (double(o.y) - techo) / -double(dir.y);
        // With the camera at height 20, the highest ground at 4 and dir.y at -0.8, t is 16 / 0.8 =
        // 20, so a step of 0.5 would start at sample 40. The cap on t keeps a nearly level ray
        // from overflowing the int, and the minimum of 1 leaves room for the earlier sample that
        // the halving needs.
        desde = std::max(1, int(std::min(t, LARGO_SUELO) / PASO_SUELO));
    }
    for (int k = desde; k * PASO_SUELO < LARGO_SUELO; ++k) {
        const double t = k * PASO_SUELO;
        if (!bajo_suelo(en(t))) continue;
        // The crossing lies between the previous sample and this one, which is the first found at
        // or under the ground.
        double lo = t - PASO_SUELO, hi = t;
        // Each pass halves the interval, so the error left is PASO_SUELO divided by two to the
        // power MITADES_SUELO. The end kept in hi is the one at or under the ground.
        for (int i = 0; i < MITADES_SUELO; ++i) {
            const double mitad = 0.5 * (lo + hi);
            if (bajo_suelo(en(mitad)))
                hi = mitad;
            else
                lo = mitad;
        }
        const glm::dvec3 p = en(hi);
        return Punto{p.x, p.z};
    }
    return std::nullopt;
}

double World::_techo_suelo() const {
    // The highest ground is found once per ground object and then reused, because going over the
    // heights for each pick would be wasteful. The weak reference tells when the ground has been
    // replaced, without keeping the old one alive.
    if (_techo_de.lock() != suelo) {
        _techo_de = suelo;
        _techo = -std::numeric_limits<double>::infinity();
        for (float h : suelo->alturas()) _techo = std::max(_techo, double(h));
        // Flat ground keeps no heights and is 0 everywhere.
        if (suelo->alturas().empty()) _techo = 0.0;
    }
    return _techo;
}

// Nearest foe measured over the ground, ignoring height. One exactly at the radius is left out,
// and on equal distances the first in the list stays.
Entidad* World::_enemigo_cercano(double radio) const {
    if (!yo) return nullptr;
    const Punto aqui = en_suelo(yo);
    Entidad* mejor = nullptr;
    double mejor_d = radio;
    for (Entidad* e : _lista_entidades()) {
        if (!es_enemigo(e)) continue;
        const Punto p = en_suelo(e);
        const double d = std::hypot(p.x - aqui.x, p.y - aqui.y);
        if (d < mejor_d) {
            mejor_d = d;
            mejor = e;
        }
    }
    return mejor;
}

// Gives the keyboard abilities their target: whatever the pointer picks counts if it is hostile,
// otherwise the ability gets just the ground point.
Entidad* World::_hostil_bajo_raton() const {
    Entidad* e = _entidad_bajo(engine::Input::get_mouse_position());
    return es_enemigo(e) ? e : nullptr;
}

// ---- Unhandled input ----

void World::_unhandled_input(const InputEvent& ev) {
    // Input is ignored until the world is built and has both a player and an interface. The
    // handlers called from here lean on this check: _escape and _tecla_ventana use _hud and yo
    // without testing them.
    if (!_construida || !yo || !_hud) return;
    const bool menu = ev.kind() == InputEvent::BACK || ev.is_action_pressed("menu");
    if (menu) {
        _escape();
        ev.handled = true;
        return;
    }
    if (ev.kind() == InputEvent::KEY) {
        const auto& k = static_cast<const engine::InputEventKey&>(ev);
        // Repeats of a held key are skipped, or the window would flicker open and shut. While the
        // chat has the focus, letters and digits belong to the text being typed.
        if (k.pressed && !k.echo && !_hud->chat_con_foco() && _tecla_ventana(tecla_de(k))) {
            ev.handled = true;
            return;
        }
    }
    if (ev.is_action_pressed("chat") && !_hud->chat_con_foco()) {
        _hud->abrir_chat();
        ev.handled = true;
        return;
    }
    if (ev.kind() == InputEvent::KEY) {
        const auto& k = static_cast<const engine::InputEventKey&>(ev);
        if (k.pressed && !k.echo && tecla_de(k) == Key::Q) {
            // The aim is the last ground point the frame's work found under the pointer, which
            // stays valid when the pointer is now over the sky.
            yo->lanzar("q", _ultimo_cursor, _hostil_bajo_raton());
            ev.handled = true;
            return;
        }
    }
    if (ev.kind() != InputEvent::MOUSE_BUTTON) return;
    const auto& m = static_cast<const engine::InputEventMouseButton&>(ev);
    // Releases are not handled here. The end of a held walk is noticed by _seguir_cursor, which is
    // told in each frame whether the action is still pressed.
    if (!m.pressed) return;
    using engine::MouseButton;
    const bool boton = m.button == MouseButton::LEFT || m.button == MouseButton::RIGHT;
    // With the touch controls on, the left and right buttons are swallowed without acting, and
    // taps come in through _on_toque instead. The wheel still zooms.
    if (boton && _hud->tactil_activo()) {
        ev.handled = true;
        return;
    }
    switch (m.button) {
        case MouseButton::WHEEL_UP:
            _cam_dist = std::clamp(_cam_dist - PASO_RUEDA, CAM_DIST_MIN, CAM_DIST_MAX);
            break;
        case MouseButton::WHEEL_DOWN:
            _cam_dist = std::clamp(_cam_dist + PASO_RUEDA, CAM_DIST_MIN, CAM_DIST_MAX);
            break;
        case MouseButton::LEFT:
            _clic_izquierdo(m.position, m.mods.shift);
            break;
        case MouseButton::RIGHT:
            _clic_derecho(m.position);
            break;
        // Other buttons leave before the event is marked as handled, so it stays free for others.
        default:
            return;
    }
    ev.handled = true;
}

// One press does one thing, in this order: cancel a pending exit, close the map, close the group
// of windows, or toggle the menu if none of those applied.
void World::_escape() {
    if (_hud->salida_hasta > 0) {
        enviar(Protocol::CHAR_LEAVE, Dictionary{{"cancel", true}});
        return;
    }
    // The map is not in VENTANAS_ESCAPE, so it closes by itself and the windows beneath it wait
    // for the next press.
    if (_hud->ventana_visible(Ventana::MAPA)) {
        _hud->ventana_alternar(Ventana::MAPA);
        return;
    }
    const bool alguna = std::any_of(VENTANAS_ESCAPE.begin(), VENTANAS_ESCAPE.end(),
                                    [&](Ventana v) { return _hud->ventana_visible(v); });
    if (!alguna) {
        _hud->alternar_menu();
        return;
    }
    // The trade must be cancelled before the loop below hides its window, since afterwards it
    // would no longer read as visible and the message would not be sent.
    if (_hud->ventana_visible(Ventana::COMERCIO)) enviar(Protocol::TRADE_CANCEL);
    for (Ventana v : VENTANAS_ESCAPE) _hud->ventana_ocultar(v);
}

// Returns true when the key was used, which tells the caller to mark the event as handled.
bool World::_tecla_ventana(Key tecla) {
    for (const TeclaVentana& t : TECLAS_VENTANA) {
        if (t.tecla != tecla) continue;
        _hud->ventana_alternar(t.ventana);
        return true;
    }
    if (tecla == Key::M) {
        _hud->minimapa_alternar_grande();
        return true;
    }
    if (tecla >= Key::NUM_1 && tecla <= Key::NUM_5) {
        // Relies on the digit keys having consecutive codes: NUM_3 is 2 past NUM_1, and '1' + 2
        // gives the slot "3".
        const char slot[2] = {char('1' + (int32_t(tecla) - int32_t(Key::NUM_1))), '\0'};
        yo->lanzar(slot, _ultimo_cursor, _hostil_bajo_raton());
        return true;
    }
    return false;
}

// ---- Clicks ----

void World::_clic_izquierdo(Vector2 pantalla, bool shift) {
    // While _ganzua holds something, left clicks do nothing in the world, touch taps included,
    // since they come through here too.
    if (!yo || _ganzua.get()) return;
    // The order of the branches below is the priority of a click: a foe first, then a forced
    // attack, then things to use, and walking last.
    Entidad* e = _entidad_bajo(pantalla);
    const std::optional<Punto> p = _suelo_bajo(pantalla);
    if (es_enemigo(e)) {
        yo->atacar_a(e);
    } else if (shift && p) {
        // With shift held the attack goes to the ground point even if loot or an NPC is under the
        // pointer.
        yo->atacar_aqui(*p);
    } else if (e && e->kind == "loot" && e->objeto.empty()) {
        // Loot that names no object has nothing to pick up by request, so the player just walks to
        // it.
        yo->ir_a(en_suelo(e));
    } else if (e && e->kind == "loot") {
        yo->recoger(e);
    } else if (e && e->kind == "npc") {
        yo->hablar(e);
    } else if (e && e->kind == "node") {
        yo->recolectar(e);
    } else if (e && e->kind == "chest" && !e->abierto) {
        // An open chest fails this test and falls through to plain walking, as does an entity of a
        // kind not listed here.
        yo->abrir_cofre(e);
    } else if (p) {
        yo->ir_a(*p);
        // Holding the button keeps walking after the pointer.
        _siguiendo = true;
    }
}

void World::_clic_derecho(Vector2 pantalla) {
    if (!yo) return;
    // A friendly player under the pointer takes the click for the menu. This needs its own pick,
    // because _entidad_bajo leaves friendly players out.
    if (Entidad* j = _jugador_bajo(pantalla); j && !es_enemigo(j)) {
        // The menu lives in the interface, which counts in its own units.
        _menu_jugador(j, _a_interfaz(pantalla));
        return;
    }
    const std::optional<Punto> p = _suelo_bajo(pantalla);
    // The ability needs a ground point even when a foe is under the pointer, so a click on the sky
    // casts nothing.
    if (!p) return;
    Entidad* e = _entidad_bajo(pantalla);
    yo->lanzar("rmb", *p, es_enemigo(e) ? e : nullptr);
}

// ---- Touch controls ----

void World::_on_boton_menu(std::string id) {
    // A menu button reports no release, so it goes through the touch path as a press.
    _on_tactil_boton(std::move(id), true);
}

void World::_on_tactil_boton(std::string id, bool pulsado) {
    if (!yo || !_hud) return;
    if (id == "lmb") {
        // The release matters for this button alone. While the flag stays set, _trabajo_cuadro
        // looks for a new foe when the player has no target.
        _atacando_tactil = pulsado;
        if (pulsado)
            if (Entidad* e = _enemigo_cercano(RADIO_LEJOS_TACTIL)) yo->atacar_a(e);
        return;
    }
    if (!pulsado) return;
    if (std::find(BOTONES_CON_CLIC.begin(), BOTONES_CON_CLIC.end(), id) != BOTONES_CON_CLIC.end())
        if (Sonido* s = Sonido::get()) s->efecto("clic", std::nullopt, CLIC_DB);
    // The length test keeps longer ids that begin with a digit, such as "12", from passing as a
    // slot.
    if (id == "rmb" || (id.size() == 1 && id[0] >= '1' && id[0] <= '5')) {
        _lanzar_auto(id);
        return;
    }
    if (id == "potion") {
        yo->usar_item(JugadorLocal::POCION);
        return;
    }
    for (const BotonVentana& b : BOTONES_VENTANA) {
        if (id != b.id) continue;
        _hud->ventana_alternar(b.ventana);
        return;
    }
    if (id == "map") {
        _hud->minimapa_alternar_grande();
    } else if (id == "chat") {
        _hud->abrir_chat();
    } else if (id == "menu") {
        _hud->alternar_menu();
    } else {
        // Control characters in the id are escaped so they cannot break up the log line.
        engine::log_warning("[World] Botón táctil desconocido \"" + engine::escape_controls(id) +
                            "\"; se ignora.");
    }
}

void World::_on_toque(Vector2 punto) {
    if (!finito(punto)) {
        engine::log_warning("[World] Toque en un punto que no es un número; se ignora.");
        return;
    }
    // The tap is converted to window coordinates first, because the picks measure in those. A tap
    // has no shift.
    _clic_izquierdo(_a_ventana(punto), false);
}

void World::_on_zoom(double factor) {
    if (!std::isfinite(factor) || factor <= 0.0) {
        engine::log_warning("[World] Pellizco con un factor que no es positivo; se ignora.");
        return;
    }
    // A factor above 1 moves the camera away: a distance of 8 with a factor of 1.25 becomes 10,
    // within the same limits as the wheel.
    _cam_dist = std::clamp(_cam_dist * factor, CAM_DIST_MIN, CAM_DIST_MAX);
}

void World::_lanzar_auto(const std::string& slot) {
    if (!yo) return;
    const auto [punto, blanco] = _apuntar_auto(slot);
    yo->lanzar(slot, punto, blanco);
}

// Chooses where a touch cast goes, since there is no pointer to aim with. Returns the ground point
// and the foe standing there, or a null foe when aiming at bare ground.
std::pair<World::Punto, Entidad*> World::_apuntar_auto(const std::string& slot) const {
    if (!yo) return {Punto{}, nullptr};
    const Dictionary h = rec::map(yo->habilidades, yo->habilidad(slot));
    const Punto aqui = en_suelo(yo);
    // A yaw of 0 faces (0, -1), towards negative z, and a yaw of 90 degrees faces (-1, 0).
    const Punto frente{-std::sin(yo->yaw), -std::cos(yo->yaw)};
    if (rec::text(h, "forma") == "salto") {
        const double alcance = rec::real(h, "alcance", ALCANCE_SALTO);
        const Vector2 mv = _hud ? _hud->tactil_mv() : Vector2{0.0f, 0.0f};
        // A pushed stick decides the direction of a leap, ahead of any nearby foe.
        if (finito(mv) && (mv.x != 0.0f || mv.y != 0.0f)) {
            // The stick turned by the camera's yaw, as the player walks with it.
            double giro = 0.0;
            if (camara) {
                const Vector3 f = camara->get_global_forward();
                // A camera looking towards negative z gives a turn of 0, matching the player's
                // yaw.
                giro = std::atan2(-double(f.x), -double(f.z));
            }
            const double c = std::cos(giro), s = std::sin(giro);
            // With the camera looking towards negative x the turn is 90 degrees, and the stick
            // pushed up, (0, -1), becomes (-1, 0): away from the camera.
            Punto v{mv.x * c + mv.y * s, -mv.x * s + mv.y * c};
            // Made unit length, so a half-pushed stick leaps the full reach. The test for a moved
            // stick above keeps this from dividing by zero.
            v /= std::hypot(v.x, v.y);
            return {aqui + v * alcance, nullptr};
        }
        // A leap of this style seeks a foe to land on: with a reach of 8 it takes one less than 9
        // away. Other leaps go straight ahead.
        if (rec::text(h, "estilo") == "impacto")
            if (Entidad* e = _enemigo_cercano(alcance + MARGEN_AUTO)) return {en_suelo(e), e};
        return {aqui + frente * alcance, nullptr};
    }
    const double alcance = rec::real(h, "alcance", rec::real(h, "radio", ALCANCE_CASTEO));
    if (Entidad* e = _enemigo_cercano(alcance + MARGEN_AUTO)) return {en_suelo(e), e};
    // With no foe near, a reach of 12 is cut to 6 ahead and a reach of 4 stays at 4.
    return {aqui + frente * std::min(alcance, ALCANCE_CASTEO), nullptr};
}

}  // namespace tolvane
