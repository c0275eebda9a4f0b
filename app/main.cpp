// The client's entry point: the engine first, then the long-lived services in their order of
// dependence, then the first scene.

#include <memory>

#include "app/servicios.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/display.h"
#include "engine/platform/engine_args.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_tree.h"

int main(int argc, char** argv) {
    engine::OS::init(argc, argv);
    engine::EngineArgs args = engine::parse_engine_args(engine::OS::cmdline_args());

    engine::Paths::set_res_root(engine::OS::executable_dir() / "assets");
    if (!args.user_dir.empty()) engine::Paths::set_user_root(args.user_dir);
    if (args.fixed_fps > 0) engine::Clock::use_manual();

    // The SDL window arrives with the interface toolkit; until then every run is headless.
    auto display = std::make_unique<engine::HeadlessDisplay>();
    if (args.resolution.x > 0 && args.resolution.y > 0) display->set_size(args.resolution);
    engine::Display::set(std::move(display));

    engine::SceneTree tree;
    tolvane::crear_servicios(tree);
    tolvane::abrir_primera_escena(tree);
    return engine::run_main_loop(tree, args);
}
