#pragma once
// Equipo: hangs a character's visible equipment on its body's skeleton: the weapon in the hand,
// the class's extra piece (shield, quiver, floating book or orb) and a gathering tool. Packaged
// weapon models are fitted to a common size and grip; without one, simple weapons are built in
// code. High rarities get a glow shell. Works on the house skeleton ("mano.R", "pecho" ...) and
// on the public animation rig ("mixamorig_" bones, scaled from the hips).
//
// A plain shared object, not a node: the body makes one on its model's skeleton and feeds it the
// equipment record, the loose/grip state of each animation and each attack's skill key.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/3d/node_3d.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/variant.h"

namespace engine {
class Tween;
}

namespace tolvane {

class Flotante;

class Equipo {
public:
    template <typename T>
    using Fila = std::pair<std::string_view, T>;
    // Euler degrees (x, y, z), composed as Ry * Rx * Rz.
    struct Giro {
        float x, y, z;
    };

    // Rarity (0..4) to model grade; also read by the item model.
    static constexpr auto GRADO =
        std::to_array<std::string_view>({"basica", "basica", "rara", "rara", "legendaria"});
    // Rarity glow colours; also the item model's fallback rarity colours.
    static constexpr auto BRILLO = std::to_array<engine::Color>({
        {0.85f, 0.85f, 0.85f},
        {0.37f, 0.83f, 0.37f},
        {0.31f, 0.55f, 1.0f},
        {0.69f, 0.36f, 1.0f},
        {1.0f, 0.6f, 0.18f},
    });
    // Fitted size in metres (any other visual: 1).
    static constexpr auto MEDIDA = std::to_array<Fila<float>>({
        {"espada", 1.0f},
        {"espada_heraldo", 1.2f},
        {"hacha", 0.8f},
        {"escudo", 0.7f},
        {"arco", 1.4f},
        {"rifle", 1.1f},
        {"baston", 1.25f},
        {"orbe", 0.25f},
        {"cetro", 0.9f},
        {"carcaj", 0.75f},
        {"libro", 0.32f},
    });
    // Grip height as a share of the length from the model's low end (any other: 0.15).
    static constexpr auto AGARRE = std::to_array<Fila<float>>({{"arco", 0.5f}, {"baston", 0.4f}});
    // House skeleton: tilt about the hand's x axis, degrees (any other: -50).
    static constexpr auto INCLINACION = std::to_array<Fila<float>>(
        {{"baston", 70.0f}, {"cetro", 70.0f}, {"arco", 0.0f}, {"orbe", 0.0f}});
    // Public rig: tilt about x, degrees (any other: 10); the body closes the hand by it too.
    static constexpr auto INCLINACION_MIXAMO = std::to_array<Fila<float>>(
        {{"baston", 35.0f}, {"cetro", 30.0f}, {"arco", 0.0f}, {"orbe", 0.0f}});
    // Public rig: grip rotation, Euler degrees composed Ry * Rx * Rz (any other: none).
    static constexpr auto GIRO_MANO = std::to_array<Fila<Giro>>({
        {"arco", {0, -60, 0}},
        {"rifle", {-60, -180, 30}},
        {"baston", {-90, 0, 25}},
        {"cetro", {-90, 0, 25}},
        {"espada", {-60, -90, -30}},
        {"hacha", {-60, -90, -30}},
        {"espada_heraldo", {-60, -90, -30}},
    });
    // Public rig: loose rotation of the visuals that hang loose while idle.
    static constexpr auto GIRO_SUELTO = std::to_array<Fila<Giro>>({
        {"arco", {90, -60, 0}},
        {"rifle", {-140, -105, 0}},
    });
    // House bone to public rig bone.
    static constexpr auto ALIAS_MIXAMO = std::to_array<Fila<std::string_view>>({
        {"mano.R", "mixamorig_RightHand"},
        {"mano.L", "mixamorig_LeftHand"},
        {"cabeza", "mixamorig_Head"},
        {"pecho", "mixamorig_Spine2"},
    });
    // Hip height of the rig the public-rig offsets were measured on, metres.
    static constexpr float CADERA_QUENOR = 1.047f;
    // Packaged weapon and tool models: "<visual>_<grade>.glb", "pico.glb".
    static constexpr std::string_view CARPETA_ARMAS = "res://armas/";
    // Only these record slots are drawn.
    static constexpr auto RANURAS_VISIBLES = std::to_array<std::string_view>({"arma"});
    // The loose/grip switch.
    static constexpr double DURACION_SUELTO = 0.18;

    static float medida(std::string_view v);
    static float agarre(std::string_view v);
    static float inclinacion(std::string_view v);
    static float inclinacion_mixamo(std::string_view v);
    static Giro giro_mano(std::string_view v);
    static std::optional<Giro> giro_suelto(std::string_view v);
    static engine::Quaternion rotacion(Giro g);
    // Rarity clamped to 0..4.
    static const engine::Color& brillo(int rareza);
    static std::string_view grado(int rareza);

    // On `esqueleto` (null: a holder that does nothing).
    static std::shared_ptr<Equipo> crear(engine::Skeleton3D* esqueleto);
    explicit Equipo(engine::Skeleton3D* esqueleto);
    ~Equipo();
    Equipo(const Equipo&) = delete;
    Equipo& operator=(const Equipo&) = delete;

    // Visuals never drawn (the body adds "capa" for models that wear their own cape).
    std::set<std::string, std::less<>> ocultar;
    // Set by the body: guardian, marksman, cleric.
    bool con_escudo = false;
    bool con_carcaj = false;
    bool con_libro = false;

    // The record {slot: [visual, rarity]} as the server sends it. Malformed entries are skipped
    // (or their rarity clamped) with a warning.
    void aplicar(const engine::Dictionary& registro);
    // Hangs the weapon loose (idle) or grips it, over DURACION_SUELTO.
    void suelto(bool si);
    // Shows the gathering tool in the right hand and hides the weapon, or the reverse.
    void pico(bool si, std::string_view archivo = "pico.glb");
    // Passed to every floating piece.
    void reaccionar(std::string_view habilidad);

    // Read by the body and by tests.
    bool mixamo() const { return _mixamo; }
    float k() const { return _k; }
    engine::Skeleton3D* esqueleto() const { return _esqueleto.get(); }
    // The piece key ("<visual>/<rarity>") placed under a key ("arma", "escudo", ...), "" if none.
    std::string clave(std::string_view llave) const;
    // The first live node hung for a key (a bone attachment or a floating piece), or null.
    engine::Node3D* nodo(std::string_view llave) const;
    // The weapon node that switches between grip and loose, or null.
    engine::Node3D* pieza_suelta() const { return _agarre.pieza.get(); }
    bool esta_suelto() const { return _agarre.suelto; }
    engine::Node3D* herramienta() const { return _herramienta.get(); }
    std::vector<Flotante*> flotantes() const;

    // The building blocks, public so tests reach each rule on its own.
    // Hangs `pieza` on a bone (house name; aliased on the public rig) at `t`. With `correccion`
    // on the public rig, t is scaled by k and the hand correction goes before it. Returns the
    // bone attachment, or null (and the piece is freed) when the bone is missing.
    engine::Node3D* _colgar(std::string_view hueso, std::unique_ptr<engine::Node3D> pieza,
                            const engine::Transform3D& t, bool correccion);
    // Hangs `pieza` on a bone at a place given in the skeleton's space (scaled by k on the public
    // rig). A missing bone frees the piece silently.
    engine::Node3D* _colgar_esqueleto(std::string_view hueso, std::unique_ptr<engine::Node3D> pieza,
                                      const engine::Transform3D& lugar);
    // The packaged model of `v` when there is one, else one built in code.
    std::unique_ptr<engine::Node3D> _arma(std::string_view v, int r) const;
    // The first packaged and loadable "<v>_<grade>.glb" for GRADO(r), then "basica", fitted under
    // a fresh root; null when there is none.
    std::unique_ptr<engine::Node3D> _arma_real(std::string_view v, int r) const;
    // A floating piece of the packaged model of v under the skeleton; null without a model.
    Flotante* _flotante(std::string_view v, int r, engine::Vector3 lugar, engine::Color color,
                        float giro, float inclinacion = 0.0f);
    // The additive overlay shell of rarities 2 and up on every mesh under `n`.
    static void _brillo(engine::Node* n, int r);
    // Simple models built in code (an empty node for a visual without one).
    static std::unique_ptr<engine::Node3D> _arma_codigo(std::string_view v, int r);
    static std::unique_ptr<engine::Node3D> _pico_codigo();
    // Whether a packaged file exists under CARPETA_ARMAS.
    static bool _empaquetado(std::string_view archivo);

private:
    struct Colocada {
        std::string clave;
        std::vector<engine::Weak<engine::Node>> nodos;
    };
    struct Agarre {
        engine::Weak<engine::Node3D> pieza;
        engine::Transform3D agarre{1.0f};
        engine::Transform3D suelta{1.0f};
        bool suelto = false;
        std::shared_ptr<engine::Tween> tween;
    };

    std::vector<engine::Weak<engine::Node>> _crear(std::string_view ranura, std::string_view v,
                                                   int r);
    void _extra(std::string_view tipo, bool quiere, int r);
    std::vector<engine::Weak<engine::Node>> _crear_extra(std::string_view tipo, int r);
    void _quitar(std::string_view llave);
    std::string _hueso(std::string_view hueso) const;
    void _mostrar_arma(bool si);

    engine::Weak<engine::Skeleton3D> _esqueleto;
    bool _mixamo = false;
    float _k = 1.0f;
    engine::Transform3D _correccion{1.0f};
    std::map<std::string, Colocada, std::less<>> _colocadas;
    std::vector<engine::Weak<Flotante>> _flotantes;
    Agarre _agarre;
    std::string _visual_arma;
    engine::Weak<engine::Node3D> _herramienta;
    std::string _archivo_herramienta;
    bool _con_pico = false;
};

}  // namespace tolvane
