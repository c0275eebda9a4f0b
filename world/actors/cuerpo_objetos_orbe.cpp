// The rift orb: the one creature built from primitives. A dark sphere with crawling veins and a
// bright rim, two camera-facing halos of black smoke swirling in opposite senses, a violet light,
// and tweens that bob and turn the sphere and pulse the halos.
#include <cmath>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader.h"
#include "engine/3d/shader_material.h"
#include "engine/scene/tween.h"
#include "world/actors/cuerpo.h"

namespace tolvane {

namespace {

using engine::Vector3;

// The rim term is 0 where the surface faces the viewer and 1 at the outline. With a dot product of
// 0.5 it is about 0.18, which adds some 0.3 of the rim colour. Veins start only where the product
// of the waves passes 0.75 in size.
constexpr const char* SH_ORBE = R"(
uniform vec4 borde;
uniform vec4 nucleo;

void fragment() {
    // Two crossed sine waves about 2 m apart, crawling with the clock; veins where their
    // product is near a peak.
    vec3 p = WORLD_POSITION * 3.14159;
    float t = TIME * 0.6;
    float ondas = sin(p.x + p.y * 0.5 + t) * sin(p.z - p.y * 0.5 - t);
    float vetas = smoothstep(0.75, 1.0, abs(ondas));
    float fresnel = pow(1.0 - clamp(dot(normalize(WORLD_NORMAL), VIEW), 0.0, 1.0), 2.5);
    ALBEDO = nucleo.rgb + borde.rgb * (0.4 * vetas + 1.7 * fresnel);
}
)";

// The density falls to zero at the square's edge and stays there in its corners, so the quad's
// outline does not show. The number of wisps must stay whole: atan jumps by a full turn on one
// side, and a fraction would leave a seam there. The sign of giro flips both the turning and the
// winding of the spiral.
constexpr const char* SH_HALO = R"(
uniform float fuerza;
uniform float giro;

void fragment() {
    vec2 q = UV * 2.0 - 1.0;
    float r = length(q);
    // 0 at the orb's edge, 1 at the square's.
    float s = clamp((r - 0.2) / 0.8, 0.0, 1.0);
    float a = atan(q.y, q.x);
    // Seven wisps wound into a spiral that turns with the clock.
    float mechas = 0.5 + 0.5 * sin(7.0 * (a + TIME * giro * 0.5) - 6.0 * s * sign(giro));
    float deshilacha = mix(1.0, mechas, smoothstep(0.05, 0.6, s));
    float densidad = smoothstep(0.0, 0.06, r - 0.2) * pow(1.0 - s, 1.6) * deshilacha;
    ALBEDO = vec3(0.12, 0.02, 0.2) * 0.35 * (1.0 - s);
    ALPHA = clamp(fuerza * 1.25 * densidad, 0.0, 1.0);
}
)";

// One row holds all that differs between the halos; _orbe_grieta makes a mesh, a material and a
// pulse from each.
struct Halo {
    const char* nombre;
    float medida;  // side, a share of the orb's height
    float fuerza;
    double pulso;  // seconds out and as many back
    float giro;
};
// For an orb 2.4 m high the sides are 5.52 and 7.2 m. The unequal pulses of 1.6 and 2.3 s keep the
// halos from swelling in step.
constexpr Halo HALOS[2] = {
    {"HaloInterior", 2.3f, 1.0f, 1.6, 1.0f},
    {"HaloExterior", 3.0f, 0.6f, 2.3, -0.7f},
};

constexpr double SUBE = 0.15;  // the sphere's bob, metres either side of its rest height
constexpr double SUBE_DURA = 2.2;
constexpr double VUELTA_DURA = 14.0;

// Made on first use and shared by all orbs. _orbe_grieta sets no parameters on the sphere's
// material, so these defaults are the colours on screen.
const engine::ShaderRef& shader_orbe() {
    static const engine::ShaderRef sh = [] {
        auto s = engine::Shader::create("orbe_grieta", SH_ORBE);
        s->set_default("borde", engine::Color(0.62f, 0.25f, 1.0f, 1.0f));
        s->set_default("nucleo", engine::Color(0.015f, 0.0f, 0.04f, 1.0f));
        return s;
    }();
    return sh;
}

// Shared as well, but here the defaults only stand in: each halo's material sets both values from
// its row.
const engine::ShaderRef& shader_halo() {
    static const engine::ShaderRef sh = [] {
        auto s = engine::Shader::create("halo_grieta", SH_HALO);
        s->set_default("fuerza", 1.0);
        s->set_default("giro", 1.0);
        return s;
    }();
    return sh;
}

// A looping there-and-back of `f` between a and b, each way in `dura` seconds, sine curve.
template <typename T, typename F>
void vaiven(engine::Node* n, F f, T a, T b, double dura) {
    auto tw = n->create_tween();
    tw->set_loops(0);
    tw->tween_property<T>(n, f, a, b, dura).set_trans(engine::TRANS_SINE);
    tw->tween_property<T>(n, f, b, a, dura).set_trans(engine::TRANS_SINE);
}

}  // namespace

void Cuerpo::_orbe_grieta(double alto) {
    // The finite test is needed for NaN, which is not <= 0 either. The fallback equals the height
    // in the orb's table row.
    if (!std::isfinite(alto) || alto <= 0.0) alto = 2.4;
    const float h = float(alto), radio = h * 0.5f;
    auto* orbe = add_child<engine::Node3D>("OrbeGrieta");
    // Marks the body as prepared, since ya_preparado looks at the model.
    _modelo = orbe;

    auto* esfera = orbe->add_child<engine::MeshInstance3D>("Esfera");
    auto mat = engine::ShaderMaterial::create(shader_orbe());
    mat->unshaded = true;
    esfera->set_mesh(engine::PrimitiveMeshes::mesh(engine::PrimitiveMeshes::sphere(radio, 48, 24),
                                                   mat, "orbe_grieta"));
    // Raised by its radius, so at rest the sphere touches the body's origin from above.
    esfera->set_position(Vector3(0.0f, radio, 0.0f));

    for (const Halo& d : HALOS) {
        // A material for each halo, because strength and spin are set per material.
        auto m = engine::ShaderMaterial::create(shader_halo());
        m->unshaded = true;
        m->transparent = true;
        // The halos overlap each other; without depth writes neither can cut a hole in the other.
        m->depth_write = false;
        m->cull_mode = engine::Material::CULL_DISABLED;
        m->cast_shadow = false;
        m->billboard = engine::Material::BILLBOARD_ENABLED;
        m->set_shader_parameter("fuerza", double(d.fuerza));
        m->set_shader_parameter("giro", double(d.giro));
        auto* halo = orbe->add_child<engine::MeshInstance3D>(d.nombre);
        halo->set_mesh(engine::PrimitiveMeshes::mesh(
            engine::PrimitiveMeshes::quad(engine::Vector2(h * d.medida)), m, d.nombre));
        halo->set_cast_shadows(false);
        halo->set_position(Vector3(0.0f, radio, 0.0f));
        // Pulses the node's scale, not the mesh: a side of 5.52 m swells to about 5.96 m and back.
        vaiven<Vector3>(
            halo, [halo](const Vector3& s) { halo->set_scale(s); }, Vector3(1.0f), Vector3(1.08f),
            d.pulso);
    }

    // A child of the root and not of the sphere, so the light stays still while the sphere bobs,
    // as the halos do.
    auto* luz = orbe->add_child<engine::OmniLight3D>("LuzOrbe");
    luz->color = engine::Color(0.55f, 0.2f, 0.95f, 1.0f);
    luz->energy = 1.2f;
    luz->range = 2.5f * h;
    luz->set_position(Vector3(0.0f, radio, 0.0f));

    // From rest up to the top, then on between the bottom and the top.
    auto sube = esfera->create_tween();
    sube->set_loops(0);
    auto altura = [esfera](const float& y) { esfera->set_position(Vector3(0.0f, y, 0.0f)); };
    auto actual = [esfera] { return esfera->get_position().y; };
    // The start is read through the getter when the step begins. With a radius of 1.2 the first
    // rise goes from 1.2 to 1.35, and later ones from 1.05 to 1.35 in the same 2.2 s.
    sube->tween_property<float>(esfera, actual, altura, radio + float(SUBE), SUBE_DURA)
        .set_trans(engine::TRANS_SINE);
    sube->tween_property<float>(esfera, actual, altura, radio - float(SUBE), SUBE_DURA)
        .set_trans(engine::TRANS_SINE);
    // A tween of its own, so the turn runs alongside the bob and not after it.
    auto gira = esfera->create_tween();
    gira->set_loops(0);
    // A full turn ends in the orientation it began with, so the restart does not show.
    gira->tween_property<float>(
        esfera,
        [esfera](const float& a) {
            esfera->set_rotation(glm::angleAxis(a, Vector3(0.0f, 1.0f, 0.0f)));
        },
        0.0f, float(2.0 * M_PI), VUELTA_DURA);
}

}  // namespace tolvane
