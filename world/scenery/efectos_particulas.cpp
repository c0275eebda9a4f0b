// The particle side of Efectos: the dot texture, the four particle materials and the emitter
// built from a recipe map.

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/rng.h"
#include "engine/io/image.h"
#include "world/scenery/efectos.h"

namespace tolvane {

using engine::Color;
using engine::Dictionary;
using engine::Variant;
using engine::Vector3;

namespace {

// Turns a map of optional settings into a running particle emitter under a given parent. Lector
// reads the keys and puts defaults in place of bad values, then _particulas clamps the results,
// fills the emitter, adds it to the tree, places it and starts it. A burst is scheduled for
// removal; a continuous emitter stays until something else removes it. _continuas goes through the
// same path with a few keys forced on a copy of the recipe. The emitters share four materials and
// one white dot texture, so an effect's colour travels with its particles.
constexpr int LADO_PUNTO = 64;
// A recipe asking for more than this is a mistake rather than an effect.
constexpr int64_t N_MAX = 100000;

bool finito(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Reads a recipe key by key; a value of the wrong kind or not finite takes the default and is
// noted, so that one warning names the recipe.
struct Lector {
    // Held by reference, so the recipe must outlive the reader.
    const Dictionary& o;
    // Set by any failed read and never cleared. The readers use the comma operator to raise it and
    // return the default in one statement.
    bool malo = false;

    // A missing key gives the default silently; only a value that is present and unusable raises
    // the flag. NAN is the fallback for a wrong kind, so one finiteness test catches both cases.
    // Magnitudes above a million are refused too.
    float real(const char* k, float def) {
        const Variant v = o.get(k, Variant());
        if (v.is_nil()) return def;
        const double d = engine::record::real(v, NAN);
        if (!std::isfinite(d) || std::abs(d) > 1e6) return malo = true, def;
        return float(d);
    }
    bool booleano(const char* k, bool def) {
        const Variant v = o.get(k, Variant());
        if (v.is_nil()) return def;
        // Numbers are not taken as booleans: a 1 here counts as a wrong kind and gives the
        // default.
        if (!v.is_bool()) return malo = true, def;
        return v.to_bool();
    }
    int entero(const char* k, int def) {
        const Variant v = o.get(k, Variant());
        if (v.is_nil()) return def;
        // INT64_MIN marks a value that is no integer. Integers out of range are clamped without
        // raising the flag: -5 becomes 0 and 250000 becomes 100000.
        const int64_t i = engine::record::integer(v, INT64_MIN);
        if (i == INT64_MIN) return malo = true, def;
        return int(std::clamp<int64_t>(i, 0, N_MAX));
    }
    Vector3 vector(const char* k, Vector3 def) {
        const Variant v = o.get(k, Variant());
        if (v.is_nil()) return def;
        const bool forma =
            v.type() == Variant::VECTOR3 || (v.is_array() && v.to_array().size() == 3);
        const Vector3 r = v.to_vector3();
        // The shape is tested as well as the numbers, so the converted vector is used only when it
        // came from a vector or from an array of exactly three.
        if (!forma || !finito(r)) return malo = true, def;
        return r;
    }
    // [min, max] as an array of two numbers, or a 2D vector.
    std::array<float, 2> rango(const char* k, std::array<float, 2> def) {
        const Variant v = o.get(k, Variant());
        if (v.is_nil()) return def;
        if (v.type() == Variant::VECTOR2) {
            const engine::Vector2 r = v.to_vector2();
            if (!std::isfinite(r.x) || !std::isfinite(r.y)) return malo = true, def;
            return {r.x, r.y};
        }
        const engine::Array* a = v.as_array();
        if (!a || a->size() != 2) return malo = true, def;
        const double lo = engine::record::real((*a)[0], NAN),
                     hi = engine::record::real((*a)[1], NAN);
        if (!std::isfinite(lo) || !std::isfinite(hi)) return malo = true, def;
        return {float(lo), float(hi)};
    }
    Color color(const char* k, Color def) {
        const Variant v = o.get(k, Variant());
        if (v.is_nil()) return def;
        Color c = def;
        if (v.type() == Variant::COLOR) {
            c = v.to_color();
        } else if (const engine::Array* a = v.as_array(); a && (a->size() == 3 || a->size() == 4)) {
            c.r = float(engine::record::real((*a)[0], NAN));
            c.g = float(engine::record::real((*a)[1], NAN));
            c.b = float(engine::record::real((*a)[2], NAN));
            // Three components mean an opaque colour, whatever alpha the default has. A component
            // of the wrong kind becomes NAN and fails the test below, so the whole default is used
            // and never a mixture of the two.
            c.a = a->size() == 4 ? float(engine::record::real((*a)[3], NAN)) : 1.0f;
        } else {
            return malo = true, def;
        }
        if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) ||
            !std::isfinite(c.a))
            return malo = true, def;
        return c;
    }
};

// Seeds for the emitters, so that two bursts of one recipe do not draw the same pattern; from the
// library's generator, so a seeded test fixes them too.
engine::Rng& semillas() {
    return Efectos::_azar();
}

}  // namespace

int Efectos::cuenta_particulas(int n) {
    // Halves the count on mobile and never goes below 2: there 16 becomes 8 and 3 becomes 2, and a
    // recipe asking for 0 still gets 2 anywhere.
    return std::max(2, movil() ? n / 2 : n);
}

engine::TextureRef Efectos::_textura_punto() {
    static const engine::TextureRef punto = [] {
        engine::Image img =
            engine::Image::create(LADO_PUNTO, LADO_PUNTO, engine::Image::FORMAT_RGBA8);
        const float centro = LADO_PUNTO * 0.5f;
        for (int y = 0; y < LADO_PUNTO; ++y)
            for (int x = 0; x < LADO_PUNTO; ++x) {
                // r: the texel centre's distance from the middle, 1 at half the width.
                const float r = std::hypot(x + 0.5f - centro, y + 0.5f - centro) / centro;
                // Two straight slopes that meet at r = 0.35, where both give 0.6: a bright core
                // falling from 1, then a skirt falling to 0 at r = 1. The corners lie beyond 1 and
                // stay transparent, so the square's outline does not show.
                float a = 0.0f;
                if (r < 0.35f)
                    a = 1.0f - 0.4f * (r / 0.35f);
                else if (r < 1.0f)
                    a = 0.6f * (1.0f - r) / 0.65f;
                img.set_pixel(x, y, Color(1.0f, 1.0f, 1.0f, a));
            }
        auto t = engine::Texture::create(std::move(img));
        t->filter_linear = true;
        t->mipmaps = true;
        return t;
    }();
    return punto;
}

engine::MaterialRef Efectos::_material_particula(bool aditivo, bool escala) {
    static std::array<engine::MaterialRef, 4> cache;
    // The two flags form the index: additive without scale is 2, additive with scale is 3. It is a
    // reference, so the material built below is stored in its slot.
    engine::MaterialRef& m = cache[size_t(aditivo) * 2 + size_t(escala)];
    if (!m) {
        auto s = engine::StandardMaterial3D::create();
        s->name = std::string("particula_") + (aditivo ? "true" : "false") + "/" +
                  (escala ? "true" : "false");
        s->albedo_texture = _textura_punto();
        // Needed because the material is shared: the tint and the fade come from each particle's
        // colour and multiply the white dot.
        s->vertex_color_use_as_albedo = true;
        s->billboard = engine::StandardMaterial3D::BILLBOARD_ENABLED;
        s->billboard_keep_scale = escala;
        s->unshaded = true;
        s->set_transparency(engine::StandardMaterial3D::TRANSPARENCY_ALPHA);
        s->blend_mode = aditivo ? engine::Material::BLEND_ADD : engine::Material::BLEND_MIX;
        s->cull_mode = engine::Material::CULL_DISABLED;
        s->depth_test = true;
        // With the depth test on, walls still hide the particles; with writing off, overlapping
        // dots do not cut square holes in one another.
        s->depth_write = false;
        s->cast_shadow = false;
        m = std::move(s);
    }
    return m;
}

// Returns an emitter owned by padre, or null for a missing parent or a point that is not finite. A
// bad recipe value does not stop it. The pointer to a burst is good only until its scheduled
// removal.
engine::CPUParticles3D* Efectos::_particulas(engine::Node3D* padre, Vector3 pos,
                                             const Dictionary& o) {
    if (!padre) {
        engine::log_warning("[Efectos] Partículas sin nodo padre; no se crean.");
        return nullptr;
    }
    if (!finito(pos)) {
        engine::log_warning("[Efectos] Partículas en un punto no finito; no se crean.");
        return nullptr;
    }
    Lector l{o};
    const int n = l.entero("n", 16);
    const float vida = std::max(l.real("vida", 0.6f), 0.001f);
    const bool continuo = l.booleano("continuo", false);
    const float explosivo = std::clamp(l.real("explosivo", 0.95f), 0.0f, 1.0f);
    const Vector3 dir = l.vector("dir", {0.0f, 1.0f, 0.0f});
    const float abre = std::clamp(l.real("abre", 180.0f), 0.0f, 180.0f);
    const auto vel = l.rango("vel", {2.0f, 5.0f});
    const Vector3 grav = l.vector("grav", {0.0f, -6.0f, 0.0f});
    const auto tam = l.rango("tam", {0.15f, 0.35f});
    const float frenado = std::max(l.real("frenado", 0.0f), 0.0f);
    const bool con_radio = o.has("radio");
    const float radio = con_radio ? std::max(l.real("radio", 0.0f), 0.0f) : 0.0f;
    const Color color = l.color("color", Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The end colour defaults to the start colour just read, so a recipe that gives only one
    // colour keeps its hue while it fades.
    const Color fin = l.color("color_fin", color);
    const bool aditivo = l.booleano("aditivo", true);
    const bool escala = l.booleano("escala", false);
    // Must stay after the last read, or a bad value in a later key would go unreported.
    if (l.malo)
        engine::log_warning(
            "[Efectos] Receta de partículas con valores inválidos; se usan los de "
            "omisión.");

    auto e = std::make_unique<engine::CPUParticles3D>("Particulas");
    e->set_seed(semillas().randi() | (uint64_t(semillas().randi()) << 32));
    e->amount = cuenta_particulas(n);
    e->lifetime = vida;
    e->one_shot = !continuo;
    e->explosiveness = explosivo;
    // Particles live in world space, so those already born stay behind when the emitter moves.
    e->local_coords = false;
    e->direction = dir;
    e->spread = abre;
    e->initial_velocity_min = vel[0];
    e->initial_velocity_max = vel[1];
    e->gravity = grav;
    e->scale_amount_min = tam[0];
    e->scale_amount_max = tam[1];
    // 1 at birth to 0.2 at death, flat at both ends; the engine joins the points linearly.
    constexpr int PUNTOS = 9;
    for (int i = 0; i < PUNTOS; ++i) {
        const float t = float(i) / float(PUNTOS - 1);
        // A smoothstep turned downwards: t = 0 gives 1, t = 0.5 gives 1 - 0.8 * 0.5 = 0.6, and t =
        // 1 gives 0.2.
        e->scale_curve.emplace_back(t, 1.0f - 0.8f * t * t * (3.0f - 2.0f * t));
    }
    e->damping_min = e->damping_max = frenado;
    e->emission_sphere_radius = radio;
    // Every particle fades out whatever alpha the recipe gives its end colour.
    // Recipe colours are sRGB like every effect colour (a shader's `color`, _mat's albedo); the
    // colours of particles reach the shader as they are, so the ramp holds them linear.
    e->color_ramp = {{0.0f, color.to_linear()}, {1.0f, fin.to_linear().with_alpha(0.0f)}};
    // The second vector is a size, so the box reaches 12 to each side, 4 below the emitter and 12
    // above it.
    e->visibility_aabb = engine::AABB{Vector3(-12.0f, -4.0f, -12.0f), Vector3(24.0f, 16.0f, 24.0f)};
    e->set_material_override(_material_particula(aditivo, escala));
    e->set_cast_shadows(false);

    auto* emisor = static_cast<engine::CPUParticles3D*>(padre->add_child(std::move(e)));
    emisor->set_global_position(pos);
    // Started only once it is in place, because world-space particles keep the position where they
    // were born.
    emisor->restart();
    // The extra 0.4 s leaves time for particles born a little late to finish; a burst with the
    // default life of 0.6 s is removed after 1 s.
    if (!continuo) _borrar_en(padre, emisor, vida + 0.4f);
    return emisor;
}

// Makes a steady emitter that is a child of padre and moves with it. No removal is scheduled here,
// so it runs until it or its parent is freed.
engine::CPUParticles3D* Efectos::_continuas(engine::Node3D* padre, Vector3 local,
                                            const Dictionary& o) {
    if (!padre) {
        engine::log_warning("[Efectos] Partículas sin nodo padre; no se crean.");
        return nullptr;
    }
    if (!finito(local)) {
        engine::log_warning("[Efectos] Partículas en un punto no finito; no se crean.");
        return nullptr;
    }
    // Works on a copy, so the keys forced below do not show up in the caller's recipe.
    Dictionary receta = o.duplicate();
    receta.set("continuo", true);
    // Zero spreads the births evenly over the lifetime instead of releasing them together. This
    // key and the one above override the recipe, while escala is only filled in when absent.
    receta.set("explosivo", 0.0);
    if (!receta.has("escala")) receta.set("escala", true);
    engine::CPUParticles3D* e = _particulas(padre, padre->get_global_position() + local, receta);
    // The sum above ignores the parent's rotation and scale, so the true local position is set
    // here. For a parent at (10, 0, 0) scaled by 2 and a local (0, 1, 0), the emitter goes from
    // (10, 1, 0) to (10, 2, 0).
    if (e) e->set_position(local);
    return e;
}

}  // namespace tolvane
