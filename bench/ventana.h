#pragma once
// What the drawing benchmarks share: one 1280x720 window for every GL benchmark of a program,
// the packaged assets, a frame timed to the GPU's end, and the field zone under the game camera.

#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/3d/node_3d.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/dev/demos_efectos.h"
#include "world/scenery/vista_suelo.h"

namespace bench {

// The source tree's assets/, compiled in, so a benchmark runs from any folder.
inline std::filesystem::path assets() {
    return TOLVANE_ASSETS_DIR;
}

// The program's window, made by the first call; null without a display (the benchmark then
// skips with a message and the program still ends well).
inline engine::Renderer* renderer(const char* title) {
    struct Ventana {
        std::unique_ptr<engine::SdlDisplay> display;
        explicit Ventana(const char* title) {
            engine::Paths::set_res_root(assets());
            engine::Render3D::install();
            engine::SdlDisplay::Options o;
            o.title = title;
            o.size = {1280, 720};
            o.resizable = false;
            o.vsync = false;
            engine::LogCapture quiet;  // missing texture photographs, driver notes
            display = engine::SdlDisplay::create(o);
        }
    };
    static Ventana v(title);
    return v.display ? v.display->renderer() : nullptr;
}

// Seconds of one frame, until the GPU has finished it.
inline double segundos_de(engine::Renderer& r, engine::SceneTree& tree) {
    const auto t0 = std::chrono::steady_clock::now();
    r.render_frame(tree);
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The field zone under the game camera, and a node to hang the load on.
struct Campo {
    engine::SceneTree tree;
    tolvane::VistaSuelo* vista = nullptr;
    engine::Vector3 centro{0.0f};
    engine::Node3D* carga = nullptr;
    Campo() {
        vista = static_cast<tolvane::VistaSuelo*>(
            tree.root()->add_child(std::make_unique<tolvane::VistaSuelo>("campos")));
        centro = tolvane::demos::preparar(*vista).llano;
        carga = vista->add_child<engine::Node3D>("Carga");
    }
    // A few short frames: emitters give birth to their particles, nothing has time to end.
    void asentar() {
        for (int i = 0; i < 3; ++i) tree.frame(1.0 / 60.0);
    }
};

// A user folder of the run's own, removed at exit: the settings the services write go there.
struct CarpetaUsuario {
    std::filesystem::path ruta;
    explicit CarpetaUsuario(const std::string& nombre)
        : ruta(std::filesystem::temp_directory_path() / nombre) {
        std::filesystem::create_directories(ruta);
    }
    ~CarpetaUsuario() {
        std::error_code e;
        std::filesystem::remove_all(ruta, e);
    }
};

}  // namespace bench
