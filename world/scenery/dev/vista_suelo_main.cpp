// vista_suelo: shows a zone's ground (its terrain, map, ambience and skirt) in a window, from a
// camera that circles the zone slowly, before the world scene exists.
//
//   vista_suelo [engine arguments] -- [zona] [--juego] [--captura=archivo.png] [--abismo=tipo]
//
// The zone defaults to "campos". With --juego the world scene's camera crosses the zone from
// west to east along its middle, as a player walking it would see it. With --captura the third
// frame is saved as PNG (a user://, res:// or relative path) and the program ends. --abismo
// shows that abyss look (magma, nubes, vacio, sima, arena, nucleo, veta, cosmos, glaciar) under
// the zone whatever its map says. The map's weather follows the view's focus, where a stand-in
// player stands among veiled pillars.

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
#include "world/scenery/dev/vista.h"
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
        tolvane::vista::capturar(*this, _captura, "VistaSuelo");
    }

private:
    std::string _captura;
    bool _juego = false;
    float _giro = 0.0f;
    int _frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
    engine::EngineArgs args = tolvane::vista::iniciar(argc, argv);
    std::string zona = "campos", captura;
    bool juego = false;
    for (const std::string& a : engine::OS::user_args()) {
        if (a.rfind("--captura=", 0) == 0)
            captura = a.substr(10);
        else if (a.rfind("--abismo=", 0) == 0)
            tolvane::VistaSuelo::abismo_tipo = a.substr(9);
        else if (a == "--juego")
            juego = true;
        else if (!a.empty() && a[0] != '-')
            zona = a;
    }
    return tolvane::vista::ejecutar(args, "Suelo: " + zona, "VistaSuelo",
                                    [&] { return std::make_unique<Vuelta>(zona, captura, juego); });
}
