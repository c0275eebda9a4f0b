#include "world/scenery/efectos.h"

#include <algorithm>
#include <cmath>

#include "core/game_config.h"
#include "engine/core/variant.h"
#include "engine/gfx/shader_globals.h"
#include "engine/io/image.h"
#include "world/scenery/efectos_jefe.h"

namespace tolvane {

using engine::ShaderGlobals;

void Efectos::asegurar_globales() {
    // The registry may have been emptied behind the flag (tests do), so each name is checked.
    if (_globales && ShaderGlobals::has(ALT_TEX)) return;
    if (!ShaderGlobals::has(ALT_TEX)) {
        ShaderGlobals::Texture ceros;
        ceros.image = engine::Image::create(2, 2, engine::Image::FORMAT_RF);
        ceros.filter_linear = true;
        ceros.repeat = false;
        ceros.mipmaps = false;
        ceros.half_float = true;
        ShaderGlobals::add(ALT_TEX, std::move(ceros));
    }
    if (!ShaderGlobals::has(ALT_INFO))
        ShaderGlobals::add(ALT_INFO, ShaderGlobals::Kind::VEC4, engine::Array{0.0, 0.0, 0.0, 0.0});
    if (!ShaderGlobals::has(ALT_N))
        ShaderGlobals::add(ALT_N, ShaderGlobals::Kind::VEC2, engine::Vector2(2.0f, 2.0f));
    _globales = true;
}

static_assert(Efectos::COLOR_CLASE_FX.back().clase == "mob", "unknown classes fall back to mob");

engine::Color Efectos::color_clase(std::string_view clase) {
    for (const auto& c : COLOR_CLASE_FX)
        if (c.clase == clase) return c.color;
    return COLOR_CLASE_FX.back().color;
}

bool Efectos::movil() {
    const GameConfig* cfg = GameConfig::get();
    return cfg && cfg->es_movil();
}

engine::Vector3 Efectos::sobre_suelo(engine::Vector3 p, float alto) {
    const Terreno* t = EfectosJefe::suelo.get();
    if (!t || !std::isfinite(p.x) || !std::isfinite(p.z)) return p;
    p.y = std::max(p.y, float(t->altura(p.x, p.z)) + alto);
    return p;
}

}  // namespace tolvane
