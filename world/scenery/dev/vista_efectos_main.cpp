// vista_efectos: plays each effect primitive in a loop on a zone's ground, seen through the
// world scene's camera, to look at the effects before the world scene exists.
//
//   vista_efectos [engine arguments] -- [zona] [--efecto=nombre] [--lista]
//                 [--momento=segundos --captura=archivo.png]
//
// The zone defaults to "campos". Without --efecto every demo plays in turn; --lista prints their
// names. With --captura the frame `--momento` seconds into the demo (0.5 unless given) is saved
// as PNG (a user://, res:// or relative path) and the program ends; the clock then steps 1/30 s
// per frame unless --fixed-fps says otherwise, so a capture shows the same moment on any machine.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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
#include "world/scenery/vista_suelo.h"

namespace {

using tolvane::demos::Demo;
using tolvane::demos::Ronda;

// The scenery demos and the class mote, which lives in the effects library.
class VistaEfectos : public tolvane::VistaSuelo {
public:
    VistaEfectos(const std::string& zona, std::vector<Demo> demos, bool uno_solo,
                 std::string captura, float momento)
        : VistaSuelo(zona), _captura(std::move(captura)), _momento(momento) {
        const engine::Vector3 centro = tolvane::demos::preparar(*this);
        _teatro = add_child<tolvane::demos::Teatro>(std::move(demos), centro, uno_solo);
        set_process_priority(1);  // after the theatre's step, so the moment is this frame's
    }

protected:
    void _process(double) override {
        if (_captura.empty() || _pedida || _teatro->rondas() == 0 || _teatro->tiempo() < _momento)
            return;
        _pedida = true;
        if (auto* d = engine::Display::get(); d && d->renderer()) {
            d->renderer()->request_screenshot(_captura);
            get_tree()->create_timer(0.0)->timeout.connect({this, [this] { get_tree()->quit(); }});
        } else {
            engine::log_warning("[VistaEfectos] No hay ventana; no se captura nada.");
            get_tree()->quit(1);
        }
    }

private:
    tolvane::demos::Teatro* _teatro = nullptr;
    std::string _captura;
    float _momento = 0.5f;
    bool _pedida = false;
};

}  // namespace

int main(int argc, char** argv) {
    engine::OS::init(argc, argv);
    engine::EngineArgs args = engine::parse_engine_args(engine::OS::cmdline_args());
    engine::Paths::set_res_root(TOLVANE_ASSETS_DIR);
    if (!args.user_dir.empty()) engine::Paths::set_user_root(args.user_dir);
    std::string zona = "campos", captura, efecto;
    float momento = 0.5f;
    bool lista = false;
    for (const std::string& a : engine::OS::user_args()) {
        if (a.rfind("--captura=", 0) == 0) {
            captura = a.substr(10);
        } else if (a.rfind("--efecto=", 0) == 0) {
            efecto = a.substr(9);
        } else if (a.rfind("--momento=", 0) == 0) {
            char* fin = nullptr;
            const double s = std::strtod(a.c_str() + 10, &fin);
            if (fin && *fin == '\0' && fin != a.c_str() + 10 && std::isfinite(s) && s >= 0.0 &&
                s < 1e6)
                momento = float(s);
            else
                engine::log_warning("[VistaEfectos] Momento no válido: " +
                                    engine::escape_controls(a.substr(10)) + "; se usa 0.5 s.");
        } else if (a == "--lista") {
            lista = true;
        } else if (!a.empty() && a[0] != '-') {
            zona = a;
        } else {
            engine::log_warning("[VistaEfectos] Opción desconocida: " + engine::escape_controls(a) +
                                "; se ignora.");
        }
    }
    std::vector<Demo> demos(tolvane::demos::DEMOS.begin(), tolvane::demos::DEMOS.end());
    if (lista) {
        for (const Demo& d : demos) std::printf("%.*s\n", int(d.nombre.size()), d.nombre.data());
        return 0;
    }
    bool uno_solo = false;
    if (!efecto.empty()) {
        auto it = std::find_if(demos.begin(), demos.end(),
                               [&](const Demo& d) { return d.nombre == efecto; });
        if (it == demos.end()) {
            engine::log_warning("[VistaEfectos] No hay una demo llamada " +
                                engine::escape_controls(efecto) + "; se juegan todas.");
        } else {
            demos = {*it};
            uno_solo = true;
        }
    }
    if (!captura.empty() && args.fixed_fps <= 0) args.fixed_fps = 30;
    engine::Render3D::install();
    engine::SdlDisplay::Options window;
    window.title = "Efectos: " + zona;
    window.size = {1280, 720};
    if (args.resolution.x > 0 && args.resolution.y > 0) window.size = args.resolution;
    auto display = engine::SdlDisplay::create(window);
    if (!display) {
        engine::log_error("[VistaEfectos] No se puede abrir una ventana.");
        return 1;
    }
    engine::Display::set(std::move(display));
    int code = 0;
    {
        engine::SceneTree tree;
        tree.change_scene_to(
            std::make_unique<VistaEfectos>(zona, std::move(demos), uno_solo, captura, momento));
        code = engine::run_main_loop(tree, args);
    }
    engine::Display::set(nullptr);
    return code;
}
