#pragma once
// Fondo: the live forest behind the login and character screens, one service for the run. Its
// scene hangs under the tree root, not under a screen, so it runs on unchanged when the login
// screen gives way to the character screen; the world scene removes it as it builds a zone. On
// the character screen it shows a full-size figure that the user turns by dragging, and the
// drifting camera moves in to frame it.

#include <memory>
#include <optional>
#include <string>

#include "core/service.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"

namespace engine {
class Camera3D;
class CPUParticles3D;
class DirectionalLight3D;
class Node3D;
}  // namespace engine

namespace tolvane {

class Cuerpo;
class Hierba;
class Terreno;

class Fondo : public engine::Node, public Service<Fondo> {
public:
    static constexpr const char* ZONA = "bosque";
    static constexpr const char* ESCENA = "FondoVivo";
    static constexpr engine::Vector2 TAMANO{240.0f, 226.0f};  // when the terrain is flat
    static constexpr engine::Vector3 FOCO{-25.0f, 0.0f, 22.0f};
    static constexpr float RADIO = 75.0f;         // props farther from the focus are not built
    static constexpr float DISTANCIA = 21.0f;     // camera distance without a figure
    static constexpr float INCLINACION = -17.0f;  // camera pitch without a figure, degrees
    // With a figure the camera comes this close, at this pitch.
    static constexpr float DISTANCIA_CERCA = 7.0f;
    static constexpr float INCLINACION_CERCA = -22.0f;
    static constexpr double ACERCAR = 0.8;            // move-in per second, 0 to 1
    static constexpr double GIRO_POR_UNIDAD = 0.012;  // figure turn per unit of drag, radians
    static constexpr int HOJAS = 90;
    static constexpr int HOJAS_MOVIL = 40;
    static constexpr float SOMBRA = 70.0f;
    static constexpr float SOMBRA_MOVIL = 45.0f;

    Fondo();
    ~Fondo() override;

    // Builds the backdrop unless it is shown already: the root goes under the tree root at the
    // end of this frame and the scene is built once it has entered.
    void mostrar();
    // Frees the scene at the end of the frame; drops the camera, the figure and its key. The
    // drift clock, the move-in and the figure's turn stay for the next showing.
    void quitar();
    // The figure of that class and gender (0 man, 1 woman) in that visual equipment; an empty
    // class shows none. The same class, gender and equipment (in any key order) keeps the figure.
    void personaje(const std::string& clase, const engine::Dictionary& equip = {}, int genero = 0);
    // A horizontal drag of dx screen units turns the figure.
    void girar(double dx);

    // The map the next scenes are built from instead of the zone's file (tests, benchmarks);
    // none goes back to the file.
    void fijar_mapa(std::optional<engine::Dictionary> mapa) { _mapa_fijo = std::move(mapa); }
    // The zone map with only the props that are near the focus and out of the camera's way.
    static engine::Dictionary mapa_cercano(const engine::Dictionary& mapa);
    // Where the camera stands for drift clock t and move-in k (eased), on that terrain: the
    // target it looks at and its position.
    struct Encuadre {
        engine::Vector3 objetivo{0.0f};
        engine::Vector3 camara{0.0f};
        engine::Vector3 foco{0.0f};
    };
    static Encuadre encuadre(double t, double k, const Terreno* suelo);
    static std::string clave_de(const std::string& clase, const engine::Dictionary& equip,
                                int genero);

    // --- read by tests and benchmarks ------------------------------------------------------------
    engine::Node3D* escena() const { return _escena; }
    engine::Camera3D* camara() const { return _camara; }
    engine::Node3D* foco() const { return _foco; }
    engine::DirectionalLight3D* sol() const { return _sol; }
    engine::CPUParticles3D* hojas() const { return _hojas; }
    Hierba* hierba() const { return _hierba; }
    const std::shared_ptr<Terreno>& suelo() const { return _suelo; }
    Cuerpo* cuerpo() const { return _cuerpo; }
    const std::string& clave_cuerpo() const { return _clave_cuerpo; }
    double t() const { return _t; }
    double cerca() const { return _cerca; }
    double giro_cuerpo() const { return _giro_cuerpo; }

protected:
    void _process(double delta) override;

private:
    struct Figura {
        std::string clase;
        engine::Dictionary equip;
        int genero = 0;
    };

    void _construir(engine::Node3D* raiz);
    void _paso(double dt);
    void _crear_cuerpo(const Figura& f);
    void _colocar_cuerpo();
    bool _movil() const;

    engine::Node3D* _escena = nullptr;
    engine::Camera3D* _camara = nullptr;
    engine::Node3D* _foco = nullptr;
    engine::DirectionalLight3D* _sol = nullptr;
    engine::CPUParticles3D* _hojas = nullptr;
    Hierba* _hierba = nullptr;
    std::shared_ptr<Terreno> _suelo;
    double _t = 0.0;
    Cuerpo* _cuerpo = nullptr;
    std::string _clave_cuerpo;
    double _giro_cuerpo = 0.0;
    double _cerca = 0.0;
    // A figure asked for before the scene was built; made with the scene.
    std::optional<Figura> _pendiente;
    std::optional<engine::Dictionary> _mapa_fijo;
};

}  // namespace tolvane
