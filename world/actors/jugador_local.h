#pragma once
// JugadorLocal: the player's own character. It turns keys, the touch stick and walking intents
// into one move input per fixed tick, sends it and moves at once by the shared movement step;
// server acknowledgements reset it and replay what the server has not seen. It also holds the
// skills, the bar, the bag counts and the cooldowns, casts and jumps, and draws its name plate.
//
// One class, several files: movement and reconciliation in jugador_local.cpp, intents and casts
// in jugador_local_intentos.cpp, the drawn frame and the plate in jugador_local_dibujo.cpp.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/3d/label_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"

namespace tolvane {

class Cuerpo;
class Ruta;
class Terreno;

// What the player's intents aim at or walk to: an entity of the world. Its ground position is
// its global position's x and z.
class Blanco : public engine::Node3D {
public:
    using engine::Node3D::Node3D;
    int64_t eid = 0;
    bool vivo = true;
};

class JugadorLocal : public engine::Node3D {
public:
    using Punto = glm::dvec2;  // ground position (x, z), metres

    static constexpr size_t MAX_PENDIENTES = 240;
    // A correction this long or longer is shown as a snap, not a glide.
    static constexpr double LIMITE_DESLIZ = 3.0;
    static constexpr double PLANTAR = 0.45;
    static constexpr double PLANTAR_MEJORA = 0.3;
    static constexpr std::string_view ITEM = "item:";
    static constexpr std::string_view POCION = "pocion_vida";
    // Distances at which the talk, gather, chest and pickup intents act.
    static constexpr double DIST_HABLAR = 3.5;
    static constexpr double DIST_RECOLECTAR = 2.0;
    static constexpr double DIST_COFRE = 2.0;
    static constexpr double DIST_RECOGER = 1.8;
    // The attack-target intent's pause after a refusal, doubled while refusals repeat.
    static constexpr int64_t ESPERA_ATAQUE_MIN = 250;
    static constexpr int64_t ESPERA_ATAQUE_MAX = 2000;
    // Slots in the bar's order.
    static constexpr std::string_view RANURAS[] = {"lmb", "rmb", "1", "2", "3", "4", "5", "q"};

    // Peak height of a jump's arc by style; other styles 1.0.
    static double alto_salto(std::string_view estilo);

    explicit JugadorLocal(std::string name = "JugadorLocal");
    ~JugadorLocal() override;

    // Reads the zone record, builds the body and the plate, places the node and registers the
    // handlers. False (and nothing built) when the record lacks "eid", "pos" or "tuning".
    bool preparar(const engine::Dictionary& zona, std::shared_ptr<const Terreno> suelo);

    // ---- Movement state ----
    int64_t eid = 0;
    double velocidad = 6.0;
    std::shared_ptr<const Terreno> suelo;
    double sx = 0.0, sz = 0.0;
    double yaw = 0.0;
    bool vivo = true;
    double mult_vel = 1.0;
    int64_t enredo = 0;
    Cuerpo* cuerpo = nullptr;
    engine::Weak<engine::Node3D> camara;
    bool bloqueado = false;
    engine::Vector2 mando_tactil{0.0f, 0.0f};
    std::shared_ptr<Ruta> ruta;
    bool zona_segura = false;
    // Set by the world scene under its performance option, with GameClient's registrar: routes
    // that take longer than 4 ms are printed.
    bool registrar = false;

    // ---- Skills, bar, bag and cooldowns ----
    engine::Dictionary habilidades;
    std::string basico;
    engine::Dictionary barra;
    engine::Array inventario;
    // Skill key or "potion" -> local millisecond tick at which it is ready; absent is ready.
    std::map<std::string, int64_t, std::less<>> listo;

    // ---- Signals ----
    engine::Signal<double> corregido;
    engine::Signal<double, int64_t, double> cambio_ritmo;
    engine::Signal<std::string, std::string, Punto, Punto> saltado;
    engine::Signal<std::string> salto_fallido;
    engine::Signal<std::string, std::string, Punto> lanzado;
    engine::Signal<std::string> item_usado;

    // ---- Movement (jugador_local.cpp) ----
    // One fixed tick; _physics_process calls it.
    void paso(double dt);
    bool esta_volando() const { return !_arco.empty(); }
    void salto_rechazado();
    // Server events; registered on GameClient by preparar.
    void al_move_ack(const engine::Dictionary& d);
    void al_speed(const engine::Dictionary& d);
    void al_teleport(const engine::Dictionary& d);

    // ---- Intents and casts (jugador_local_intentos.cpp) ----
    std::string habilidad(std::string_view slot) const;
    std::string item(std::string_view slot) const;
    std::string slot_ataque() const;
    bool esta_listo(std::string_view slot) const;
    double falta(std::string_view slot) const;
    int64_t cantidad(std::string_view base) const;
    void ir_a(Punto punto);
    void atacar_a(Blanco* blanco);
    void atacar_aqui(Punto punto);
    void hablar(Blanco* blanco);
    void recoger(Blanco* blanco);
    void recolectar(Blanco* blanco);
    void abrir_cofre(Blanco* blanco);
    void parar();
    void lanzar(std::string_view slot, Punto punto, Blanco* blanco = nullptr);
    void usar_item(std::string_view base);
    void lanzamiento_rechazado(std::string_view slot, std::string_view motivo, double queda);
    // The server carried out a cast of ours (its cast_fx): the attack's back-off starts over.
    void lanzamiento_aceptado();
    void morir();
    void revivir();

    // ---- Plate (jugador_local_dibujo.cpp) ----
    void poner_titulo(std::string_view clave);
    void poner_gremio(std::string_view etiqueta, int64_t nivel);
    // The new level in the label; the title, guild tag and administrator prefix stay.
    void poner_nivel(int64_t nivel);

    // ---- Read by the world scene and tests ----
    size_t pendientes() const { return _pendientes.size(); }
    int64_t secuencia() const { return _seq; }
    int64_t secuencia_salto() const { return _seq_salto; }
    engine::Vector3 desplazamiento() const { return _desliz; }
    double rumbo_dibujado() const { return _rumbo_dibujado; }
    const std::vector<engine::Vector2>& camino() const { return _camino; }
    bool tiene_destino() const { return _hay_destino; }
    Blanco* objetivo() const { return _objetivo.get(); }
    engine::Label3D* etiqueta() const { return _etiqueta.get(); }
    int64_t espera_ataque() const { return _espera_ataque; }
    // Routes asked of `ruta` so far.
    int64_t rutas_pedidas() const { return _rutas_pedidas; }

    void _physics_process(double delta) override;
    void _process(double delta) override;
    void _exit_tree() override;

private:
    struct Pendiente {
        int64_t seq;
        double x, z, dt;
    };
    struct CambioRitmo {
        int64_t seq;
        double mult;
    };
    struct Arco {
        engine::Vector3 desde{0.0f};
        double inicio = 0.0, dura = 0.0, alto = 0.0;
        bool activo = false;
        bool empty() const { return !activo; }
    };
    struct LanzamientoPendiente {
        bool activo = false;
        std::string slot;
        Punto punto{0.0, 0.0};
        engine::Weak<Blanco> blanco;
    };

    // jugador_local.cpp
    Punto _entrada();
    Punto _girar_por_camara(Punto v) const;
    void _simular(double x, double z, double dt, double m);
    double _mult_para(int64_t n) const;
    void _plegar_hasta(int64_t seq);
    void _rejugar();
    // Adds a drawn offset, never past the snap limit.
    void _sumar_desliz(Punto antes);
    Punto _hacia(Punto p, bool llegar);
    void _saltar(std::string_view slot, Punto apunta);

    // jugador_local_intentos.cpp
    Punto _intentos();
    bool _probar_pendiente();
    bool _enviar_cast(std::string_view slot, Punto punto, Blanco* blanco);
    double _alcance(std::string_view slot) const;
    engine::Dictionary _hab(std::string_view slot) const;
    void _limpiar_intentos();

    // jugador_local_dibujo.cpp
    void _crear_etiqueta(const engine::Dictionary& personaje);
    void _rehacer_etiqueta();

    int64_t _seq = 0;
    int64_t _epoca = 0;
    std::deque<Pendiente> _pendientes;
    double _mult_base = 1.0;
    std::vector<CambioRitmo> _cambios;
    Punto _ultimo_ack{0.0, 0.0};
    bool _hay_ack = false;
    int64_t _seq_ack = 0;
    engine::Vector3 _desliz{0.0f};
    double _rumbo_dibujado = 0.0;
    std::vector<engine::Vector2> _camino;
    Punto _camino_para{0.0, 0.0};
    int64_t _camino_en = 0;
    bool _hay_camino = false;  // a route was made since the last arrival
    int64_t _rutas_pedidas = 0;
    int64_t _bloqueo_hasta = 0;
    Arco _arco;
    int64_t _seq_salto = 0;
    Punto _suelo_previo{0.0, 0.0};
    bool _preparado = false;

    // Intents.
    engine::Weak<Blanco> _objetivo, _hablar, _recolectar, _cofre, _recoger;
    LanzamientoPendiente _pendiente;
    Punto _destino{0.0, 0.0};
    bool _hay_destino = false;
    std::map<std::string, int64_t, std::less<>> _listo_previo;
    std::set<std::string> _sin_habilidad;  // unknown skills already warned about
    // Back-off of the attack-target intent after refusals.
    int64_t _espera_ataque = 0;
    int64_t _ataque_pausado_hasta = 0;

    // Plate.
    engine::Weak<engine::Label3D> _etiqueta;
    std::string _admin, _nombre, _gremio, _titulo;
    int64_t _nivel = 1;
};

}  // namespace tolvane
