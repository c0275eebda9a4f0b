// The terrain's global shader parameters, apart from the rest of the library: the terrain reader
// (and its fuzz target) needs them and nothing else of the effects.
#include "engine/core/variant.h"
#include "engine/gfx/shader_globals.h"
#include "engine/io/image.h"
#include "world/scenery/efectos.h"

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

}  // namespace tolvane
