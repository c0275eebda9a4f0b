#pragma once
// Entidad: one entity the server replicates to us (another player, a creature, an NPC, a gather
// node, a chest or a loot drop). It is built from its spawn record, buffers the server's position
// samples and draws itself a little behind the server's clock, interpolating between samples and
// never running ahead of the newest. Server events about it (death, revival, level, title, guild,
// hostility, quest marks, opened chests, attacks and leaps) arrive as the operations below.
//
// TablaEntidades is what the world scene keeps of them: the map from id to entity, the render
// clock, and the decoding of snapshot messages into samples.
//
// One class, several files: spawn and plates in entidad.cpp, samples and drawing in
// entidad_dibujo.cpp, server events in entidad_eventos.cpp, the table in entidad_tabla.cpp.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/3d/label_3d.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/variant.h"
#include "world/actors/jugador_local.h"

namespace tolvane {

class Cuerpo;
class Terreno;

class Entidad : public Blanco {
public:
    static constexpr size_t MAX_MUESTRAS = 30;
    // Snapshot flag bits.
    static constexpr int64_t F_MOVIENDO = 1;
    static constexpr int64_t F_MUERTO = 2;
    // Below this ground speed a moving entity is drawn standing.
    static constexpr double VEL_ANDAR = 0.2;
    // A landed leap waits this long for a sample near its end point, and that near.
    static constexpr double ESPERA_SALTO = 0.8;
    static constexpr double CERCA_SALTO = 1.0;
    // Levels beyond this are a broken record, not a character.
    static constexpr int64_t NIVEL_MAX = 9999;
    // Plate and mark heights above `alto`.
    static constexpr double SOBRE_PLACA = 0.35;
    static constexpr double SOBRE_MARCA = 0.95;

    struct Muestra {
        double t;  // server ms
        double x, z, yaw;
        int64_t flags;
    };

    explicit Entidad(std::string name = "Entidad");
    ~Entidad() override;

    // The id of a spawn record that can be placed: an integer "id" and a "pos" of three numbers
    // with finite x and z. Empty otherwise.
    static std::optional<int64_t> id_valido(const engine::Dictionary& spawn);

    // Wire text as it goes on a plate: plain, without control characters.
    static std::string llano(std::string_view s);

    // Builds the entity from its spawn record. False, with a warning and nothing built, when the
    // record lacks a usable "id" or "pos", or on a second call. Call once, in the tree.
    bool preparar(const engine::Dictionary& spawn, std::shared_ptr<const Terreno> suelo);

    // ---- Samples and drawing (entidad_dibujo.cpp) ----
    void muestra(double t, double x, double z, double yaw, int64_t flags, int64_t hp_pct);
    void dibujar(double t_render, double dt);
    // A leap from where the entity stands to `hasta`, starting `en` s from now, lasting `dura` s
    // and rising `alto` m at its middle; it overrides the samples until it lands.
    void saltar(engine::Vector3 hasta, double en, double dura, double alto);

    // ---- Server events (entidad_eventos.cpp) ----
    void atacar(std::string_view habilidad = "", double golpe_en = 0.0);
    void morir();
    void revivir(int64_t hp, int64_t hp_max);
    void subir_nivel(int64_t nivel);
    void poner_titulo(std::string_view clave);
    void poner_gremio(std::string_view etiqueta);
    void marcar_hostil(bool si);
    void marcar(std::string_view marca);
    void marcar_abierto(bool animado);

    // ---- Read by the world scene, the HUD, the effects and the windows ----
    std::string kind;
    std::string nombre;
    int64_t nivel = 1;
    int64_t hp = 1, hp_max = 1;
    Cuerpo* cuerpo = nullptr;
    double alto = 2.0;
    engine::Dictionary objeto;
    std::string rol;
    std::string clave;
    bool jefe = false;
    std::string tipo;
    int64_t rareza = 0;
    bool abierto = false;
    // Status key -> expiry tick in local ms.
    engine::Dictionary efectos;
    std::string clase;
    bool pvp = false;

    // ---- Read by tests ----
    const std::deque<Muestra>& muestras() const { return _muestras; }
    bool saltando() const { return _salto.activo; }
    bool hostil() const { return _hostil; }
    engine::Label3D* placa() const { return _placa.get(); }
    engine::Label3D* marca() const { return _marca.get(); }

private:
    struct Salto {
        bool activo = false;
        engine::Vector3 desde{0.0f}, hasta{0.0f};
        double inicio = 0.0, fin = 0.0, pico = 0.0, abandono = 0.0;  // s
    };
    // Kinds of bad input, each warned once per entity.
    enum Fallo : uint32_t {
        F_NIVEL = 1u << 0,
        F_RAREZA = 1u << 1,
        F_ESCALA = 1u << 2,
        F_VIDA = 1u << 3,
        F_MUESTRA = 1u << 4,
        F_DIBUJO = 1u << 5,
        F_SALTO = 1u << 6,
        F_PORCENTAJE = 1u << 7,
    };

    // entidad.cpp
    void _preparar_jugador(const engine::Dictionary& s);
    void _preparar_monstruo(const engine::Dictionary& s);
    void _preparar_npc(const engine::Dictionary& s);
    void _preparar_cofre(const engine::Dictionary& s);
    void _preparar_botin(const engine::Dictionary& s);
    engine::Label3D* _crear_placa(const engine::Color& color, int tam);
    void _crear_marca();
    std::string _texto_jugador() const;
    engine::Color _color_propio() const;
    void _refrescar_placa();
    int64_t _nivel_valido(int64_t n);
    void _avisar(Fallo f, std::string_view linea);

    // entidad_dibujo.cpp
    double _altura(double x, double z) const;
    // Places the node and turns the body; false while a leap holds it.
    bool _seguir_salto(double ahora);

    std::shared_ptr<const Terreno> _suelo;
    std::deque<Muestra> _muestras;
    Salto _salto;
    glm::dvec2 _suelo_previo{0.0, 0.0};
    bool _admin = false;
    bool _hostil = false;
    std::string _gremio, _titulo;
    engine::Weak<engine::Label3D> _placa, _marca;
    uint32_t _avisados = 0;
};

// What the world scene keeps of the remote entities: the map from id to entity, the estimate of
// the server's clock, and the snapshot rows turned into samples.
class TablaEntidades {
public:
    // A smaller estimate of the clock offset pulls it this share of the way per snapshot.
    static constexpr double TIRON_RELOJ = 0.02;
    static constexpr size_t POR_FILA = 6;

    // The local player's id: its spawns are not entities.
    int64_t propio = -1;

    // Builds an entity for a spawn record under `padre`; a spawn of a known id replaces that
    // entity (the old node is freed). Null, with a warning, for a record without a usable "id"
    // or "pos", and for the local player's own id.
    Entidad* aparecer(engine::Node* padre, const engine::Dictionary& spawn,
                      std::shared_ptr<const Terreno> suelo);
    // Frees the entity of an entity_despawn.
    void quitar(int64_t id);
    Entidad* buscar(int64_t id) const;
    size_t size() const { return _por_id.size(); }

    // A snapshot message: moves the clock estimate and hands every well-formed row to its
    // entity (x, z in cm and yaw in degrees become metres and radians). `local_ms` is the local
    // millisecond clock when it arrived.
    void instantanea(const engine::Dictionary& d, double local_ms);
    // The render time for the local clock `local_ms`: RETARDO_INTERPOLACION behind the
    // estimated server clock.
    double reloj(double local_ms) const;
    double desfase() const { return _desfase; }
    // Draws every entity at the render time for `local_ms`.
    void dibujar(double local_ms, double dt);

private:
    enum Fallo : uint32_t {
        F_TIEMPO = 1u << 0,
        F_LISTA = 1u << 1,
        F_LARGO = 1u << 2,
        F_FILA = 1u << 3,
        F_SALUD = 1u << 4,
        F_APARICION = 1u << 5,
    };
    void _avisar(Fallo f, std::string_view linea);

    std::unordered_map<int64_t, engine::Weak<Entidad>> _por_id;
    double _desfase = 0.0;
    bool _hay_reloj = false;
    uint32_t _avisados = 0;
};

}  // namespace tolvane
