#pragma once
// Vecindario: the townsfolk only the client knows (guards on patrols, vendors, chatting groups
// and walkers on a walkway graph) that the world scene puts in the hub town or in any zone whose
// map names a layout. Built once by `montar`; afterwards it runs its people every frame by
// itself: walks, pauses with gestures, side-steps, unsticks and hides the far ones.
//
// One class, several files: the layout and the building in vecindario.cpp, the hub's own layout
// in vecindario_hub.cpp, the per-frame step in vecindario_paso.cpp.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/3d/node_3d.h"
#include "engine/core/object.h"
#include "engine/core/rng.h"
#include "engine/core/variant.h"

namespace tolvane {

class Terreno;

class Vecindario : public engine::Node3D {
public:
    static constexpr double ESPACIO = 0.95;  // personal space in avoidance, m
    static constexpr double ATASCO = 0.5;    // slow progress for this long counts as stuck, s
    static constexpr double FANTASMA = 1.2;  // a stuck person walks through others this long, s
    static constexpr int PASEANTES = 12;     // walkers (6 in touch mode)
    static constexpr double VEL_PASEO[2] = {1.05, 1.45};
    static constexpr double VEL_GUARDIA = 1.35;
    static constexpr double LEJOS = 70.0;       // people farther than this from the player hide
    static constexpr double REFRESCO = 0.5;     // visibility refresh, s
    static constexpr double DIAGNOSTICO = 2.0;  // --diag-vecinos line, s
    static constexpr double SALUDO = 6.0;       // a vendor greets a player this close, m
    static constexpr const char* MODELO_GUARDIA = "kp_caballero";
    static constexpr auto GENTE = std::to_array<const char*>(
        {"guerrero_h", "guerrero_m", "tirador_h", "tirador_m", "arcanista_h", "arcanista_m",
         "clerigo_h", "clerigo_m", "kp_druida", "kp_explorador", "kp_hechicera"});
    static constexpr auto GESTOS_PARADA =
        std::to_array<const char*>({"mirar", "reposo", "mirar", "senalar", "saludar", "hablar"});

    // A ground point or direction, [x, z].
    struct P2 {
        double x = 0.0, z = 0.0;
    };

    // The layout, read and checked: node names are indices into `nodos`.
    struct Red {
        struct Parada {
            int nodo;
            P2 dir;
        };
        struct Patrulla {
            std::vector<int> ruta;
            bool bucle = false;
        };
        struct Vendedor {
            P2 pos, dir;
        };
        std::vector<std::string> nombres;
        std::vector<P2> nodos;
        std::unordered_map<std::string, int> indice;
        std::vector<std::pair<int, int>> aristas;
        std::vector<Parada> paradas;
        std::unordered_map<int, std::vector<P2>> sitios;
        std::vector<Patrulla> patrullas;
        std::vector<Vendedor> vendedores;
        std::vector<std::vector<P2>> corrillos;
    };

    enum class Tipo { GUARDIA, VENDEDOR, CHARLA, PASEANTE };

    // One townsperson, in creation order.
    struct Persona {
        engine::Node3D* cuerpo = nullptr;  // a child of the crowd node
        Tipo tipo = Tipo::PASEANTE;
        P2 pos;
        std::vector<P2> camino;  // points still to walk; empty when standing
        double espera = 0.0;
        double yaw = 0.0;  // 0 faces -z
        // Guards.
        int patrulla = -1;  // index into the layout's patrols
        int idx = 0;
        int sentido = 1;
        double vel = 0.0;
        // Walkers.
        int nodo = -1;  // its stop: the node it stands at or walks to
        double carril = 0.0;
        bool en_sitio = false;
        // While moving.
        double vel_real = 0.0;
        bool con_vel_real = false;
        double atasco = 0.0;
        double fantasma = 0.0;
    };

    // What the crowd asks of a body: the game's is Cuerpo; tests record the calls.
    class Cuerpos {
    public:
        virtual ~Cuerpos() = default;
        // A body of `modelo` added under `padre` and prepared as a townsperson.
        virtual engine::Node3D* crear(engine::Node3D* padre, const std::string& modelo);
        virtual void gesto(engine::Node3D* cuerpo, std::string_view nombre);
        virtual void estado(engine::Node3D* cuerpo, std::string_view nombre, double velocidad);
    };

    explicit Vecindario(std::string name = "Vecindario");
    ~Vecindario() override;

    // Builds the crowd, once: `terreno` the zone's ground, `yo` the local player's node (held
    // weakly; null for none), `red` the map's layout (empty: the hub's own).
    void montar(std::shared_ptr<const Terreno> terreno, engine::Node3D* yo,
                const engine::Dictionary& red = {});

    void _process(double delta) override;

    // Before montar: the bodies' maker (tests pass one that records).
    void fijar_cuerpos(std::unique_ptr<Cuerpos> c) { _cuerpos = std::move(c); }
    // The crowd's one generator, seeded from the engine's; tests seed it before montar.
    engine::Rng& azar() { return _azar; }

    // Whether a zone shows a crowd: the hub town "ciudad", or any zone whose map has the key
    // "vecindario" (whatever its value).
    static bool en_zona(std::string_view zona, const engine::Dictionary& mapa);
    // What a zone map gives `montar`: its "vecindario" map, empty when absent or of another shape.
    static engine::Dictionary red_de(const engine::Dictionary& mapa);
    // The hub town's layout, as a map of the same shape as a zone map's.
    static const engine::Dictionary& red_hub();
    // A layout map read and checked: fields of the wrong shape count as empty; patrols, walkways,
    // stops and spots naming missing nodes, and non-finite points, are dropped with a warning.
    static Red leer_red(const engine::Dictionary& d);

    const Red& red() const { return _red; }
    const std::vector<Persona>& personas() const { return _personas; }
    // The --diag-vecinos figures now: pairs closer than 0.5 m, people with a path going below
    // 0.2 m/s.
    std::pair<int, int> diagnostico() const;

private:
    // ---- building (vecindario.cpp) ----
    Persona& _nuevo(Tipo tipo, const std::string& modelo, P2 pos);
    void _mirar(Persona& p, P2 dir);
    void _parar(Persona& p, double segundos, std::string_view gesto);
    void _colocar(Persona& p);

    // ---- every frame (vecindario_paso.cpp) ----
    void _mover(Persona& p, double dt);
    // New position and speed factor for a person at `p` walking along the unit `d` by `s`.
    std::pair<P2, double> _esquivar(const Persona& yo, P2 d, double s) const;
    void _siguiente(Persona& p);
    void _llegar(Persona& p);
    std::vector<int> _camino(int desde, int hasta) const;
    // A free standing spot at the stop `nodo` for `yo` (null: for someone not yet placed);
    // false when none.
    bool _sitio_libre(const Persona* yo, int nodo, P2& fuera);
    void _refrescar_visibles();
    bool _jugador(P2& fuera) const;
    const char* _sorteo(const char* const* de, size_t n);
    double _entre(double a, double b) { return _azar.randf_range(a, b); }

    std::shared_ptr<const Terreno> _terreno;
    engine::Weak<engine::Node3D> _yo;
    std::unique_ptr<Cuerpos> _cuerpos;
    engine::Rng _azar;
    Red _red;
    std::vector<std::vector<int>> _vecinos;  // adjacency, in walkway order
    std::vector<Persona> _personas;
    bool _montado = false;
    bool _diag = false;
    double _t_diag = 0.0;
    bool _diag_primero = true;
    double _t_visibles = 0.0;
    // Tests script people by hand on small layouts.
    friend struct VecindarioPrueba;
};

}  // namespace tolvane
