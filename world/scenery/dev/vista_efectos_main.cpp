// vista_efectos: plays each effect on a zone's ground, seen through the world scene's camera, to
// look at the effects before the world scene exists.
//
//   vista_efectos [engine arguments] -- [zona] [--lista] [--efecto=nombre] [--una-vez]
//                 [--lento=factor] [--momento=segundos --captura=archivo.png]
//
// The zone defaults to "campos". Without --efecto every demo plays in turn; --lista prints their
// names. Demos loop until the window closes; with --una-vez each plays one round and the program
// ends after the last. --lento=0.25 runs the clock at a quarter of real time. With --captura the
// frame `--momento` seconds into the demo (0.5 unless given) is saved as PNG (a user://, res://
// or relative path) and the program ends; the clock then steps 1/30 s per frame unless
// --fixed-fps says otherwise, so a capture shows the same moment on any machine.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/io/paths.h"
#include "engine/platform/engine_args.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/os.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/dev/demos_efectos.h"
#include "world/scenery/dev/vista.h"
#include "world/scenery/vista_suelo.h"

namespace {

using tolvane::demos::Demo;

struct Opciones {
    std::string zona = "campos";
    std::string efecto;
    std::string captura;
    float momento = 0.5f;
    float lento = 1.0f;
    bool lista = false;
    bool una_vez = false;
};

// The demos and, when asked, one frame of them saved.
class VistaEfectos : public tolvane::VistaSuelo {
public:
    VistaEfectos(const Opciones& o, std::vector<Demo> demos, double paso_real)
        : VistaSuelo(o.zona), _captura(o.captura), _momento(o.momento), _paso_real(paso_real) {
        const tolvane::demos::Sitios sitios = tolvane::demos::preparar(*this);
        const bool en_bucle = !o.una_vez || !_captura.empty();
        _teatro = add_child<tolvane::demos::Teatro>(std::move(demos), sitios, this, en_bucle);
        set_process_priority(1);  // after the theatre's step, so the moment is this frame's
    }

protected:
    void _process(double) override {
        pausar();
        if (_captura.empty()) {
            if (_teatro->terminado()) get_tree()->quit();
            return;
        }
        if (_pedida || _teatro->rondas() == 0 || _teatro->tiempo() < _momento) return;
        _pedida = true;
        tolvane::vista::capturar(*this, _captura, "VistaEfectos");
    }

private:
    // In slow motion the clock steps a fixed fraction of a frame, which the engine does not pace
    // against real time; holding each frame to its real length keeps the motion slow rather than
    // as fast as the machine draws.
    void pausar() {
        if (_paso_real <= 0.0) return;
        const auto ahora = std::chrono::steady_clock::now();
        if (_ultimo) {
            const auto fin = *_ultimo + std::chrono::duration<double>(_paso_real);
            if (ahora < fin) std::this_thread::sleep_until(fin);
        }
        _ultimo = std::chrono::steady_clock::now();
    }

    tolvane::demos::Teatro* _teatro = nullptr;
    std::string _captura;
    float _momento = 0.5f;
    double _paso_real = 0.0;
    std::optional<std::chrono::steady_clock::time_point> _ultimo;
    bool _pedida = false;
};

Opciones leer_opciones() {
    Opciones o;
    for (const std::string& a : engine::OS::user_args()) {
        if (a.rfind("--captura=", 0) == 0) {
            o.captura = a.substr(10);
        } else if (a.rfind("--efecto=", 0) == 0) {
            o.efecto = a.substr(9);
        } else if (a.rfind("--momento=", 0) == 0) {
            if (auto s = tolvane::vista::numero(a, 10, 0.0, 1e6, "VistaEfectos", "Momento",
                                                "se usa 0.5 s"))
                o.momento = float(*s);
        } else if (a.rfind("--lento=", 0) == 0) {
            // Above 0.01, so that the fixed step stays a sane number of frames per second.
            if (auto f = tolvane::vista::numero(a, 8, 0.01, 1.0, "VistaEfectos", "Factor lento",
                                                "se juega a velocidad real"))
                o.lento = float(*f);
        } else if (a == "--lista") {
            o.lista = true;
        } else if (a == "--una-vez") {
            o.una_vez = true;
        } else if (!a.empty() && a[0] != '-') {
            o.zona = a;
        } else {
            engine::log_warning("[VistaEfectos] Opción desconocida: " + engine::escape_controls(a) +
                                "; se ignora.");
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    engine::EngineArgs args = tolvane::vista::iniciar(argc, argv);
    const Opciones o = leer_opciones();
    std::vector<Demo> demos = tolvane::demos::todas();
    if (o.lista) {
        for (const Demo& d : demos) std::printf("%.*s\n", int(d.nombre.size()), d.nombre.data());
        return 0;
    }
    if (!o.efecto.empty()) {
        auto it = std::find_if(demos.begin(), demos.end(),
                               [&](const Demo& d) { return d.nombre == o.efecto; });
        if (it == demos.end())
            engine::log_warning("[VistaEfectos] No hay una demo llamada " +
                                engine::escape_controls(o.efecto) + "; se juegan todas.");
        else
            demos = {*it};
    }
    // Slow motion: the clock steps `lento` of each frame's real length, at the frame rate the
    // run would have had; a capture keeps its 1/30 s frames of real time.
    if (!o.captura.empty() && args.fixed_fps <= 0) args.fixed_fps = 30;
    double paso_real = 0.0;
    if (o.lento < 1.0f) {
        const int real = args.fixed_fps > 0 ? args.fixed_fps : 60;
        args.fixed_fps = std::max(1, int(std::lround(double(real) / double(o.lento))));
        if (o.captura.empty()) paso_real = 1.0 / double(real);
    }
    return tolvane::vista::ejecutar(args, "Efectos: " + o.zona, "VistaEfectos", [&] {
        return std::make_unique<VistaEfectos>(o, std::move(demos), paso_real);
    });
}
