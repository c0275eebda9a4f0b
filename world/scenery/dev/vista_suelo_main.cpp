// vista_suelo: shows a zone's ground (its terrain, map, ambience and skirt) in a window, from a
// camera that circles the zone slowly, before the world scene exists.
//
//   vista_suelo [engine arguments] -- [zona] [--juego] [--captura=archivo.png]
//
// The zone defaults to "campos". With --juego the world scene's camera crosses the zone from
// west to east along its middle, as a player walking it would see it. With --captura the third
// frame is saved as PNG (a user://, res:// or relative path) and the program ends. The map's
// weather follows the view's focus, where a stand-in player stands among veiled pillars.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/engine_args.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/os.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/terreno.h"
#include "world/scenery/velo_muestra.h"
#include "world/scenery/vista_suelo.h"

namespace {

class Vuelta : public tolvane::VistaSuelo {
public:
    Vuelta(const std::string& zona, std::string captura, bool juego)
        : VistaSuelo(zona), _captura(std::move(captura)), _juego(juego) {
        tolvane::VeloMuestra::montar(this);
    }

protected:
    void _process(double delta) override {
        _giro += float(delta) * 6.0f;
        const tolvane::Terreno& t = *terreno();
        if (_juego) {
            // Walking pace, back to the west edge at the east one.
            const float ancho = std::max(1.0f, t.size().x);
            const float x = t.ox() + std::fmod(_giro / 6.0f * 5.0f + ancho * 0.5f, ancho);
            camara_de_juego(x, t.oz() + t.size().y * 0.5f);
        } else {
            const float lado = std::max(t.size().x, t.size().y);
            encuadrar(lado * 0.55f, lado * 0.3f, _giro);
        }
        if (_captura.empty() || ++_frames != 3) return;
        if (auto* d = engine::Display::get(); d && d->renderer()) {
            d->renderer()->request_screenshot(_captura);
            get_tree()->create_timer(0.0)->timeout.connect({this, [this] { get_tree()->quit(); }});
        } else {
            engine::log_warning("[VistaSuelo] No window, nothing to capture.");
            get_tree()->quit(1);
        }
    }

private:
    std::string _captura;
    bool _juego = false;
    float _giro = 0.0f;
    int _frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
    engine::OS::init(argc, argv);
    engine::EngineArgs args = engine::parse_engine_args(engine::OS::cmdline_args());
    engine::Paths::set_res_root(TOLVANE_ASSETS_DIR);
    if (!args.user_dir.empty()) engine::Paths::set_user_root(args.user_dir);
    std::string zona = "campos", captura;
    bool juego = false;
    for (const std::string& a : engine::OS::user_args()) {
        if (a.rfind("--captura=", 0) == 0)
            captura = a.substr(10);
        else if (a == "--juego")
            juego = true;
        else if (!a.empty() && a[0] != '-')
            zona = a;
    }
    engine::Render3D::install();
    engine::SdlDisplay::Options window;
    window.title = "Suelo: " + zona;
    if (args.resolution.x > 0 && args.resolution.y > 0) window.size = args.resolution;
    auto display = engine::SdlDisplay::create(window);
    if (!display) {
        engine::log_error("vista_suelo: no window can be opened");
        return 1;
    }
    engine::Display::set(std::move(display));
    int code = 0;
    {
        engine::SceneTree tree;
        tree.change_scene_to(std::make_unique<Vuelta>(zona, captura, juego));
        code = engine::run_main_loop(tree, args);
    }
    engine::Display::set(nullptr);
    return code;
}
