/*
 * Turns a zone's map record into water nodes and drives the tide on them. Numbers and outlines
 * pass through validating readers that warn and fall back, so a malformed field costs a default
 * value, a pool or a sheet instead of stopping the load. Geometry is then paired with a fresh
 * material on the one shared shader, and the finished node is handed to the parent, which owns it
 * from then on. The sea also stores its material in a file-wide slot. The tide works on whatever
 * that slot holds when it starts, so a sea has to be laid first; sheets never enter the slot.
 */
#include "world/scenery/agua.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/3d/mesh.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/core/log.h"
#include "engine/core/polygon.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "world/scenery/material_suelo.h"
#include "world/scenery/terreno.h"

namespace tolvane {

using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::ShaderMaterial;
using engine::Variant;
using engine::Vector2;
using engine::Vector3;

namespace {

// Held by shared reference, as the tide's tween holds it: a tide still running when its zone
// goes ends on the old material, which lives until then, instead of on a freed one.
std::shared_ptr<ShaderMaterial>& ultimo_material() {
    // Starts null, which is how alerta() recognises that no sea has been laid yet. The accessor
    // returns the slot itself, so montar() replaces the material by assigning through it.
    static std::shared_ptr<ShaderMaterial> m;
    return m;
}

}  // namespace

// A missing key yields the default silently; a key that is present but unusable yields the same
// default with a warning.
double Agua::_numero(const Dictionary& d, const char* clave, double def, const char* que) {
    if (!d.has(clave)) return def;
    const Variant v = d.get(clave, Variant());
    // With NAN as the fallback, a value that is not a number fails the same isfinite test as a
    // stored NaN or infinity, so one check covers both.
    const double x = engine::record::real(v, NAN);
    if (std::isfinite(x)) return x;
    engine::log_warning(engine::vformat("[Agua] %s no es un número finito; se usa %g.", que, def));
    return def;
}

// One bad point rejects the whole outline, since dropping just that point would quietly change the
// sheet's shape. Elements after the second in a point are ignored.
std::vector<Vector2> Agua::_borde(const Dictionary& d, const char* que) {
    const Variant b = d.get("borde", Variant());
    const Array* lista = b.as_array();
    if (!lista) {
        if (!b.is_nil())
            engine::log_warning(engine::vformat(
                "[Agua] El borde de %s no es una lista; no se pone ninguna lámina.", que));
        return {};
    }
    std::vector<Vector2> puntos;
    for (const Variant& e : *lista) {
        const Array* p = e.as_array();
        const double x = p && p->size() >= 2 ? engine::record::real((*p)[0], NAN) : NAN;
        const double z = p && p->size() >= 2 ? engine::record::real((*p)[1], NAN) : NAN;
        if (!std::isfinite(x) || !std::isfinite(z)) {
            engine::log_warning(engine::vformat(
                "[Agua] Un punto del borde de %s no es [x, z] de números finitos; no se pone "
                "ninguna lámina.",
                que));
            return {};
        }
        puntos.emplace_back(float(x), float(z));
    }
    return puntos;
}

// Makes one vertex per outline point, in outline order, because the triangulation's indices refer
// to positions in `puntos`. The y of each Vector2 is the ground-plane z.
engine::MeshArrays Agua::_hoja(const std::vector<Vector2>& puntos, float alto) {
    engine::MeshArrays a;
    const std::vector<int> tri = engine::triangulate_polygon(puntos);
    // Leaves before any vertex is added, so callers can test `indices` alone to know there is
    // nothing to lay.
    if (tri.empty()) return a;
    for (const Vector2& p : puntos) {
        a.positions.push_back({p.x, alto, p.y});
        a.normals.push_back({0.0f, 1.0f, 0.0f});
        a.uvs.push_back(p);
    }
    // The triangulation already winds each triple to face up.
    for (int i : tri) a.indices.push_back(uint32_t(i));
    return a;
}

const engine::ShaderRef& Agua::shader() {
    // The lambda runs once, on the first call, and every later material shares the result. The
    // keys below have to match the uniform names in CODIGO.
    static engine::ShaderRef s = [] {
        auto sh = engine::Shader::create("agua", CODIGO);
        const Dictionary defaults{
            {"nivel", 0.0},
            {"orilla_col", Color(0.03f, 0.36f, 0.45f)},
            {"hondo_col", Color(0.0f, 0.035f, 0.15f)},
            {"espuma_col", Color(0.93f, 0.97f, 1.0f)},
            {"hondo", 3.0},
            {"violeta", Array()},
            {"n_violeta", int64_t(0)},
            {"violeta_col", Color(0.45f, 0.12f, 0.75f)},
            {"brillo", 0.0},
            {"opaco_min", 0.5},
            {"espuma_prof", 0.55},
            {"lava", 0.0},
            {"alerta", 0.0},
        };
        for (const auto& [k, v] : defaults) sh->set_default(k.to_string(), v);
        // A colour uniform added to the shader has to be listed here too if its values are to be
        // treated as sRGB like these four.
        for (const char* c : {"orilla_col", "hondo_col", "espuma_col", "violeta_col"})
            sh->set_srgb(c);
        return sh;
    }();
    return s;
}

std::shared_ptr<ShaderMaterial> Agua::_material() {
    auto m = ShaderMaterial::create(shader());
    m->name = "agua";
    // Blended over the scene, tested against it but writing no depth; never in shadow maps.
    m->transparent = true;
    m->depth_write = false;
    m->cast_shadow = false;
    // Just the upward face is drawn, so the surface disappears when seen from below.
    m->cull_mode = engine::Material::CULL_BACK;
    return m;
}

// Each preset writes a subset of the parameters and leaves the rest alone, so it expects a fresh
// material. Applying "templo" after "cienaga", for instance, would keep the swamp's `hondo` of
// 1.2.
bool Agua::_tono(ShaderMaterial& m, const std::string& tono) {
    if (tono == "cienaga") {
        m.set_shader_parameter("orilla_col", Color(0.07f, 0.17f, 0.15f));
        m.set_shader_parameter("hondo_col", Color(0.02f, 0.07f, 0.07f));
        m.set_shader_parameter("espuma_col", Color(0.25f, 0.32f, 0.28f));
        m.set_shader_parameter("hondo", 1.2);
    } else if (tono == "selva") {
        m.set_shader_parameter("orilla_col", Color(0.0f, 0.42f, 0.42f));
        m.set_shader_parameter("hondo_col", Color(0.0f, 0.12f, 0.22f));
        m.set_shader_parameter("espuma_col", Color(0.6f, 1.0f, 0.95f));
        m.set_shader_parameter("brillo", 0.35);
    } else if (tono == "templo") {
        m.set_shader_parameter("orilla_col", Color(0.0f, 0.4f, 0.52f));
        m.set_shader_parameter("opaco_min", 0.86);
        m.set_shader_parameter("brillo", 0.22);
    } else if (tono == "vacio") {
        m.set_shader_parameter("orilla_col", Color(0.35f, 0.1f, 0.55f));
        m.set_shader_parameter("hondo_col", Color(0.08f, 0.02f, 0.16f));
        m.set_shader_parameter("espuma_col", Color(0.85f, 0.6f, 1.0f));
        m.set_shader_parameter("brillo", 0.4);
    } else if (tono == "lava") {
        m.set_shader_parameter("lava", 1.0);
    } else {
        return false;
    }
    return true;
}

engine::MeshInstance3D* Agua::montar(engine::Node3D& padre, const Terreno& t,
                                     const Dictionary& mapa) {
    return montar(padre, t, mapa, MaterialSuelo::modo_ligero());
}

engine::MeshInstance3D* Agua::montar(engine::Node3D& padre, const Terreno& t,
                                     const Dictionary& mapa, bool movil) {
    shader();
    const double nivel = _numero(mapa, "agua", 0.0, "El valor de agua");
    // The mere presence of `mar` widens the plane; its value is not read.
    const double margen = mapa.has("mar") ? MAR : 0.0;
    // For a terrain from -50 to 50 on both axes with `mar` set, x runs from -120 to 440 and z from
    // -280 to 280. That is 560 by 560, giving 186 cells a side at step 3 or 93 at step 6, centred
    // on (160, 0).
    const double x0 = t.ox() - BORDE, x1 = t.ox() + t.size().x + BORDE + margen;
    const double z0 = t.oz() - BORDE - margen / 2, z1 = t.oz() + t.size().y + BORDE + margen / 2;
    const double ancho = x1 - x0, fondo = z1 - z0;
    const double paso = movil ? PASO_MOVIL : PASO;
    engine::MeshArrays plano = engine::PrimitiveMeshes::plane(Vector2(float(ancho), float(fondo)),
                                                              int(ancho / paso), int(fondo / paso));

    auto m = _material();
    // The shader takes depth as `nivel` minus the ground height, so this has to equal the y given
    // to the node below; otherwise shoreline, foam and opacity would not fit the surface drawn.
    m->set_shader_parameter("nivel", nivel);
    const Variant tono = mapa.get("agua_tono", Variant());
    // The preset goes first so that the map's own `hondo` and `espuma_prof` win. With "cienaga", a
    // map `hondo` of 5 gives 5, while an unreadable one warns and stays at 1.2. An unknown tone
    // changes nothing and gives no warning.
    if (tono.is_string()) _tono(*m, tono.to_string());
    // Defaults here are the preset's or the shader's, whichever stands.
    for (const char* clave : {"espuma_prof", "hondo"})
        if (mapa.has(clave)) {
            const double def = m->get_shader_parameter(clave).to_float();
            m->set_shader_parameter(
                clave, _numero(mapa, clave, def,
                               clave[0] == 'h' ? "El valor de hondo" : "El valor de espuma_prof"));
        }
    const Variant pozas = mapa.get("agua_violeta", Variant());
    if (const Array* lista = pozas.as_array(); lista && !lista->empty()) {
        Array slots;
        bool aviso = false;
        // Fills all POZAS slots, matching the shader's fixed array, and pads with zeros past the
        // end of the list. Ten entries keep the first eight; three entries with a bad second one
        // give a count of 3, and the shader skips the slot whose radius is 0.
        for (int i = 0; i < POZAS; ++i) {
            double x = 0, z = 0, r = 0;
            if (size_t(i) < lista->size()) {
                const Array* e = (*lista)[size_t(i)].as_array();
                const bool sana = e && e->size() >= 3 &&
                                  std::isfinite(engine::record::real((*e)[0], NAN)) &&
                                  std::isfinite(engine::record::real((*e)[1], NAN)) &&
                                  std::isfinite(engine::record::real((*e)[2], NAN));
                if (sana) {
                    x = engine::record::real((*e)[0]);
                    z = engine::record::real((*e)[1]);
                    r = engine::record::real((*e)[2]);
                } else {
                    aviso = true;
                }
            }
            // The fourth component just completes the vec4; the shader does not read it.
            slots.push_back(Array{x, z, r, 0.0});
        }
        // A bad entry keeps its slot at zeros: radius 0 draws no pool, the others keep theirs.
        if (aviso)
            engine::log_warning(
                "[Agua] Una poza de agua_violeta no es [x, z, radio] de números finitos; se usa "
                "(0, 0, 0).");
        m->set_shader_parameter("violeta", slots);
        m->set_shader_parameter("n_violeta", int64_t(std::min<size_t>(lista->size(), POZAS)));
    } else if (!pozas.is_nil() && !lista) {
        engine::log_warning("[Agua] agua_violeta no es una lista; se usa [].");
    }

    auto nodo = std::make_unique<engine::MeshInstance3D>("Agua");
    nodo->set_mesh(engine::PrimitiveMeshes::mesh(std::move(plano), nullptr, "agua"));
    nodo->set_material_override(m);
    nodo->set_cast_shadows(false);
    // The waves lift vertices out of the flat box: 0.165 m, four times that in a tide.
    nodo->set_extra_cull_margin(1.0f);
    nodo->set_position(Vector3(float((x0 + x1) / 2), float(nivel), float((z0 + z1) / 2)));
    // From here on alerta() acts on this sea. A tide already running keeps its own reference to
    // the earlier material and does not jump over.
    ultimo_material() = m;
    // Ownership moves to `padre`; the returned pointer is a plain handle that must not be deleted
    // or used after the node is gone.
    return static_cast<engine::MeshInstance3D*>(padre.add_child(std::move(nodo)));
}

engine::MeshInstance3D* Agua::lamina(engine::Node3D& padre, const Variant& d,
                                     const Dictionary& mapa) {
    // Runs ahead of the early returns, so the shared shader gets built even when no sheet is laid.
    shader();
    const Dictionary* hoja_d = d.as_dictionary();
    if (!hoja_d) {
        if (!d.is_nil())
            engine::log_warning("[Agua] lava_lamina no es un mapa; no se pone ninguna lámina.");
        return nullptr;
    }
    const double y = _numero(*hoja_d, "y", 0.0, "La y de lava_lamina");
    // The sheet is built at height 0 and raised by the node's position, which keeps `nivel` and
    // the node's y the same number.
    engine::MeshArrays a = _hoja(_borde(*hoja_d, "lava_lamina"), 0.0f);
    if (a.indices.empty()) return nullptr;
    auto m = _material();
    m->set_shader_parameter("nivel", y);
    const Variant tono = mapa.get("agua_tono", Variant());
    // "lava" is the one tone that matters here; under any other, the sheet is water in the
    // shader's default colours.
    m->set_shader_parameter("lava", tono.is_string() && tono.to_string() == "lava" ? 1.0 : 0.0);
    auto nodo = std::make_unique<engine::MeshInstance3D>("Lamina");
    nodo->set_mesh(engine::PrimitiveMeshes::mesh(std::move(a), nullptr, "lamina"));
    nodo->set_material_override(m);
    nodo->set_cast_shadows(false);
    nodo->set_position(Vector3(0.0f, float(y), 0.0f));
    return static_cast<engine::MeshInstance3D*>(padre.add_child(std::move(nodo)));
}

void Agua::alerta(double dura) {
    const std::shared_ptr<ShaderMaterial>& m = ultimo_material();
    if (!m) return;
    // Zero is accepted: the rise then takes no time, the hold lasts 0.6 s and the fall 1.5 s.
    if (!std::isfinite(dura) || dura < 0.0) {
        engine::log_warning("[Agua] La duración de la marea no es un número válido; no sube.");
        return;
    }
    engine::SceneTree* arbol = engine::SceneTree::get();
    if (!arbol) return;
    // Owned by the tree, not by a node: it outlives the zone and ends on the material it holds.
    auto tw = arbol->create_tween();
    // Captures a copy of the shared pointer, although `m` is a reference to the slot. Capturing by
    // reference would make the tide follow the slot to the next sea, or to null after _olvidar().
    auto poner = [m](const float& a) { m->set_shader_parameter("alerta", double(a)); };
    // For a `dura` of 10 the rise takes 8 s, the hold 2.6 s and the fall 1.5 s, 12.1 s in all.
    tw->tween_property<float>(nullptr, poner, 0.0f, 1.0f, 0.8 * dura);
    tw->tween_interval(0.2 * dura + 0.6);
    tw->tween_property<float>(nullptr, poner, 1.0f, 0.0f, 1.5);
}

void Agua::laminas(engine::Node3D& padre, const Dictionary& mapa) {
    // A missing key, or one holding nil, lays nothing and gives no warning.
    if (mapa.has("lava_lamina")) lamina(padre, mapa.get("lava_lamina", Variant()), mapa);
}

const std::shared_ptr<ShaderMaterial>& Agua::ultimo() {
    // Returns a reference to the slot, so its value changes with the next montar(); copy the
    // pointer to keep hold of one particular sea.
    return ultimo_material();
}

void Agua::_olvidar() {
    // Drops just the slot's reference; nodes and running tides that share the material keep it
    // alive.
    ultimo_material().reset();
}

}  // namespace tolvane
