#pragma once
// What the development views share: the window and main loop around their scene, the picture
// option, and the reading of a numeric option. Development programs only.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/io/paths.h"
#include "engine/platform/display.h"
#include "engine/platform/engine_args.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/os.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace tolvane::vista {

// The engine's arguments, with the packaged files and the user folder in place. Call first.
inline engine::EngineArgs iniciar(int argc, char** argv) {
    engine::OS::init(argc, argv);
    engine::EngineArgs args = engine::parse_engine_args(engine::OS::cmdline_args());
    engine::Paths::set_res_root(TOLVANE_ASSETS_DIR);
    if (!args.user_dir.empty()) engine::Paths::set_user_root(args.user_dir);
    return args;
}

// Opens a 1280x720 window (or the arguments' size), runs the scene `crear` makes under the main
// loop and closes; 1 when no window opens. `etiqueta` names the program in its log lines.
inline int ejecutar(const engine::EngineArgs& args, const std::string& titulo,
                    std::string_view etiqueta,
                    const std::function<std::unique_ptr<engine::Node>()>& crear) {
    engine::Render3D::install();
    engine::SdlDisplay::Options window;
    window.title = titulo;
    window.size = {1280, 720};
    if (args.resolution.x > 0 && args.resolution.y > 0) window.size = args.resolution;
    auto display = engine::SdlDisplay::create(window);
    if (!display) {
        engine::log_error("[" + std::string(etiqueta) + "] No se puede abrir una ventana.");
        return 1;
    }
    engine::Display::set(std::move(display));
    int code = 0;
    {
        engine::SceneTree tree;
        tree.change_scene_to(crear());
        code = engine::run_main_loop(tree, args);
    }
    engine::Display::set(nullptr);
    return code;
}

// Saves this frame as a PNG at `archivo` and ends the program once it is written; without a
// window, warns and ends with 1.
inline void capturar(engine::Node& n, const std::string& archivo, std::string_view etiqueta) {
    if (auto* d = engine::Display::get(); d && d->renderer()) {
        d->renderer()->request_screenshot(archivo);
        n.get_tree()->create_timer(0.0)->timeout.connect({&n, [&n] { n.get_tree()->quit(); }});
    } else {
        engine::log_warning("[" + std::string(etiqueta) + "] No hay ventana; no se captura nada.");
        n.get_tree()->quit(1);
    }
}

// The number after the option's `prefijo` characters when it is finite and in [minimo, maximo];
// otherwise nothing, with a warning naming the fallback `si_no`.
inline std::optional<double> numero(const std::string& opcion, size_t prefijo, double minimo,
                                    double maximo, std::string_view etiqueta, std::string_view que,
                                    std::string_view si_no) {
    char* fin = nullptr;
    const char* inicio = opcion.c_str() + prefijo;
    const double v = std::strtod(inicio, &fin);
    if (fin && *fin == '\0' && fin != inicio && std::isfinite(v) && v >= minimo && v <= maximo)
        return v;
    engine::log_warning("[" + std::string(etiqueta) + "] " + std::string(que) +
                        " no válido: " + engine::escape_controls(opcion.substr(prefijo)) + "; " +
                        std::string(si_no) + ".");
    return std::nullopt;
}

// A view's --shot=archivo.png and --shot-delay=segundos: the frame that many seconds in is saved
// (capturar) and the program ends. Without --shot nothing is taken.
struct Foto {
    std::string archivo;
    float momento = 3.0f;
    bool pedida = false;

    static Foto leer(float momento, std::string_view etiqueta) {
        Foto f;
        f.momento = momento;
        for (const std::string& a : engine::OS::user_args()) {
            if (a.rfind("--shot=", 0) == 0) {
                f.archivo = a.substr(7);
            } else if (a.rfind("--shot-delay=", 0) == 0) {
                if (auto v = numero(a, 13, 0.0, 1e6, etiqueta, "Momento",
                                    engine::vformat("se usan %g s", double(momento))))
                    f.momento = float(*v);
            }
        }
        return f;
    }
    // Once the view's clock t has reached the moment.
    void tocar(engine::Node& n, double t, std::string_view etiqueta) {
        if (archivo.empty() || pedida || t < momento) return;
        pedida = true;
        capturar(n, archivo, etiqueta);
    }
};

}  // namespace tolvane::vista
