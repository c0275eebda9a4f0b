#pragma once
// Cuerpo: the one visual node of every actor and object of the world (players, creatures, NPCs,
// townsfolk, and later chests, loot, gather nodes and waystones). Its owner adds it under itself,
// calls exactly one preparation, then places it, turns it (the body's forward is -z) and asks
// for animation states; the body picks clips from the tables and from what its model holds, so
// the same calls drive a retargeted humanoid, a creature with its own library and a model with
// few clips or none.
//
// One class, several files: assembly and looks in cuerpo.cpp and cuerpo_*.cpp, the animation
// state machine and the per-frame motions in cuerpo_animacion.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/3d/animation_library.h"
#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/variant.h"
#include "world/actors/cuerpo_modelos.h"

namespace engine {
class AnimationPlayer;
class GeometryInstance3D;
class Material;
class OmniLight3D;
class Rng;
class Skeleton3D;
}  // namespace engine

namespace tolvane {

class Equipo;

class Cuerpo : public engine::Node3D, public CuerpoModelos {
public:
    // Every humanoid model is this tall once fitted.
    static constexpr double ALTO_HUMANO = 1.8;
    // Finger bends (first and second joint) and the thumb's, in degrees.
    static constexpr double DOBLEZ_DEDOS[2] = {70.0, 80.0};
    static constexpr double DOBLEZ_PULGAR = 45.0;
    // Attack clip durations, the plain attack's rate and start, and where in a work clip the
    // tool strikes (shares of its length).
    static constexpr double DURA_ATAQUE_JUGADOR = 0.6;
    static constexpr double DURA_ATAQUE_MONSTRUO = 1.0;
    static constexpr double ATAQUE_VEL = 2.6;
    static constexpr double ATAQUE_DESDE = 0.12;
    static constexpr double CHISPAS_EN = 0.4;

    explicit Cuerpo(std::string name = "Cuerpo");
    ~Cuerpo() override;

    // "player", "npc", "vecino", "mob" (and the object kinds); set by the preparation.
    std::string tipo;
    // The equipment holder on the model's first skeleton, or null.
    std::shared_ptr<Equipo> equipo;
    // The waystone node of a waystone body, else null.
    engine::Node3D* piedra = nullptr;

    // Preparations: call one, once, right after adding the body to the tree.
    void preparar_jugador(std::string_view clase, int64_t genero = 0);
    void preparar_npc(std::string_view modelo, std::string_view anim,
                      std::string_view herramienta = "");
    void preparar_vecino(std::string_view modelo, bool espada = false);
    void preparar_monstruo(std::string_view modelo, double escala = 1.0);
    // Object bodies: a waystone (lit or dark), a chest of a rarity 0..4 in that rarity's
    // colour, a gather node of a resource class, a dropped item (its object dictionary).
    void preparar_piedra(bool encendida);
    void preparar_cofre(int rareza, engine::Color color_rareza);
    void preparar_recurso(std::string_view clase_recurso);
    void preparar_botin(const engine::Dictionary& obj = {});
    // Opens a chest's lid, swinging it or at once.
    void abrir_tapa(bool animado);

    // Looks.
    void vestir(const engine::Dictionary& equip);
    void silueta(const engine::Color& color);
    void cerrar_puno(std::string_view lado, double cuanto = 1.0, double inclinacion = 10.0);
    void destello(const engine::Color& color = engine::Color(1.0f, 0.95f, 0.85f, 1.0f));
    // The muzzle or mouth point, in world space.
    engine::Vector3 boca() const;

    // Animation requests.
    void estado(std::string_view nuevo, double velocidad = 0.0);
    void atacar(std::string_view habilidad = "", double golpe_en = 0.0);
    void saltar(std::string_view estilo, double dura);
    void gesto(std::string_view clip);
    void picar(bool si, double ritmo = 0.75);

    void _process(double delta) override;

    // Read by owners, the development view and tests.
    engine::Node3D* modelo() const { return _modelo; }
    engine::AnimationPlayer* reproductor() const;
    bool humanoide() const { return _humanoide; }
    bool cuadrupedo() const { return _cuadrupedo; }
    bool muerto() const { return _muerto; }
    const std::string& estado_actual() const { return _estado; }
    double paso() const { return _paso; }
    const std::string& juego() const { return _juego; }

    // The shared humanoid library and its copy without arm tracks, loaded once per run (an
    // empty library when the file is missing).
    static engine::AnimationLibraryRef biblioteca_humanoide();
    static engine::AnimationLibraryRef biblioteca_sin_brazos();

private:
    // ---- Assembly and looks (cuerpo.cpp, cuerpo_*.cpp) ----
    // Loads a model fitted to `alto` metres (the capsule when the file is missing), takes its
    // animation player and skeleton, sets the loop modes, adds the contact shadow.
    void _cargar(std::string_view ruta, double alto);
    void _preparar_humanoide(engine::Skeleton3D* esqueleto, double alto);
    void _aplicar_silueta();
    // The capsule that stands in for a missing model file.
    void _capsula(std::string_view ruta);
    void _sombra_contacto(double alto);
    // The equipment holder on the first skeleton (nothing without one): a player's with its
    // class flags, an NPC's tool in a closed right hand, a creature row's weapon.
    void _equipar_jugador(std::string_view clase, std::string_view modelo);
    void _equipar_herramienta(std::string_view archivo);
    void _equipar_arma(std::string_view arma);

    engine::Node3D* _modelo = nullptr;
    engine::Weak<engine::AnimationPlayer> _reproductor;
    bool _humanoide = false;
    bool _cuadrupedo = false;
    double _paso = 1.0;
    double _escala_modelo = 1.0;  // the fitted scale of the model
    std::string _juego;
    std::string _clase_jugador;
    // Table values the animation reads.
    std::string _clip_ataque;
    std::string _clip_reposo = "reposo";
    std::string _clip_muerte;
    double _flota = 0.0;
    double _zancadas[2] = {1.0, 1.0};
    double _mezcla_marcha = 0.2;
    std::vector<std::pair<std::string, std::string>> _clips_propios;
    bool _estatico = false;
    bool _sin_brazos = false;
    double _zancada_correr = 3.9;
    // Mouth point.
    engine::Weak<engine::Skeleton3D> _boca_esqueleto;
    int _boca_hueso = -1;
    engine::Vector3 _boca_offset{0.0f};
    std::shared_ptr<engine::Material> _silueta;
    std::string _bucle_npc;
    // The model's first skeleton, and the own library of a creature row that names one.
    engine::Weak<engine::Skeleton3D> _esqueleto;
    std::string _biblioteca_propia;
    // The running hit flash and the overlay each mesh had before the first of the flashes
    // that overlap it.
    std::shared_ptr<engine::Material> _destello_vivo;
    std::vector<
        std::pair<engine::Weak<engine::GeometryInstance3D>, std::shared_ptr<engine::Material>>>
        _antes_destello;

    // ---- Object bodies (cuerpo_objetos.cpp) ----
    // A body that already has a model or a kind refuses another preparation, with a warning.
    bool _ya_preparado() const;
    // The chest from `ruta` (the packaged file; tests pass a missing one).
    void _cofre(std::string_view ruta, int rareza, engine::Color color_rareza);
    // A gather node from `carpeta`/<stem>.glb, else built from primitives.
    void _recurso(std::string_view clase_recurso, std::string_view carpeta);
    void _chatarra(engine::Rng& azar);
    void _veta(engine::Rng& azar);
    void _haz_rareza(const engine::Dictionary& obj);
    void _monedas();
    // The rift orb of height `alto`, added under the body as its model.
    void _orbe_grieta(double alto);

    engine::Weak<engine::Node3D> _tapa;
    engine::Weak<engine::OmniLight3D> _luz_cofre;
    engine::Weak<engine::OmniLight3D> _luz_interior;
    friend struct CuerpoObjetosPrueba;

    // ---- Animation (cuerpo_animacion.cpp) ----
    std::string _clip(std::string_view base) const;
    void _tocar(std::string_view clip, double rate, double blend = 0.2);
    void _ajustar_velocidad(double blend = 0.2);
    void _atacar_ahora();
    void _fin_clip(const std::string& clip);
    void _chispas_trabajo();
    bool _en_vuelo() const;

    std::string _estado;
    double _velocidad = 0.0;
    bool _muerto = false;
    double _lanza = 0.0;
    double _t = 0.0;
    std::string _clip_suelto;
    double _dura_golpe = 0.0;
    bool _picando = false;
    // Tests build a body's animation fields by hand on small synthetic rigs.
    friend struct CuerpoAnimacionPrueba;
};

}  // namespace tolvane
