// World: what fights and growth show, as the server decides them: hits, heals, deaths, revivals,
// experience, levels and loot. The own hit points come from stats (the HUD), never from here.
#include <algorithm>
#include <cmath>

#include "core/i18n.h"
#include "core/sonido.h"
#include "engine/core/clock.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "world/actors/cuerpo.h"
#include "world/actors/objetos.h"
#include "world/scene/hud.h"
#include "world/scene/presentacion.h"
#include "world/scene/world.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::Variant;
using engine::Vector3;

namespace {
constexpr Color ROJO_PROPIO{1.0f, 0.3f, 0.25f};
constexpr Color AMARILLO_CRITICO{1.0f, 0.85f, 0.2f};
constexpr Color GRIS_INMUNE{0.7f, 0.7f, 0.75f};
constexpr Color IMPACTO_PROPIO{1.0f, 0.35f, 0.25f};
constexpr Color IMPACTO_CRITICO{1.0f, 0.85f, 0.3f};
constexpr Color IMPACTO_OTRO{1.0f, 0.75f, 0.5f};
constexpr Color VERDE_CURA{0.4f, 1.0f, 0.5f};
constexpr Color MORADO_XP{0.7f, 0.55f, 1.0f};
constexpr Color AZUL_AVISO{0.6f, 0.9f, 1.0f};
constexpr Color LUZ_REVIVIR{1.0f, 0.85f, 0.45f};
// Height above the feet for numbers over the own player; _on_damage also uses it when the target
// is no Entidad, and _on_heal uses it for every target.
constexpr double ALTO_PROPIO = 2.0;
// Higher than ALTO_PROPIO, so an experience number starts 0.6 above a damage or heal number shown
// at the same moment.
constexpr double ALTO_XP = 2.6;
// A fraction of the target's height, not metres: a target 2.0 high gets its impact 1.1 above its
// feet.
constexpr double IMPACTO_ALTURA = 0.55;
constexpr double TEMBLOR_HERIDO = 0.25;
constexpr double TEMBLOR_CRITICO = 0.12;
constexpr double TEMBLOR_MUERTE = 0.45;
constexpr int64_t HERIDO_POR_CIEN = 12;  // of the own maximum: a hit beyond it shakes

// The one time base here: effect expiries and _pocion_ms are both stamped with it, so they must be
// compared with this clock and no other.
int64_t ahora_ms() {
    return int64_t(engine::Clock::ticks_msec());
}

// A count from a record: a whole number, or a finite real rounded; `def` otherwise.
int64_t cantidad_de(const Dictionary& d, const char* clave, int64_t def = 0) {
    // Reading as a real lets one path serve whole and fractional numbers. Halves round away from
    // zero, so 2.5 gives 3. NaN, infinity and magnitudes from 1e15 up give `def`, which keeps
    // llround in range and leaves room for the multiplication by 100 in golpe.
    const double v = rec::real(d, clave, double(def));
    return std::isfinite(v) && std::abs(v) < 1e15 ? int64_t(std::llround(v)) : def;
}

Vector3 arriba(double m) {
    return Vector3(0.0f, float(m), 0.0f);
}

// A low and high pair, the form the particle options "vel" and "tam" take below.
Array rango(double lo, double hi) {
    return Array{lo, hi};
}
}  // namespace

void World::_sonar(const std::string& nombre, std::optional<Vector3> donde, double db,
                   double tono) {
    // The listener comes first and does not depend on Sonido, so tests hear every call even when
    // no sound player exists. It is not told the place.
    if (oido) oido(nombre, db, tono);
    if (Sonido* s = Sonido::get()) s->efecto(nombre, donde, db, tono);
}

// Pure: it decides everything about a hit and touches no scene, and _on_damage then carries it
// out. Example: an own critical of 30 against a maximum of 200 gives "30!" in ROJO_PROPIO, large,
// with sound "herido"; 30 * 100 = 3000 is beyond 12 * 200 = 2400, so it shakes with 0.25.
World::Golpe World::golpe(bool propio, bool critico, bool inmune, bool por_mi, int64_t cantidad,
                          int64_t hp_max) {
    Golpe g;
    g.texto = inmune ? t(TXT_INMUNE) : std::to_string(cantidad) + (critico ? "!" : "");
    // The order is the priority: immune wins over own, and own over critical, so a critical on the
    // local player stays red and only its size and "!" tell it apart.
    g.color = inmune    ? GRIS_INMUNE
              : propio  ? ROJO_PROPIO
              : critico ? AMARILLO_CRITICO
                        : Hud::BLANCO;
    g.grande = critico;
    g.impacto = propio ? IMPACTO_PROPIO : critico ? IMPACTO_CRITICO : IMPACTO_OTRO;
    g.fuerte = critico;
    // Left empty for remote targets, which makes _on_damage call the body's flash without a
    // colour.
    if (propio) g.destello = ROJO_PROPIO;
    if (propio) {
        g.sonido = "herido";
    } else {
        g.sonido = "impacto";
        // Hits by others are 5 dB quieter than the local player's, so a crowded fight does not
        // drown the own blows.
        g.db = por_mi ? -3.0 : -8.0;
        g.tono = critico ? 0.85 : 1.0;
    }
    // Compared in whole numbers: 12 of 100 is not beyond 12 %.
    if (propio && cantidad * 100 > HERIDO_POR_CIEN * std::max<int64_t>(1, hp_max))
        g.temblor = TEMBLOR_HERIDO;
    else if (critico && por_mi)
        g.temblor = TEMBLOR_CRITICO;
    return g;
}

void World::_on_damage(const Dictionary& d) {
    engine::Node3D* n = _nodo(rec::integer(d, "id", -1));
    // An event can name an entity this client does not hold; it is dropped whole.
    if (!n) return;
    // n is not null here, so `propio` also proves that yo is set, which the uses of yo->cuerpo
    // below rely on.
    const bool propio = n == yo;
    auto* e = propio ? nullptr : dynamic_cast<Entidad*>(n);
    const int64_t ahora = ahora_ms();
    if (e) {
        e->hp = cantidad_de(d, "hp", e->hp);
        // Without an "fx" dictionary the known effects stay as they are; an empty one clears them.
        if (const Variant* fx = d.find("fx"); fx && fx->is_dictionary()) {
            // Timers that are not numbers are left out; the rest replace the map.
            Dictionary efectos;
            for (const auto& [clave, v] : fx->to_dictionary()) {
                const double s = v.is_number() ? v.to_float() : NAN;
                if (std::isfinite(s) && std::abs(s) < 1e9)
                    efectos.set(clave, ahora + int64_t(std::llround(s * 1000.0)));
            }
            // The record carries seconds left, the entity keeps the moment of expiry: 2.5 s
            // received at 10000 ms is stored as 12500.
            e->efectos = efectos;
        }
        if (const Variant* st = d.find("st"); st && st->is_dictionary() && _presentacion)
            _presentacion->estados(e, e->alto, st->to_dictionary());
    }
    const bool por_mi = yo && rec::integer(d, "by", 0) == yo->eid;
    const Golpe g = golpe(propio, verdad(d, "crit"), verdad(d, "immune"), por_mi,
                          cantidad_de(d, "amount"), yo_hp_max());
    const double alto = propio ? ALTO_PROPIO : (e ? e->alto : ALTO_PROPIO);
    const Vector3 p = n->get_global_position();
    if (_hud) _hud->numero(p + arriba(alto), g.texto, g.color, g.grande);
    Efectos::impacto(this, p + arriba(alto * IMPACTO_ALTURA), g.impacto, g.fuerte);
    Cuerpo* cuerpo = propio ? yo->cuerpo : (e ? e->cuerpo : nullptr);
    if (cuerpo) {
        if (g.destello)
            cuerpo->destello(*g.destello);
        else
            cuerpo->destello();
    }
    _sonar(g.sonido, p, g.db, g.tono);
    if (g.temblor > 0.0) _temblar(g.temblor);
}

void World::_on_heal(const Dictionary& d) {
    engine::Node3D* n = _nodo(rec::integer(d, "id", -1));
    if (!n) return;
    const int64_t cantidad = cantidad_de(d, "amount");
    const Vector3 p = n->get_global_position();
    // The own potion plays its own sound.
    if (cantidad > 0 && ahora_ms() - _pocion_ms > CURAR_TRAS_POCION_MS) _sonar("curar", p, -4.0);
    // Comes before the return for empty heals, so a heal of 0 still brings the entity's hit points
    // up to date.
    if (auto* e = n == yo ? nullptr : dynamic_cast<Entidad*>(n))
        e->hp = cantidad_de(d, "hp", e->hp);
    if (cantidad <= 0) return;
    Efectos::curar(this, p);
    if (_hud) _hud->numero(p + arriba(ALTO_PROPIO), "+" + std::to_string(cantidad), VERDE_CURA);
}

void World::_on_death(const Dictionary& d) {
    engine::Node3D* n = _nodo(rec::integer(d, "id", -1));
    if (!n) return;
    if (n == yo) {
        // A second death of a dead player only shows the choice again.
        if (yo->vivo) {
            yo->morir();
            _sonar("muerte_jugador", std::nullopt);
            _temblar(TEMBLOR_MUERTE);
            _efectos_muerte_propia(yo->get_global_position());
        }
        if (const Variant* r = d.find("revive"); r && r->is_dictionary() && _hud)
            _hud->muerte_mostrar(r->to_dictionary(), _hud->oro);
        return;
    }
    auto* e = dynamic_cast<Entidad*>(n);
    if (!e) return;
    // Every remote entity dies here; the burst and the sound after it are for kind "mob" only.
    e->morir();
    if (e->kind != "mob") return;
    const Vector3 p = e->get_global_position();
    Efectos::muerte(this, p, float(e->alto));
    if (e->jefe)
        _sonar("jefe_muerte", p, 2.0);
    else
        _sonar("monstruo_muerte", p);
}

void World::_efectos_muerte_propia(Vector3 p) {
    // Dark smoke that fades out while drifting up. Additive blending can only brighten, so
    // "aditivo" is off or a nearly black cloud would not show.
    Efectos::_particulas(this, p + arriba(0.8),
                         Dictionary{{"n", 26},
                                    {"vida", 1.8},
                                    {"vel", rango(0.6, 1.8)},
                                    {"dir", Vector3(0.0f, 1.0f, 0.0f)},
                                    {"abre", 25.0},
                                    {"grav", Vector3(0.0f, 0.9f, 0.0f)},
                                    {"tam", rango(0.4, 0.9)},
                                    {"radio", 0.5},
                                    {"aditivo", false},
                                    {"escala", true},
                                    {"frenado", 0.8},
                                    {"color", Color(0.12f, 0.08f, 0.1f, 0.7f)},
                                    {"color_fin", Color(0.1f, 0.05f, 0.08f, 0.0f)}});
    // Small red sparks inside the smoke; they leave "aditivo" and "frenado" to the defaults of
    // _particulas.
    Efectos::_particulas(this, p + arriba(0.9),
                         Dictionary{{"n", 22},
                                    {"vida", 1.4},
                                    {"vel", rango(1.0, 3.0)},
                                    {"dir", Vector3(0.0f, 1.0f, 0.0f)},
                                    {"abre", 40.0},
                                    {"grav", Vector3(0.0f, 1.2f, 0.0f)},
                                    {"tam", rango(0.05, 0.12)},
                                    {"radio", 0.5},
                                    {"escala", true},
                                    {"color", Color(1.0f, 0.45f, 0.35f)},
                                    {"color_fin", Color(0.5f, 0.05f, 0.05f)}});
    EfectosJefe::mancha(this, p, 2.2f, "quemado", Color(1.0f, 1.0f, 1.0f, 0.8f), 8.0f);
}

void World::_on_respawn(const Dictionary& d) {
    engine::Node3D* n = _nodo(rec::integer(d, "id", -1));
    if (!n) return;
    if (n == yo) {
        yo->revivir();
        if (_hud) _hud->muerte_ocultar();
        _efectos_revivir_propio(yo->get_global_position());
        _sonar("bendicion", std::nullopt);
        return;
    }
    // Both fallbacks are read before the call, so a record with neither number revives the entity
    // at the full maximum it already had. The own player's branch reads no hit points.
    if (auto* e = dynamic_cast<Entidad*>(n))
        e->revivir(cantidad_de(d, "hp", e->hp_max), cantidad_de(d, "hp_max", e->hp_max));
}

void World::_efectos_revivir_propio(Vector3 p) {
    Efectos::pilar_luz(this, p, 1.6f, LUZ_REVIVIR);
    Efectos::onda(this, p, 3.5f, LUZ_REVIVIR, 0.6f, 0.25f, 0.12f);
    Efectos::curar(this, p);
    Efectos::subir_nivel(this, p);
}

void World::_on_xp(const Dictionary& d) {
    // The event is taken as the local player's own: no id is read.
    if (!yo || !_hud) return;
    _hud->numero(yo->get_global_position() + arriba(ALTO_XP),
                 engine::vformat("+%d XP", cantidad_de(d, "amount")), MORADO_XP);
}

void World::_on_level_up(const Dictionary& d) {
    engine::Node3D* n = _nodo(rec::integer(d, "id", -1));
    if (!n) return;
    Efectos::subir_nivel(this, n->get_global_position());
    auto* e = n == yo ? nullptr : dynamic_cast<Entidad*>(n);
    if (e) {
        // For others the effect and the new level are all; the notices below concern the local
        // player.
        e->subir_nivel(rec::integer(d, "level", e->nivel));
        return;
    }
    const int64_t nivel = rec::integer(d, "level", _hud ? _hud->nivel : 1);
    _sonar("subir_nivel", std::nullopt);
    // Set before the HUD check, so the player's level is right even without a HUD.
    yo->poner_nivel(nivel);
    if (!_hud) return;
    _hud->aviso(engine::vformat(t(TXT_NIVEL), nivel), Hud::ORO);
    // Absent is a point; only a false "point" says there is none.
    const Variant punto = d.get("point", true);
    if (!punto.is_bool() || punto.to_bool()) _hud->aviso(t(TXT_PUNTO), AZUL_AVISO);
    for (const Variant& k : rec::list(d, "skills")) {
        const std::string clave = rec::text(k);
        if (clave.empty()) continue;
        // A skill without a "nombre" in the player's table is announced by its key.
        const std::string nombre = rec::text(rec::map(yo->habilidades, clave), "nombre", clave);
        _hud->aviso(engine::vformat(t(TXT_APRENDER), t(nombre)), AZUL_AVISO);
    }
}

void World::_on_loot(const Dictionary& d) {
    const Variant* item = d.find("item");
    const bool hay = item && item->is_dictionary();
    // Sounds before the HUD check, so loot is heard even when no notice can be shown.
    _sonar(hay ? "botin" : "moneda", std::nullopt);
    if (!_hud) return;
    if (!hay) {
        _hud->aviso(engine::vformat(t(TXT_ORO), cantidad_de(d, "gold")), Hud::ORO);
        return;
    }
    const Dictionary obj = item->to_dictionary();
    // The presence of "n" marks a counted item: it shows as "+3 name" in gold, without rarity.
    // Other items show their rarity and take its colour from Objetos.
    if (obj.has("n")) {
        _hud->aviso(engine::vformat("+%d %s", cantidad_de(obj, "n", 1), Objetos::nombre(obj)),
                    Hud::ORO);
        return;
    }
    _hud->aviso(engine::vformat("%s (%s)", Objetos::nombre(obj), t(Objetos::nombre_rareza(obj))),
                Objetos::color(obj));
}

void World::_on_item_usado(std::string) {
    if (_hud) _hud->pocion_usada();
    // _on_heal measures from this stamp: after a potion at 10000 ms, a heal at 10600 is still
    // silent and one at 10601 plays "curar".
    _pocion_ms = ahora_ms();
    _sonar("pocion", std::nullopt);
}

}  // namespace tolvane
