// The client's entry point: the engine first, then the long-lived services in their order of
// dependence, then the first scene.

#include <memory>

#include "app/servicios.h"
#include "engine/3d/scene_template.h"
#include "engine/audio/audio_server.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/pack.h"
#include "engine/io/paths.h"
#include "engine/platform/display.h"
#include "engine/platform/engine_args.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/os.h"
#include "engine/platform/sdl_display.h"
#include "engine/platform/windowed_gui.h"
#include "engine/render/render_3d.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/mapa.h"
#include "world/scenery/taller.h"
#include "world/scenery/velo.h"

int main(int argc, char** argv) {
    engine::OS::init(argc, argv);
    engine::EngineArgs args = engine::parse_engine_args(engine::OS::cmdline_args());

    engine::Paths::set_res_root(engine::OS::executable_dir() / "assets");
    if (!args.user_dir.empty()) engine::Paths::set_user_root(args.user_dir);
    // A code pack restarted into is the base of res://: its files stand in for the packaged ones.
    if (!args.main_pack.empty() && !engine::Pack::mount(args.main_pack, true))
        engine::log_warning("[App] --main-pack " + args.main_pack +
                            " no se pudo montar; se usan los archivos empaquetados.");
    if (args.fixed_fps > 0) engine::Clock::use_manual();

    // The 3D world is drawn by the engine's forward renderer in every window.
    engine::Render3D::install();
    // Models load through the resource loader, in the background too (loading screens).
    engine::SceneTemplate::register_formats();
    // The veil's camera and player points exist before any shader that reads them is built.
    tolvane::Velo::declarar_globales();
    // Zone maps dress their smithy through this hook, so the props do not depend on it.
    tolvane::Mapa::taller = &tolvane::Taller::montar;
    // A window unless told otherwise or there is nowhere to show one.
    std::unique_ptr<engine::Display> display;
    if (!args.headless) {
        engine::SdlDisplay::Options window;
        window.title = "Tolvane World";
        if (args.resolution.x > 0 && args.resolution.y > 0) window.size = args.resolution;
        display = engine::SdlDisplay::create(window);
        if (!display) engine::log_warning("[App] No window can be opened: running headless.");
    }
    if (!display) display = std::make_unique<engine::HeadlessDisplay>();
    if (args.resolution.x > 0 && args.resolution.y > 0) display->set_size(args.resolution);
    engine::Display::set(std::move(display));
    // Sound plays on the real device; headless runs mix into SDL's dummy driver.
    engine::AudioServer::get().open_device(args.headless);

    engine::SceneTree tree;
    // The interface of this tree; its content scale is the Display's, set by GameConfig.
    engine::WindowedGui gui(tree);
    tolvane::crear_servicios(tree);
    tolvane::abrir_primera_escena(tree);
    const int code = engine::run_main_loop(tree, args);
    // The window and its GL context go while SDL and the tree's resources are still whole.
    engine::Display::set(nullptr);
    return code;
}
