// vista_suelo: shows a zone's ground (its terrain, map, ambience and skirt) in a window, from a
// camera that circles the zone slowly, before the world scene exists.
//
//   vista_suelo [engine arguments] -- [zona] [--juego] [--en=x,z] [--captura=archivo.png]
//               [--fotograma=n] [--abismo=tipo]
//
// The zone defaults to "campos". With --juego the world scene's camera crosses the zone from
// west to east along its middle, as a player walking it would see it; --en starts the walk at
// the ground point (x, z) instead (and holds it there when capturing). With --captura frame n
// (--fotograma, 3 by default) is saved as PNG (a user://, res:// or relative path) and the
// program ends. --abismo
// shows that abyss look (magma, nubes, vacio, sima, arena, nucleo, veta, cosmos, glaciar) under
// the zone whatever its map says. The map's weather follows the view's focus, where a stand-in
// player stands among veiled pillars.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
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
    struct Opciones {
        std::string captura;
        bool juego = false;
        int fotograma = 3;
        std::optional<engine::Vector2> en;
    };

    Vuelta(const std::string& zona, Opciones o) : VistaSuelo(zona), _o(std::move(o)) {
        tolvane::VeloMuestra::montar(this);
    }

protected:
    void _process(double delta) override {
        _giro += float(delta) * 6.0f;
        const tolvane::Terreno& t = *terreno();
        if (_o.en && !_o.captura.empty()) {
            // A picture of one spot: the camera holds still over it.
            camara_de_juego(_o.en->x, _o.en->y);
        } else if (_o.juego || _o.en) {
            // Walking pace, back to the west edge at the east one.
            const float ancho = std::max(1.0f, t.size().x);
            const float x0 = _o.en ? _o.en->x - t.ox() : ancho * 0.5f;
            const float x = t.ox() + std::fmod(_giro / 6.0f * 5.0f + x0, ancho);
            camara_de_juego(x, _o.en ? _o.en->y : t.oz() + t.size().y * 0.5f);
        } else {
            const float lado = std::max(t.size().x, t.size().y);
            encuadrar(lado * 0.55f, lado * 0.3f, _giro);
        }
        if (_o.captura.empty() || ++_frames != _o.fotograma) return;
        tolvane::vista::capturar(*this, _o.captura, "VistaSuelo");
    }

private:
    Opciones _o;
    float _giro = 0.0f;
    int _frames = 0;
};

// "x,z" as two finite numbers; anything else warns and keeps the zone's middle.
std::optional<engine::Vector2> punto(const std::string& texto) {
    const size_t coma = texto.find(',');
    if (coma != std::string::npos) {
        const std::string x = "x=" + texto.substr(0, coma), z = "z=" + texto.substr(coma + 1);
        auto vx =
            tolvane::vista::numero(x, 2, -1e6, 1e6, "VistaSuelo", "Punto", "se usa el centro");
        auto vz =
            vx ? tolvane::vista::numero(z, 2, -1e6, 1e6, "VistaSuelo", "Punto", "se usa el centro")
               : std::nullopt;
        if (vx && vz) return engine::Vector2(float(*vx), float(*vz));
        return std::nullopt;
    }
    engine::log_warning("[VistaSuelo] Punto no válido: " + engine::escape_controls(texto) +
                        "; se usa el centro.");
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    engine::EngineArgs args = tolvane::vista::iniciar(argc, argv);
    std::string zona = "campos";
    Vuelta::Opciones o;
    for (const std::string& a : engine::OS::user_args()) {
        if (a.rfind("--captura=", 0) == 0)
            o.captura = a.substr(10);
        else if (a.rfind("--fotograma=", 0) == 0) {
            if (auto n = tolvane::vista::numero(a, 12, 1, 100000, "VistaSuelo", "Fotograma",
                                                "se captura el tercero"))
                o.fotograma = int(*n);
        } else if (a.rfind("--en=", 0) == 0)
            o.en = punto(a.substr(5));
        else if (a.rfind("--abismo=", 0) == 0)
            tolvane::VistaSuelo::abismo_tipo = a.substr(9);
        else if (a == "--juego")
            o.juego = true;
        else if (!a.empty() && a[0] != '-')
            zona = a;
    }
    return tolvane::vista::ejecutar(args, "Suelo: " + zona, "VistaSuelo",
                                    [&] { return std::make_unique<Vuelta>(zona, o); });
}
