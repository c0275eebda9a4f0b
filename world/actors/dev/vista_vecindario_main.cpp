// vista_vecindario: the hub town and its crowd in a window, with a stand-in player walking a loop
// through the square and the market street (the vendors greet it), under the game's camera.
//
//   vista_vecindario [engine arguments] -- [--tactil] [--diag-vecinos] [--camdist=metros]
//                    [--shot=archivo.png [--shot-delay=segundos]]
//
// --tactil gives touch mode's 25 people, --diag-vecinos the crowd's diagnostic line every 2 s,
// --camdist moves the camera back along its line of sight (18 m, the game's, unless given).
// With --shot the frame --shot-delay seconds in (12 unless given) is saved as PNG (a user://,
// res:// or relative path) and the program ends; the clock then steps 1/30 s per frame unless
// --fixed-fps says otherwise, so a picture shows the same moment on any machine.

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "core/game_config.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/cuerpo.h"
#include "world/actors/vecindario.h"
#include "world/scenery/dev/vista.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

namespace {

struct Opciones {
    tolvane::vista::Foto foto;
    float distancia = 18.0f;
};

// The stand-in's loop: an ellipse over the square and the market street, at a jog.
constexpr double CENTRO_Z = 40.0, RADIO_X = 7.0, RADIO_Z = 22.0, VELOCIDAD = 3.2;

class VistaVecindario : public tolvane::VistaSuelo {
public:
    explicit VistaVecindario(const Opciones& o) : VistaSuelo("ciudad"), _o(o) {}

protected:
    void _ready() override {
        _yo = add_child<tolvane::Cuerpo>("Jugador");
        _yo->preparar_jugador("guardian");
        _vecindario = add_child<tolvane::Vecindario>();
        _vecindario->montar(terreno(), _yo);
        _colocar(0.0);
    }

    void _process(double delta) override {
        _t += delta;
        _colocar(_t);
        _o.foto.tocar(*this, _t, "VistaVecindario");
    }

private:
    void _colocar(double t) {
        // The angle advances so the speed along the ellipse stays near VELOCIDAD.
        const double r = 0.5 * (RADIO_X + RADIO_Z);
        const double a = t * VELOCIDAD / r;
        const double x = RADIO_X * std::sin(a), z = CENTRO_Z - RADIO_Z * std::cos(a);
        const double dx = RADIO_X * std::cos(a), dz = RADIO_Z * std::sin(a);
        _yo->set_position({float(x), float(terreno()->altura(x, z)), float(z)});
        _yo->set_rotation(glm::angleAxis(float(std::atan2(-dx, -dz)), engine::Vector3(0, 1, 0)));
        _yo->estado("andar", VELOCIDAD);
        camara_de_juego(float(x), float(z));
        if (_o.distancia != 18.0f) {
            const engine::Vector3 f = foco();
            const float pitch = glm::radians(52.0f);
            camara()->set_position(f + engine::Vector3(0.0f, std::sin(pitch), std::cos(pitch)) *
                                           _o.distancia);
            camara()->look_at(f);
        }
    }

    Opciones _o;
    tolvane::Cuerpo* _yo = nullptr;
    tolvane::Vecindario* _vecindario = nullptr;
    double _t = 0.0;
};

Opciones leer_opciones() {
    Opciones o;
    o.foto = tolvane::vista::Foto::leer(12.0f, "VistaVecindario");
    for (const std::string& a : engine::OS::user_args()) {
        if (a.rfind("--camdist=", 0) == 0) {
            if (auto v = tolvane::vista::numero(a, 10, 2.0, 300.0, "VistaVecindario", "Distancia",
                                                "se usan 18 m"))
                o.distancia = float(*v);
        }
        // --tactil and --diag-vecinos are the configuration's to read.
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    engine::EngineArgs args = tolvane::vista::iniciar(argc, argv);
    const Opciones o = leer_opciones();
    if (!o.foto.archivo.empty() && args.fixed_fps <= 0) args.fixed_fps = 30;
    return tolvane::vista::ejecutar(args, "Vecindario: ciudad", "VistaVecindario", [&] {
        // The configuration answers touch mode and the diagnostic option, as in the game.
        auto raiz = std::make_unique<engine::Node>("Raiz");
        raiz->add_child<tolvane::GameConfig>();
        raiz->add_child<VistaVecindario>(o);
        return raiz;
    });
}
