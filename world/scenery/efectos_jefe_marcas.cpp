// EfectosJefe's procedural ground textures and the marks that project them onto the ground.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/core/noise.h"
#include "engine/core/rng.h"
#include "engine/scene/tween.h"
#include "world/scenery/efectos_jefe.h"

namespace tolvane {

using engine::Color;
using engine::Image;
using engine::TextureRef;
using engine::Vector2;
using engine::Vector3;

namespace {

// Paints crack, fissure and stain textures into images on first request, keeps them in one
// process-wide cache, and lays them on the ground as decals. The public marks fetch their
// textures, pick a yaw and hand over to _marca, which checks the values, creates the decal and
// schedules its fade and release. Glowing cracks and fissures are two decals with the same
// placement, a dark one and a shorter-lived light one. The painting uses fixed seeds, so a texture
// looks the same in every run, while the variant of a crack and the turn of cracks and stains come
// from the global generator.
constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
constexpr float FUNDIDO = 1.2f;      // the tint's fade at the end of a mark's life
constexpr float FUNDIDO_LUZ = 0.9f;  // its glow goes out first
constexpr float ALTO_MARCA = 8.0f;   // the projector box's height: slopes inside it are painted
// Emission energy of the light decal over cracks and fissures.
constexpr float BRILLO_GRIETA = 4.0f;

// The process-wide texture cache: a pair per key; a stain's albedo and light map sit under two
// keys with only `first` set.
std::unordered_map<std::string, EfectosJefe::Par>& cache() {
    // Built on the first call, so it exists however early a texture is requested.
    static std::unordered_map<std::string, EfectosJefe::Par> tex;
    return tex;
}

TextureRef textura(Image img) {
    auto t = engine::Texture::create(std::move(img));
    t->repeat = false;  // a mark's texture must not wrap back in at its edges
    return t;
}

constexpr Color TRANSPARENTE{0.0f, 0.0f, 0.0f, 0.0f};
constexpr Color NEGRO_OPACO{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Color BLANCO{1.0f, 1.0f, 1.0f, 1.0f};

Image lienzo(int ancho, int alto, Color fondo) {
    Image img = Image::create(ancho, alto, Image::FORMAT_RGBA8);  // all zero: transparent black
    // A new image is already transparent black, so filling it with that colour would be wasted
    // work.
    if (fondo != TRANSPARENTE) img.fill(fondo);
    return img;
}

float uniforme(engine::Rng& rng, double a, double b) {
    return float(rng.randf_range(a, b));
}

bool finito(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finito(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
bool finito(Color c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// FNV-1a: the stain noise must look the same in every run and build, which std::hash does not
// promise.
uint64_t hash_estable(const std::string& texto) {
    uint64_t h = 0xcbf29ce484222325ULL;
    // Read as unsigned char so that bytes above 127 hash alike on platforms where plain char is
    // signed.
    for (unsigned char c : texto) {
        // The xor comes before the multiplication, which is what makes this the 1a variant. The
        // product wraps modulo 2^64 by design. Any change here alters the look of every stain.
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// Smooth step from 0 at `desde` to 1 at `hasta`, flat at both ends; halfway gives 0.5. The two
// limits must differ, or the division has a zero divisor.
float suave(float desde, float hasta, float x) {
    float t = std::clamp((x - desde) / (hasta - desde), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

// --- textures ------------------------------------------------------------------------------------

void EfectosJefe::_sello(Image& img, Vector2 p, float radio, Color color) {
    if (!finito(p) || !std::isfinite(radio) || !finito(color)) {
        engine::log_warning(
            "[EfectosJefe] A stamp with a non-finite point, radius or colour is "
            "skipped.");
        return;
    }
    // An empty image or a negative radius draws nothing and gives no warning. Radius 0 still
    // reaches the centre texel.
    if (img.is_empty() || radio < 0.0f) return;
    const int w = img.get_width(), h = img.get_height();
    const int r = int(std::ceil(radio));
    // Centre clamped into a band around the image so a far point cannot overflow int; the loop
    // bounds then clip the stamp to the image.
    const float lim = float(std::max(w, h)) + radio + 2.0f;
    // For a 256-texel image and radius 5 the limit is 263, so a point at x = 1e12 becomes 263. Its
    // box then starts at 258, beyond the last column, and nothing is drawn.
    const int cx = int(std::floor(std::clamp(p.x, -lim, lim)));
    const int cy = int(std::floor(std::clamp(p.y, -lim, lim)));
    const bool opaco = color.a >= 1.0f;
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, h - 1); ++y)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, w - 1); ++x) {
            // Distances run from the whole texel that holds `p`, so stamps move in steps of one
            // texel.
            float dx = float(x - cx), dy = float(y - cy);
            float d = std::sqrt(dx * dx + dy * dy);
            if (d > radio) continue;
            Color antes = img.get_pixel(x, y);
            // A shortcut with the same result as the lines below, where the larger alpha would be
            // 1 anyway. It serves the opaque light maps, whose strokes therefore have hard edges.
            if (opaco && antes.a >= 1.0f) {
                img.set_pixel(x, y, color.with_alpha(1.0f));
                continue;
            }
            // The last texel of the radius is feathered: with radius 5, a texel at distance 3 gets
            // full strength and one at 4.47 gets 0.53. The colour is replaced, but the larger
            // alpha is kept, so overlapping stamps neither thin nor darken a stroke.
            float k = std::clamp(radio - d, 0.0f, 1.0f) * color.a;
            img.set_pixel(x, y, color.with_alpha(std::max(antes.a, k)));
        }
}

EfectosJefe::Par EfectosJefe::_grietas(int variante) {
    // The second modulo handles negative numbers: -1 gives -1, then 2. Key and seed both use the
    // normalised value, so equal variants share one entry.
    variante = ((variante % 3) + 3) % 3;
    const std::string clave = "grietas_" + std::to_string(variante);
    if (auto it = cache().find(clave); it != cache().end()) return it->second;

    constexpr int LADO = 256;
    Image alb = lienzo(LADO, LADO, TRANSPARENTE);
    Image luz = lienzo(LADO, LADO, NEGRO_OPACO);
    // One fixed seed per variant. Adding, removing or reordering any draw below changes the rest
    // of the picture.
    engine::Rng rng(uint64_t(7919 * (variante + 1)));

    constexpr Color CENTRO{0.06f, 0.045f, 0.035f};
    for (int y = 0; y < LADO; ++y)
        for (int x = 0; x < LADO; ++x) {
            // Distance from the centre in half-widths, so 1 is 128 texels. The dark core is capped
            // at alpha 0.92 out to about 0.15 and fades to nothing at 0.36, some 46 texels out.
            float r = std::hypot(float(x - 128), float(y - 128)) / 128.0f;
            if (r < 0.36f)
                alb.set_pixel(
                    x, y, CENTRO.with_alpha(std::clamp(1.6f * (1.0f - r / 0.36f), 0.0f, 0.92f)));
        }

    // A branch still to be drawn: its start in texels, its heading in radians, the stroke radius
    // at its base and its length in texels.
    struct Rama {
        Vector2 p;
        float rumbo, grosor, largo;
    };
    std::vector<Rama> pila;
    // Variants 0, 1 and 2 have 7, 8 and 9 main branches.
    const int k = 7 + variante;
    for (int i = 0; i < k; ++i) {
        // Headings are evenly spaced and then shifted by up to 0.3 radians. Even with 9 branches
        // the spacing is 0.7, so neighbours never swap places.
        float rumbo = TAU * float(i) / float(k) + uniforme(rng, -0.3, 0.3);
        // Between 92 and 123 texels long, so a main branch ends before the border, 128 texels from
        // the centre.
        pila.push_back({{128.0f, 128.0f}, rumbo, 3.6f, 256.0f * uniforme(rng, 0.36, 0.48)});
    }
    constexpr Color GRIETA{0.04f, 0.03f, 0.025f, 0.95f};
    while (!pila.empty()) {
        // A copy and not a reference: the entry is popped at once, and the push further down may
        // move the vector's storage.
        Rama b = pila.back();
        pila.pop_back();
        float andado = 0.0f, tramo = 0.0f;
        while (andado < b.largo) {
            // `tramo` counts down the texels to the next bend. It starts at 0, so a branch bends
            // on its first step and then after every 3 to 8 steps of 2 texels.
            tramo -= 2.0f;
            if (tramo <= 0.0f) {
                b.rumbo += uniforme(rng, -0.55, 0.55);
                tramo = uniforme(rng, 6.0, 16.0);
            }
            b.p += 2.0f * Vector2(std::cos(b.rumbo), std::sin(b.rumbo));
            andado += 2.0f;
            // The last step may overshoot a short side branch: the taper stops at a fifth.
            float g = b.grosor * (1.0f - 0.8f * std::min(andado / b.largo, 1.0f));
            // The dark stroke is wider than the light one, about 5 texels against 1.6 at the base
            // of a main branch, so the glow shows as a thin line inside the crack.
            _sello(alb, b.p, g + 1.4f, GRIETA);
            _sello(luz, b.p, std::max(0.6f, 0.45f * g), BLANCO);
            // The thickness test limits the forking: radii go from 3.6 to 1.98 to 1.09, so side
            // branches can fork once more and theirs cannot. This is also what makes the stack run
            // empty.
            if (b.grosor > 1.4f && rng.randf() < 0.035) {
                float giro = uniforme(rng, 0.5, 1.1);
                if (rng.randf() < 0.5) giro = -giro;
                // A fork gets part of the length its parent has left. On the parent's last step
                // that may be zero or less, and the fork then draws nothing.
                pila.push_back({b.p, b.rumbo + giro, 0.55f * b.grosor,
                                (b.largo - andado) * uniforme(rng, 0.35, 0.7)});
            }
        }
    }
    Par par{textura(std::move(alb)), textura(std::move(luz))};
    cache()[clave] = par;
    return par;
}

EfectosJefe::Par EfectosJefe::_fisura() {
    if (auto it = cache().find("fisura"); it != cache().end()) return it->second;

    constexpr int ANCHO = 96, ALTO = 384;
    Image alb = lienzo(ANCHO, ALTO, TRANSPARENTE);
    Image luz = lienzo(ANCHO, ALTO, NEGRO_OPACO);
    // The fixed seed makes the one shared fissure the same in every run.
    engine::Rng rng(4242);
    constexpr Color GRIETA{0.05f, 0.035f, 0.03f, 0.95f};
    float x = 48.0f;
    for (int y = 2; y <= 380; y += 2) {
        // The line drifts by up to 2.2 texels a step but stays between 28.8 and 67.2, which keeps
        // the stroke away from the side edges.
        x = std::clamp(x + uniforme(rng, -2.2, 2.2), 0.3f * ANCHO, 0.7f * ANCHO);
        // Thickest in the middle and about half as thick at the ends: 3.4 at y = 192 and 1.7 at y
        // = 2.
        float g = 3.4f * (1.0f - std::abs(float(y) - 192.0f) / 384.0f);
        _sello(alb, {x, float(y)}, g + 2.5f, GRIETA);
        _sello(luz, {x, float(y)}, std::max(0.8f, 0.5f * g), BLANCO);
        if (rng.randf() < 0.06) {
            float rumbo = std::numbers::pi_v<float> / 2.0f + uniforme(rng, 0.5, 1.2);
            if (rng.randf() < 0.5) rumbo = -rumbo;
            Vector2 q{x, float(y)};
            // The count is drawn once, in the initialiser. A twig of 6 to 16 steps is 12 to 32
            // texels long.
            for (int64_t n = rng.randi_range(6, 16); n > 0; --n) {
                rumbo += uniforme(rng, -0.4, 0.4);
                q += 2.0f * Vector2(std::cos(rumbo), std::sin(rumbo));
                // Twigs are stamped on the albedo only, so they stay dark when the fissure glows.
                _sello(alb, q, 1.3f, GRIETA.with_alpha(0.9f));
            }
        }
    }
    Par par{textura(std::move(alb)), textura(std::move(luz))};
    cache()["fisura"] = par;
    return par;
}

TextureRef EfectosJefe::_mancha(const std::string& tipo) {
    const bool quemado = tipo == "quemado", escarcha = tipo == "escarcha",
               vortice = tipo == "vortice";
    // Every other kind shares one invisible stain, so odd names cannot grow the cache.
    const std::string clave = quemado || escarcha || vortice ? tipo : std::string();
    if (auto it = cache().find(clave); it != cache().end()) return it->second.first;

    constexpr int LADO = 192;
    Image alb = lienzo(LADO, LADO, TRANSPARENTE);
    Image luz = lienzo(LADO, LADO, NEGRO_OPACO);
    // Other kinds skip the painting and keep the blank canvases, a transparent albedo and a black
    // light map.
    if (!clave.empty()) {
        // Seeded from the kind's name, so each kind has its own noise pattern.
        engine::Noise ruido(hash_estable(tipo));
        ruido.set_frequency(0.035);
        ruido.set_octaves(5);
        ruido.set_lacunarity(2.0);
        ruido.set_gain(0.5);
        for (int y = 0; y < LADO; ++y)
            for (int x = 0; x < LADO; ++x) {
                // Moves noise centred on 0 to the range 0..1; the clamp catches any peaks beyond
                // it.
                float n = std::clamp(0.5f + 0.5f * float(ruido.get(x, y)), 0.0f, 1.0f);
                // Texel centres are mapped to -1..1 across the image: column 0 gives -0.995 and
                // column 191 gives 0.995, so the disc is centred exactly.
                float u = (float(x) + 0.5f) / (LADO / 2) - 1.0f;
                float v = (float(y) + 0.5f) / (LADO / 2) - 1.0f;
                float r = std::hypot(u, v), ang = std::atan2(v, u);
                // The disc's rim wanders with the noise but stays inside the texture.
                float borde = 0.85f + 0.3f * (n - 0.5f);
                // 1 at the centre and 0 at the rim, which lies between 0.7 and 1.0 depending on
                // the noise. Each kind shapes its alpha from this value.
                float disco = std::clamp(1.0f - r / borde, 0.0f, 1.0f);
                Color c;
                float a = 0.0f;
                if (quemado) {
                    c = {0.06f, 0.045f, 0.035f};
                    // The noise factor passes 0.85 once `n` reaches 0.25, so most of the burn's
                    // inside sits at the cap and the mottling shows mainly near the edge.
                    a = std::min(0.85f, suave(0.0f, 0.45f, disco) * (0.7f + 0.6f * n));
                } else if (escarcha) {
                    // Frost has 18 thin veins: the absolute cosine of nine times the angle peaks
                    // 18 times a turn, and the 30th power narrows each peak. The noise added to
                    // the angle makes them crooked.
                    c = {0.85f, 0.95f, 1.0f};
                    float vena =
                        std::pow(std::abs(std::cos(9.0f * (ang + 0.8f * (n - 0.5f)))), 30.0f);
                    a = suave(0.0f, 0.3f, disco) * (0.25f + 0.3f * n + 0.55f * vena);
                } else {
                    // Three spiral arms. Subtracting 10 * r shifts the angle of each arm with
                    // distance, which curls it, and the cube below thins it.
                    float brazo = 0.5f + 0.5f * std::cos(3.0f * ang - 10.0f * r);
                    float luzv = 0.6f + 0.4f * n;
                    c = {luzv, luzv, luzv};
                    a = suave(0.0f, 0.25f, disco) * std::pow(brazo, 3.0f) * (0.5f + 0.5f * n);
                }
                a = std::clamp(a, 0.0f, 1.0f);
                alb.set_pixel(x, y, c.with_alpha(a));
                // The colour is multiplied by the alpha because the light map itself is opaque;
                // where the stain is transparent this writes black, which emits nothing.
                luz.set_pixel(x, y, Color(c.r * a, c.g * a, c.b * a, 1.0f));
            }
    }
    TextureRef t = textura(std::move(alb));
    // Both slots are filled together, so finding the albedo in the cache means the light map is
    // there too.
    cache()[clave] = {t, nullptr};
    cache()[clave + "_luz"] = {textura(std::move(luz)), nullptr};
    return t;
}

TextureRef EfectosJefe::_textura(const std::string& clave) {
    if (clave.empty() || clave == "_luz") return nullptr;  // the shared invisible stain's slots
    // Uses find and not the index operator, which would add an empty entry for every unknown key.
    auto it = cache().find(clave);
    // For crack and fissure keys this is the albedo; their light maps are reached only through the
    // pair.
    return it == cache().end() ? nullptr : it->second.first;
}

// --- marks ---------------------------------------------------------------------------------------

engine::Decal* EfectosJefe::_marca(engine::Node3D* padre, Vector3 pos, Vector2 tam, float yaw,
                                   const TextureRef& albedo, const TextureRef& brillo, Color color,
                                   float energia, float dura) {
    if (!padre) {
        engine::log_warning("[EfectosJefe] A ground mark without a parent is not laid.");
        return nullptr;
    }
    // Zero sizes and a negative `dura` pass this test.
    if (!finito(pos) || !finito(tam) || tam.x < 0.0f || tam.y < 0.0f || !std::isfinite(yaw) ||
        !std::isfinite(dura) || !finito(color) || !std::isfinite(energia)) {
        engine::log_warning(
            "[EfectosJefe] A ground mark with a non-finite or negative value is "
            "not laid.");
        return nullptr;
    }
    auto* d = padre->add_child<engine::Decal>("Marca");
    d->set_global_position(pos);
    d->set_rotation(glm::angleAxis(yaw, engine::VECTOR3_UP));
    // The mark's length lies on the decal's local z, which the yaw in fisura relies on.
    d->size = {tam.x, ALTO_MARCA, tam.y};
    d->cull_mask = CAPA;
    d->upper_fade = 0.05f;
    d->lower_fade = 0.05f;
    d->texture_albedo = albedo;
    d->modulate = color;
    // Without a light map the emission settings stay at their defaults and `energia` has no
    // effect.
    if (brillo) {
        d->texture_emission = brillo;
        d->emission_energy = energia;
    }
    if (dura >= PERMANENTE) return d;  // freed with its parent

    auto tw = d->create_tween();
    // With `dura` 5 the mark waits 3.8 s and fades for 1.2. A `dura` under 1.2 waits for nothing
    // but still fades in full, so a mark with an end lives at least 1.2 s.
    tw->tween_interval(std::max(0.0f, dura - FUNDIDO));
    // From the values when the fade begins: callers may have changed them meanwhile.
    tw->tween_property<float>(
        d, [d] { return d->modulate.a; }, [d](const float& a) { d->modulate.a = a; }, 0.0f,
        FUNDIDO);
    // Runs alongside the tint's fade and not after it, so with `dura` 5 the glow is out at 4.7 s
    // and the mark is freed at 5.
    if (brillo)
        tw->parallel().tween_property<float>(
            d, [d] { return d->emission_energy; }, [d](const float& e) { d->emission_energy = e; },
            0.0f, FUNDIDO_LUZ);
    tw->tween_callback({d, [d] { d->queue_free(); }});
    return d;
}

void EfectosJefe::grietas(engine::Node3D* padre, Vector3 centro, float radio, Color brillo,
                          float dura) {
    // `brillo` reaches _marca only with the second decal, so it is checked here; otherwise the
    // dark cracks could be laid before the bad glow was noticed.
    if (!std::isfinite(radio) || !finito(brillo)) {
        engine::log_warning("[EfectosJefe] Cracks with a non-finite radius or glow are not laid.");
        return;
    }
    auto& rng = engine::global_rng();
    Par tex = _grietas(int(rng.randi_range(0, 2)));
    // Drawn once and used for both decals, so the glow lies exactly over the cracks.
    float yaw = float(rng.randf()) * TAU;
    Vector2 tam{2.0f * radio, 2.0f * radio};
    if (!_marca(padre, centro, tam, yaw, tex.first, nullptr, BLANCO, 0.0f, dura)) return;
    // The default `brillo` has alpha 0 and leaves the cracks dark. A glow lasts 70 per cent of the
    // mark, 4.2 s of the default 6.
    if (brillo.a > 0.0f) {
        if (auto* luz = _marca(padre, centro, tam, yaw, tex.second, tex.second, brillo,
                               BRILLO_GRIETA, 0.7f * dura))
            luz->albedo_mix = 0.0f;  // the glow alone shows
    }
}

void EfectosJefe::fisura(engine::Node3D* padre, Vector3 desde, Vector3 hasta, float ancho,
                         Color brillo, float dura) {
    if (!finito(desde) || !finito(hasta) || !std::isfinite(ancho) || !finito(brillo)) {
        engine::log_warning(
            "[EfectosJefe] A fissure with non-finite ends, width or glow is not "
            "laid.");
        return;
    }
    // Only the yaw follows this vector, so the mark stays level even if the ends differ in height.
    // A direction along -z gives yaw 0, and one along +x gives -pi/2.
    Vector3 d = hasta - desde;
    // Turns the mark's length axis (its local z) along desde -> hasta.
    float yaw = std::atan2(-d.x, -d.z);
    Vector3 centro = (desde + hasta) * 0.5f;
    // The crack's centre line keeps to the middle 40 per cent of the texture, so it wanders over
    // at most 0.56 * `ancho` of this width.
    Vector2 tam{1.4f * ancho, glm::length(d)};
    Par tex = _fisura();
    if (!_marca(padre, centro, tam, yaw, tex.first, nullptr, BLANCO, 0.0f, dura)) return;
    if (brillo.a > 0.0f) {
        if (auto* luz = _marca(padre, centro, tam, yaw, tex.second, tex.second, brillo,
                               BRILLO_GRIETA, 0.7f * dura))
            luz->albedo_mix = 0.0f;
    }
}

engine::Decal* EfectosJefe::mancha(engine::Node3D* padre, Vector3 centro, float radio,
                                   const std::string& tipo, Color color, float dura) {
    if (!std::isfinite(radio)) {
        engine::log_warning("[EfectosJefe] A stain with a non-finite radius is not laid.");
        return nullptr;
    }
    // Must come before the light map is looked up, because this call fills both cache slots.
    TextureRef alb = _mancha(tipo);
    const bool quemado = tipo == "quemado", escarcha = tipo == "escarcha",
               vortice = tipo == "vortice";
    TextureRef luz;
    // Burns get no light map, so _marca gives them no emission at all.
    if (!quemado) luz = _textura(tipo + "_luz");
    if (!luz && !quemado) luz = cache()["_luz"].first;  // the invisible stain's own
    // Frost glows faintly and the vortex clearly; the remaining kinds have zero energy.
    float energia = escarcha ? 0.3f : vortice ? 1.2f : 0.0f;
    float yaw = float(engine::global_rng().randf()) * TAU;
    auto* d =
        _marca(padre, centro, {2.0f * radio, 2.0f * radio}, yaw, alb, luz, color, energia, dura);
    if (d && vortice) {
        // Clockwise seen from above is a negative turn about +y.
        engine::Quaternion base = d->get_rotation();
        // A tween of its own, so the spin starts at once instead of waiting for the fade. It makes
        // 1.2 turns over `dura`, about 86 degrees a second for 5 s. Each frame turns from `base`,
        // so the random yaw is kept and rounding does not build up.
        d->create_tween()->tween_property<float>(
            d,
            [d, base](const float& a) {
                d->set_rotation(base * glm::angleAxis(a, engine::VECTOR3_UP));
            },
            0.0f, -1.2f * TAU, std::max(0.0f, dura));
    }
    return d;
}

}  // namespace tolvane
