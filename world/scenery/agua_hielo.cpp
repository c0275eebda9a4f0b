// The ice sheet: a flat polygon of lit ice a little above its record's height.
#include <cmath>
#include <vector>

#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/core/noise.h"
#include "engine/core/polygon.h"
#include "engine/core/record.h"
#include "engine/io/image.h"
#include "world/scenery/agua.h"

namespace tolvane {

using engine::Color;
using engine::Variant;
using engine::Vector2;

namespace {

// Side of the square ice image in pixels, and also the period over which its noise is made to
// repeat.
constexpr int LADO_HIELO = 512;

}  // namespace

const engine::TextureRef& Agua::_textura_hielo() {
    // Built once, on first use, and shared by every ice sheet. That first call makes 512 x 512 x 4
    // noise lookups, about a million.
    static engine::TextureRef tex = [] {
        engine::Noise ruido(41);
        ruido.set_frequency(0.02);
        ruido.set_octaves(4);
        const Color a(0.28f, 0.45f, 0.6f), b(0.55f, 0.72f, 0.84f);
        const double l = LADO_HIELO;
        engine::Image img =
            engine::Image::create(LADO_HIELO, LADO_HIELO, engine::Image::FORMAT_RGBA8);
        for (int y = 0; y < LADO_HIELO; ++y)
            for (int x = 0; x < LADO_HIELO; ++x) {
                // Four periodic copies blended by distance to the edges: the image tiles.
                const double u = x / l, v = y / l;
                // At x = 0 the weights leave the samples at noise x = 0, and at x = 512 they would
                // leave those at 512 - 512 = 0, so opposite edges meet without a seam. The same
                // holds for y.
                const double n =
                    ruido.get(x, y) * (1 - u) * (1 - v) + ruido.get(x - l, y) * u * (1 - v) +
                    ruido.get(x, y - l) * (1 - u) * v + ruido.get(x - l, y - l) * u * v;
                // The 1.6 widens the contrast: n = 0 gives the middle colour, and n beyond 0.625
                // either way is clamped to one of the end colours.
                const float t = float(std::clamp(0.5 + 0.5 * n * 1.6, 0.0, 1.0));
                img.set_pixel(x, y, a.lerp(b, t));
            }
        auto t = engine::Texture::create(std::move(img));
        // The sheet's UVs are ground coordinates that run far outside 0 to 1, so the texture has
        // to wrap.
        t->repeat = true;
        t->mipmaps = true;
        return t;
    }();
    return tex;
}

engine::MeshInstance3D* Agua::hielo(engine::Node3D& padre, const Variant& d) {
    const engine::Dictionary* rec = d.as_dictionary();
    if (!rec) {
        if (!d.is_nil()) engine::log_warning("[Agua] hielo no es un mapa; no se pone hielo.");
        return nullptr;
    }
    const double y = _numero(*rec, "y", 0.0, "La y de hielo");
    // Unlike lamina(), the height goes into the vertices and the node stays at its parent's
    // origin.
    engine::MeshArrays a = _hoja(_borde(*rec, "hielo"), float(y) + SOBRE_HIELO);
    if (a.indices.empty()) return nullptr;
    auto m = engine::StandardMaterial3D::create();
    m->name = "hielo";
    m->albedo_texture = _textura_hielo();
    // One repeat of the image spans 1 / REPETICION_HIELO units of ground, whatever the sheet's
    // size.
    m->uv1_scale = {REPETICION_HIELO, REPETICION_HIELO, 1.0f};
    m->roughness = 0.08f;
    m->metallic = 0.15f;
    m->specular = 0.9f;
    m->cast_shadow = false;
    auto nodo = std::make_unique<engine::MeshInstance3D>("Hielo");
    nodo->set_mesh(engine::PrimitiveMeshes::mesh(std::move(a), m, "hielo"));
    nodo->set_cast_shadows(false);
    return static_cast<engine::MeshInstance3D*>(padre.add_child(std::move(nodo)));
}

}  // namespace tolvane
