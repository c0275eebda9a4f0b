#pragma once
// Presentacion: what the world scene hands to the combat and dungeon presentation: the dungeon
// and presentation events of the routing table, the drawing of casts and jumps, the camera shake
// requests and the dungeon build. This base draws nothing (it says once per event that it left
// one undrawn); the effects derive from it. It holds the world it belongs to.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "world/scene/precalentado.h"

namespace tolvane {

class Entidad;
class World;

class Presentacion {
public:
    using Punto = glm::dvec2;

    // Skills whose own casts wait for the server's cast_fx to be drawn.
    static constexpr auto DEL_SERVIDOR = std::to_array<std::string_view>({
        "sanacion",
        "escudo_fe",
        "barrera_arcana",
        "cadena_rayos",
        "santuario",
        "luz_purificadora",
        "tierra_quebrada",
        "mar_llamas",
        "singularidad",
        "cometa",
        "trampa_puas",
        "lluvia_incesante",
        "ultimo_bastion",
        "gracia_divina",
    });
    static bool del_servidor(std::string_view habilidad);

    static constexpr const char* TXT_CAMBIAR_MAPA = "¿Cambiar de mapa?";
    static constexpr const char* TXT_VAS_A_VIAJAR = "Vas a viajar a %s.";
    static constexpr const char* TXT_NO_MOSTRAR = "No volver a mostrar este mensaje";
    static constexpr const char* TXT_VIAJAR = "Viajar";
    static constexpr const char* TXT_CANCELAR = "Cancelar";
    static constexpr const char* TXT_REACTIVAR = "Puedes volver a activarlo en Ajustes · Interfaz.";

    explicit Presentacion(World& mundo) : mundo(mundo) {}
    virtual ~Presentacion() = default;
    Presentacion(const Presentacion&) = delete;
    Presentacion& operator=(const Presentacion&) = delete;

    World& mundo;

    // ---- Events of the routing table ----
    virtual void boss_cast(const engine::Dictionary& d) { _sin_dibujo("boss_cast", d); }
    virtual void gate(const engine::Dictionary& d) { _sin_dibujo("gate", d); }
    virtual void trap(const engine::Dictionary& d) { _sin_dibujo("trap", d); }
    virtual void collapse(const engine::Dictionary& d) { _sin_dibujo("collapse", d); }
    virtual void rooted(const engine::Dictionary& d) { _sin_dibujo("rooted", d); }
    virtual void flower(const engine::Dictionary& d) { _sin_dibujo("flower", d); }
    virtual void bridge(const engine::Dictionary& d) { _sin_dibujo("bridge", d); }
    virtual void hack(const engine::Dictionary& d) { _sin_dibujo("hack", d); }
    virtual void lamps(const engine::Dictionary& d) { _sin_dibujo("lamps", d); }
    virtual void dark(const engine::Dictionary& d) { _sin_dibujo("dark", d); }
    virtual void portal_open(const engine::Dictionary& d) { _sin_dibujo("portal_open", d); }
    virtual void world_event(const engine::Dictionary& d) { _sin_dibujo("world_event", d); }
    virtual void dungeon_prompt(const engine::Dictionary& d) { _sin_dibujo("dungeon_prompt", d); }
    // A chest another player opened shows itself open; the lockpick states wait for their window.
    virtual void chest(const engine::Dictionary& d);
    // Crosses at once, or after the player's confirmation when the settings ask for one.
    virtual void portal_prompt(const engine::Dictionary& d);
    virtual void status(const engine::Dictionary& d) { _sin_dibujo("status", d); }
    virtual void shield(const engine::Dictionary& d) { _sin_dibujo("shield", d); }
    virtual void zone_end(const engine::Dictionary& d) { _sin_dibujo("zone_end", d); }

    // ---- Casts and jumps ----
    // One cast: caster id, skill, shape, heading, the ground point (none: the last one under the
    // mouse), the ids it hit and the whole record (empty for own casts).
    virtual void dibujar_habilidad(int64_t por, const std::string& habilidad,
                                   const std::string& forma, double yaw, std::optional<Punto> punto,
                                   const engine::Array& golpes, const engine::Dictionary& registro);
    // The jump effects by style: "impacto", "brinco", "teleport", "portal".
    virtual void salto_impacto(engine::Node3D* n, engine::Vector3 desde, engine::Vector3 hasta,
                               double dura, double radio, engine::Color color);
    virtual void salto_brinco(engine::Node3D* n, engine::Vector3 desde, engine::Vector3 hasta,
                              double dura, engine::Color color);
    virtual void salto_teleport(engine::Node3D* n, engine::Vector3 desde, engine::Vector3 hasta,
                                engine::Color color);
    virtual void salto_portal(engine::Node3D* n, engine::Vector3 desde, engine::Vector3 hasta,
                              double dura, engine::Color color);

    // ---- Camera shake: the strongest request wins (the world's camera decays it) ----
    virtual void temblar(double fuerza);
    // Scaled down with the local player's distance from `donde`; nothing 22 m or more away.
    virtual void temblor_cerca(engine::Vector3 donde, double fuerza);

    // ---- Dungeon build (zone entry) ----
    // Builds the zone's dungeon mechanisms and props; true when the zone's tangle is on.
    virtual bool montar_mazmorra(const engine::Dictionary& zona);
    // The tangle's leaves on the player (null when none are drawn).
    virtual engine::Node3D* hojas_enredo(engine::Node3D* jugador);
    // What the warm-up adds of the dungeon's hazards and bosses; none yet, so the warm-up names
    // the effects it leaves out.
    virtual Precalentado::Extra precalentado() { return {}; }

    // ---- Combat ----
    // The status visuals of an entity from the "st" map of a hit, at its height `alto`.
    virtual void estados(Entidad*, double, const engine::Dictionary&) {}

protected:
    // One warning per event name for the life of this presentation.
    void _sin_dibujo(const char* evento, const engine::Dictionary& d);

private:
    std::set<std::string, std::less<>> _avisados;
};

}  // namespace tolvane
