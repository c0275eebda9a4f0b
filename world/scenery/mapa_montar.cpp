// Mapa::montar: the zone map's props as instanced meshes per model part per chunk, and the fixed
// decoration the map lists beside them (burns, smoke, fires, weather, sheets, lights).

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/light_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "engine/gfx/texture.h"
#include "engine/io/file_access.h"
#include "engine/io/image.h"
#include "engine/io/resource_loader.h"
#include "world/scenery/agua.h"
#include "world/scenery/clima.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/mapa.h"
#include "world/scenery/velo.h"

namespace tolvane {

using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::ShaderMaterial;
using engine::Transform3D;
using engine::Variant;
using engine::Vector2;
using engine::Vector3;

namespace {

// Stone detail that _acabar lays over a veil material. `textura` is a base name: "_diff.jpg",
// "_nor.jpg" and "_rough.jpg" are added to it, so the three images must sit together in
// CARPETA_TEX.
struct Detalle {
    const char* textura;
    float escala, color, relieve, media;
};
struct Cristal {
    Color color;
    float fuerza;
};
// One row of the finish table. A zero `normal` or a null pointer makes _acabar skip that part, so
// a row changes just the parameters it names.
struct Acabado {
    const char* m;
    float normal;  // factor on the first-seen normal_fuerza; 0: none
    const Detalle* detalle;
    const Cristal* cristal;
};

// These constants stand at namespace scope because the ACABADO rows keep their addresses, and a
// constexpr table can point only at objects with static storage.
constexpr Detalle PIEDRA{"rock_face_03", 3.0f, 0.35f, 1.0f, 0.431f};
constexpr Cristal AZUL{{0.4f, 0.85f, 1.0f}, 1.4f};
constexpr Cristal VIOLETA{{0.75f, 0.45f, 1.0f}, 1.4f};
constexpr Cristal RUNAS{{0.35f, 0.9f, 1.0f}, 3.0f};
constexpr Cristal FLOR{{0.75f, 0.5f, 1.0f}, 2.2f};
constexpr Cristal SETA{{0.3f, 0.85f, 1.0f}, 2.2f};

// Names are compared whole, so a new variant of a model needs its own row. If a name stood here
// twice the later row would win, since the search in _acabar runs to the end.
constexpr Acabado ACABADO[] = {
    {"muralla_tramo", 2.0f, &PIEDRA, nullptr},  {"muralla_esquina", 2.0f, &PIEDRA, nullptr},
    {"muralla_puerta", 2.0f, &PIEDRA, nullptr}, {"cristal_a", 0.0f, nullptr, &AZUL},
    {"cristal_c", 0.0f, nullptr, &AZUL},        {"cristal_b", 0.0f, nullptr, &VIOLETA},
    {"menhir", 0.0f, nullptr, &RUNAS},          {"flor_mana", 0.0f, nullptr, &FLOR},
    {"seta_mana", 0.0f, nullptr, &SETA},
};

constexpr Color NIEVE_COLOR{0.78f, 0.82f, 0.88f};
constexpr Color LLAMA{1.0f, 0.75f, 0.3f};
constexpr Color BRASA{0.9f, 0.18f, 0.02f};
constexpr Color CHISPA{1.0f, 0.85f, 0.4f};
constexpr double PERMANENTE = 1.0e9;

bool finito(double v) {
    return std::isfinite(v);
}

// The first n elements of `v` as finite numbers, or false.
bool numeros(const Variant& v, size_t n, float* fuera) {
    // `fuera` may be partly written when this returns false, so callers must drop it then. Extra
    // elements are ignored: [1, 2, 9] with n = 2 passes and yields 1 and 2.
    const Array* a = v.as_array();
    if (!a || a->size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        const Variant& e = (*a)[i];
        if (!e.is_number() || !finito(e.to_float())) return false;
        fuera[i] = float(e.to_float());
    }
    return true;
}

// A present value of the wrong kind is told, naming the key, and reads as the default.
float numero(const Dictionary& d, const char* clave, float def) {
    const Variant* v = d.find(clave);
    // An absent key is normal in a map, so it gives the default without a warning.
    if (!v) return def;
    if (!v->is_number() || !finito(v->to_float())) {
        engine::log_warning(std::string("[Mapa] Valor no válido en ") + clave + "; se usa " +
                            std::to_string(def) + ".");
        return def;
    }
    return float(v->to_float());
}

// An absent key gives an empty list in silence, which lets montar loop over each kind of
// decoration without first asking whether the map has it.
Array lista(const Dictionary& mapa, const char* clave) {
    const Variant* v = mapa.find(clave);
    if (!v) return Array();
    if (const Array* a = v->as_array()) return *a;
    engine::log_warning(std::string("[Mapa] La clave ") + clave + " no es una lista; se ignora.");
    return Array();
}

Vector2 rango(float a, float b) {
    return {a, b};
}

engine::TextureRef textura(const std::string& ruta) {
    // Cached for the process like the veil materials that hold them.
    static std::unordered_map<std::string, engine::TextureRef> cache;
    auto it = cache.find(ruta);
    if (it != cache.end()) return it->second;
    engine::TextureRef tex;
    if (engine::FileAccess::exists(ruta)) {
        engine::Image img;
        if (img.load_from_memory(engine::FileAccess::read_bytes(ruta), ruta)) {
            tex = engine::Texture::create(std::move(img));
            tex->set_path(ruta);
            tex->repeat = true;
            tex->mipmaps = true;
        }
    }
    // A null result is cached as well, so a texture that is absent or cannot be decoded is warned
    // about once per path and not tried again while the process runs.
    if (!tex) engine::log_warning("[Mapa] Falta la textura " + ruta + ".");
    cache.emplace(ruta, tex);
    return tex;
}

// The first normal_fuerza each veil material had: finishing it again (another chunk, another
// zone) must not compound the factor. Veil materials live in the veil's cache for the process,
// so their addresses stay theirs.
std::unordered_map<const ShaderMaterial*, float>& fuerza_inicial() {
    static std::unordered_map<const ShaderMaterial*, float> m;
    return m;
}

// Read right to left: scale, then rotate, then move, the usual order for a node's transform
// relative to its parent.
Transform3D local_de(const engine::SceneTemplate::NodeDesc& n) {
    return glm::translate(Transform3D(1.0f), n.position) * glm::mat4_cast(n.rotation) *
           glm::scale(Transform3D(1.0f), n.scale);
}

// Boxes the eight transformed corners, because a rotation can make any of them the new extreme.
// The bits of i choose the corner: i = 5 takes the far x and z sides and the near y side.
engine::AABB transformada(const engine::AABB& b, const Transform3D& t) {
    engine::AABB fuera;
    bool primero = true;
    for (int i = 0; i < 8; ++i) {
        Vector3 p = b.position + Vector3((i & 1) ? b.size.x : 0.0f, (i & 2) ? b.size.y : 0.0f,
                                         (i & 4) ? b.size.z : 0.0f);
        Vector3 q = Vector3(t * glm::vec4(p, 1.0f));
        // The first corner seeds the box. Expanding a default box instead would pull its own
        // starting point into the result.
        if (primero)
            fuera = {q, Vector3(0.0f)};
        else
            fuera.expand_to(q);
        primero = false;
    }
    return fuera;
}

// A usable prop record: `m` a string, `p` two and `s` three finite numbers.
struct Registro {
    std::string m;
    // The angles r and rx are in degrees. The sizes are final lengths along the prop's own axes,
    // because _plantilla scales a model to a 1 m box.
    float x = 0, z = 0, sx = 1, sy = 1, sz = 1, y = 0, r = 0, rx = 0;
    bool opcional = false;
};

// Fills `r` only once m, p and s have all passed, so a rejected record leaves it untouched. Those
// three drop the record silently when bad, while a bad y, r or rx costs a warning and reads as 0.
bool leer(const Variant& v, Registro& r) {
    const Dictionary* d = v.as_dictionary();
    if (!d) return false;
    const Variant* m = d->find("m");
    float p[2], s[3];
    if (!m || !m->as_string() || m->as_string()->empty()) return false;
    const Variant* vp = d->find("p");
    const Variant* vs = d->find("s");
    if (!vp || !vs || !numeros(*vp, 2, p) || !numeros(*vs, 3, s)) return false;
    r.m = *m->as_string();
    r.x = p[0];
    r.z = p[1];
    r.sx = s[0];
    r.sy = s[1];
    r.sz = s[2];
    r.y = numero(*d, "y", 0.0f);
    r.r = numero(*d, "r", 0.0f);
    r.rx = numero(*d, "rx", 0.0f);
    // Only the key's presence counts: a record with "o": false is optional too.
    r.opcional = d->has("o");
    return true;
}

// The matrices apply from the last to the first: size, tilt about x, turn about y, then the move.
// Scaling must come first, or a turned prop would be stretched along the world's axes instead of
// its own.
Transform3D colocar(const Registro& r) {
    const float rad = std::numbers::pi_v<float> / 180.0f;
    Transform3D t = glm::translate(Transform3D(1.0f), Vector3(r.x, r.y, r.z));
    t = glm::rotate(t, r.r * rad, Vector3(0.0f, 1.0f, 0.0f));
    t = glm::rotate(t, r.rx * rad, Vector3(1.0f, 0.0f, 0.0f));
    return glm::scale(t, Vector3(r.sx, r.sy, r.sz));
}

// The turned footprint's centre and half extents along world x and z (the tilt is ignored).
glm::vec4 huella(const Registro& r) {
    const float rad = r.r * std::numbers::pi_v<float> / 180.0f;
    const float c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
    // Absolute cosine and sine keep the extents positive at any angle. With r = 90, sx = 4 and sz
    // = 2, the half extents become 1 along x and 2 along z.
    return {r.x, r.z, (c * r.sx + s * r.sz) * 0.5f, (s * r.sx + c * r.sz) * 0.5f};
}

// An entry is [x, y, z, size], and anything shorter or not numeric is skipped silently. A size of
// 5 gives stains of 5 and 3 on the same centre and cracks of 4.
void quemadura(engine::Node3D* padre, const Variant& v) {
    float q[4];
    if (!numeros(v, 4, q)) return;
    const Vector3 c(q[0], q[1], q[2]);
    EfectosJefe::mancha(padre, c, q[3], "quemado", Color(1, 1, 1, 1), float(PERMANENTE));
    EfectosJefe::mancha(padre, c, 0.6f * q[3], "quemado", Color(1, 1, 1, 1), float(PERMANENTE));
    EfectosJefe::grietas(padre, c, 0.8f * q[3], Color(0, 0, 0, 0), float(PERMANENTE));
}

// Two endless emitters per entry [x, y, z]: a smoke column and a few glowing specks under it.
// Touch mode cuts the smoke from 22 particles to 10 and leaves the specks at 6.
void humo(engine::Node3D* padre, const Variant& v, bool movil) {
    float p[3];
    if (!numeros(v, 3, p)) return;
    const Vector3 b(p[0], p[1] + 0.8f, p[2]);
    const Vector3 arriba(0.0f, 1.0f, 0.0f);
    Efectos::_particulas(padre, b,
                         Dictionary{{"n", movil ? 10 : 22},
                                    {"vida", 6.0},
                                    {"vel", rango(0.6f, 1.2f)},
                                    {"abre", 12},
                                    {"grav", Vector3(0.25f, 0.35f, 0.1f)},
                                    {"tam", rango(1.4f, 3.2f)},
                                    {"radio", 0.8},
                                    {"color", Color(0.16f, 0.13f, 0.17f, 0.55f)},
                                    {"color_fin", Color(0.35f, 0.3f, 0.38f, 0.0f)},
                                    {"aditivo", false},
                                    {"frenado", 0.2},
                                    {"dir", arriba},
                                    {"escala", true},
                                    {"continuo", true},
                                    {"explosivo", 0.0}});
    // b already carries the 0.8 lift of the smoke, so taking off 0.6 starts the specks 0.2 above
    // the listed point.
    Efectos::_particulas(padre, b - Vector3(0.0f, 0.6f, 0.0f),
                         Dictionary{{"n", 6},
                                    {"vida", 1.2},
                                    {"vel", rango(0.5f, 1.5f)},
                                    {"abre", 30},
                                    {"grav", Vector3(0.0f, 0.5f, 0.0f)},
                                    {"tam", rango(0.04f, 0.08f)},
                                    {"radio", 0.8},
                                    {"color", Color(1.0f, 0.6f, 0.25f)},
                                    {"color_fin", Color(0.8f, 0.2f, 0.05f)},
                                    {"dir", arriba},
                                    {"escala", true},
                                    {"continuo", true},
                                    {"explosivo", 0.0}});
}

struct ColoresFuego {
    Color llama, brasa, chispa;
};

// One map colour replaces the whole fire palette, so flame, ember and spark stay in the same hue.
// The ember is 40 % of it, and the spark goes 40 % of the way to white: (0.5, 1, 0) gives ember
// (0.2, 0.4, 0) and spark (0.7, 1, 0.4).
ColoresFuego colores_fuego(const Dictionary& mapa) {
    const Variant* v = mapa.find("fuego_color");
    if (!v) return {LLAMA, BRASA, CHISPA};
    const Color f = Mapa::_color(*v);
    auto aclarar = [](float c) { return c + (1.0f - c) * 0.4f; };
    return {f, Color(f.r * 0.4f, f.g * 0.4f, f.b * 0.4f),
            Color(aclarar(f.r), aclarar(f.g), aclarar(f.b))};
}

// Flames start at the listed point and sparks 0.3 above it, and both end in the ember colour. Only
// the flames are thinned in touch mode, from 20 to 10.
void fuego(engine::Node3D* padre, const Variant& v, const ColoresFuego& c, bool movil) {
    float p[3];
    if (!numeros(v, 3, p)) return;
    const Vector3 at(p[0], p[1], p[2]);
    const Vector3 arriba(0.0f, 1.0f, 0.0f);
    Efectos::_particulas(padre, at,
                         Dictionary{{"n", movil ? 10 : 20},
                                    {"vida", 0.7},
                                    {"vel", rango(0.6f, 1.4f)},
                                    {"abre", 18},
                                    {"grav", Vector3(0.0f, 1.2f, 0.0f)},
                                    {"tam", rango(0.2f, 0.42f)},
                                    {"radio", 0.22},
                                    {"color", c.llama},
                                    {"color_fin", c.brasa},
                                    {"dir", arriba},
                                    {"escala", true},
                                    {"continuo", true},
                                    {"explosivo", 0.0}});
    Efectos::_particulas(padre, at + Vector3(0.0f, 0.3f, 0.0f),
                         Dictionary{{"n", 4},
                                    {"vida", 1.2},
                                    {"vel", rango(1.0f, 2.2f)},
                                    {"abre", 30},
                                    {"grav", Vector3(0.0f, 0.6f, 0.0f)},
                                    {"tam", rango(0.03f, 0.06f)},
                                    {"radio", 0.2},
                                    {"color", c.chispa},
                                    {"color_fin", c.brasa},
                                    {"dir", arriba},
                                    {"escala", true},
                                    {"continuo", true},
                                    {"explosivo", 0.0}});
}

// An entry is [x, z, colour] with an optional height in fourth place, so the height does not
// follow the usual x, y, z order. Without it the light hangs at y = 5.
void luz(engine::Node3D* padre, const Variant& v) {
    const Array* a = v.as_array();
    float xz[2];
    if (!a || a->size() < 3 || !numeros(v, 2, xz)) return;
    float y = 5.0f;
    if (a->size() >= 4) {
        const Variant& e = (*a)[3];
        // A fourth element that is not a finite number drops the whole light rather than falling
        // back to 5. The test comes before add_child, so a rejected entry leaves no node behind.
        if (!e.is_number() || !finito(e.to_float())) return;
        y = float(e.to_float());
    }
    auto* l = padre->add_child<engine::OmniLight3D>("Luz");
    l->color = Mapa::_color((*a)[2]);
    l->energy = 3.0f;
    l->range = 24.0f;
    l->shadow_enabled = false;
    l->set_position({xz[0], y, xz[1]});
}

}  // namespace

Color Mapa::_color(const Variant& v) {
    if (const std::string* s = v.as_string()) {
        std::string h = *s;
        // The leading # is optional, so "ff8800" reads like "#ff8800".
        if (!h.empty() && h[0] != '#') h = "#" + h;
        // Only six or eight hex digits after the # are taken: the short form "#abc" has length 4
        // and ends as white with the warning.
        bool ok = h.size() == 7 || h.size() == 9;
        // The cast matters because isxdigit is undefined for negative values, which a plain char
        // can hold when the text has bytes outside ASCII.
        for (size_t i = 1; ok && i < h.size(); ++i) ok = std::isxdigit((unsigned char)h[i]) != 0;
        if (ok) return Color::html(h.c_str());
    } else {
        float c[3];
        if (numeros(v, 3, c)) return Color(c[0], c[1], c[2]);
    }
    engine::log_warning("[Mapa] Color no válido: " + v.to_string() + "; se usa blanco.");
    return Color(1.0f, 1.0f, 1.0f);
}

// Writes into the material objects that the mesh's surfaces hold, so every other mesh sharing such
// a material shows the finish as well. _plantilla calls it on each copy that has received veil
// materials.
void Mapa::_acabar(const std::string& m, engine::Mesh& malla) {
    const Acabado* a = nullptr;
    for (const Acabado& f : ACABADO)
        if (m == f.m) a = &f;
    if (!a) return;
    for (int i = 0; i < malla.get_surface_count(); ++i) {
        auto* sm = dynamic_cast<ShaderMaterial*>(malla.get_surface(i).material.get());
        // Surfaces whose material is not a shader material keep their look.
        if (!sm) continue;
        if (a->normal > 0.0f) {
            // try_emplace stores a value only on the first visit, so the product starts from the
            // same base each time: a material first seen at 0.8 with factor 2 gets 1.6 however
            // often the model is loaded.
            auto [it, nuevo] = fuerza_inicial().try_emplace(sm, 0.0f);
            if (nuevo) it->second = float(sm->get_shader_parameter("normal_fuerza").to_float());
            sm->set_shader_parameter("normal_fuerza", double(it->second * a->normal));
        }
        if (const Detalle* d = a->detalle) {
            const std::string base = std::string(CARPETA_TEX) + d->textura;
            sm->set_shader_parameter("usa_detalle", true);
            sm->set_shader_texture("detalle_alb", textura(base + "_diff.jpg"));
            sm->set_shader_texture("detalle_nor", textura(base + "_nor.jpg"));
            sm->set_shader_texture("detalle_rug", textura(base + "_rough.jpg"));
            sm->set_shader_parameter("detalle_escala", double(d->escala));
            sm->set_shader_parameter("detalle_color", double(d->color));
            sm->set_shader_parameter("detalle_relieve", double(d->relieve));
            sm->set_shader_parameter("detalle_media", double(d->media));
        }
        if (const Cristal* c = a->cristal) {
            sm->set_shader_parameter("cristal_color", Vector3(c->color.r, c->color.g, c->color.b));
            sm->set_shader_parameter("cristal_fuerza", double(c->fuerza));
        }
    }
}

void Mapa::_nevar(const std::vector<Parte>& partes, float cantidad, Color color) {
    auto nevar = [&](engine::Material* m) {
        // This test must come before the static_cast below, which checks nothing by itself.
        if (!Velo::es_velo(m)) return;
        auto* sm = static_cast<ShaderMaterial*>(m);
        // The amount is written even when it is 0. The materials outlive the zone, so skipping a
        // snowless map would leave the previous zone's cover on them.
        sm->set_shader_parameter("nieve", double(cantidad));
        sm->set_shader_parameter("nieve_color", Vector3(color.r, color.g, color.b));
    };
    for (const Parte& p : partes) {
        nevar(p.material.get());
        for (int i = 0; p.malla && i < p.malla->get_surface_count(); ++i)
            nevar(p.malla->get_surface(i).material.get());
    }
}

// Loads the model, walks its nodes gathering meshes with their accumulated transforms and one
// common box, and at the end maps that box to the unit box. Surfaces that have a veil version get
// it on a copy of the mesh, and that copy is then finished.
std::vector<Mapa::Parte> Mapa::_plantilla(const std::string& m) {
    const std::string ruta = std::string(CARPETA_PROPS) + m + ".glb";
    // The loader's cache is weak: held here, a model and the veil materials made from its
    // materials are the same objects in every zone, so a zone's finish and snow reach them.
    static std::unordered_map<std::string, std::shared_ptr<const engine::SceneTemplate>> cargados;
    // A reference into the cache, so the assignment below fills the entry. After a failed load the
    // entry stays null and the next call tries again.
    std::shared_ptr<const engine::SceneTemplate>& t = cargados[ruta];
    if (!t && engine::ResourceLoader::exists(ruta)) {
        engine::SceneTemplate::register_formats();
        t = engine::ResourceLoader::load<engine::SceneTemplate>(ruta);
    }
    if (!t || t->empty()) {
        engine::log_warning("[Mapa] Falta el modelo " + m);
        return {};
    }
    std::vector<Parte> partes;
    engine::AABB caja;
    bool con_caja = false;
    const auto& nodos = t->get_nodes();
    const auto& mallas = t->get_meshes();
    // Depth first from the file's roots: the part order follows the model's node order.
    std::function<void(int, const Transform3D&)> visitar = [&](int i, const Transform3D& arriba) {
        // Child and root indices come from the model file, so one out of range is passed over
        // instead of read.
        if (i < 0 || size_t(i) >= nodos.size()) return;
        const auto& n = nodos[size_t(i)];
        // Parent times local: each node's transform builds on those above it, and the children
        // receive the result.
        const Transform3D local = arriba * local_de(n);
        if (n.mesh >= 0 && size_t(n.mesh) < mallas.size() && mallas[size_t(n.mesh)]) {
            const engine::MeshRef& malla = mallas[size_t(n.mesh)];
            const engine::AABB b = transformada(malla->get_aabb(), local);
            // The box grows over all parts together, not one per part, so that the final scaling
            // keeps the pieces of a model in their places relative to each other.
            caja = con_caja ? caja.merged(b) : b;
            con_caja = true;
            // One slot per surface, null where the material has no veil version. The slots are
            // gathered first so that a mesh needing no change is used as it is, without a copy.
            std::vector<std::shared_ptr<ShaderMaterial>> velos;
            bool alguno = false;
            for (int s = 0; s < malla->get_surface_count(); ++s) {
                velos.push_back(Velo::material_de(malla->get_surface(s).material));
                alguno = alguno || velos.back();
            }
            if (alguno) {
                // The template and its meshes stay cached for later zones, so the veil materials
                // are set on a copy and the loaded mesh keeps its own.
                engine::MeshRef copia = engine::Mesh::shared_copy(malla, malla->get_name());
                for (int s = 0; s < copia->get_surface_count(); ++s)
                    if (velos[size_t(s)]) copia->set_surface_material(s, velos[size_t(s)]);
                // This has to follow the loop above, because _acabar looks up the materials
                // through the surfaces of the mesh it is given.
                _acabar(m, *copia);
                partes.push_back({copia, local, nullptr});
            } else {
                partes.push_back({malla, local, nullptr});
            }
        }
        for (int h : n.children) visitar(h, local);
    };
    for (int r : t->get_roots()) visitar(r, Transform3D(1.0f));
    // A box without volume has a zero side, and the scaling below would divide by it.
    if (partes.empty() || !caja.has_volume()) return partes;
    const Vector3 c = caja.center();
    // Moves the base centre to the origin, then divides by the size. For a box from (-1, 0.5, 3)
    // with size (4, 2, 4), the corner (3, 2.5, 7) first becomes (2, 2, 2) and then (0.5, 1, 0.5).
    const Transform3D norma =
        glm::scale(Transform3D(1.0f), Vector3(1.0f) / caja.size) *
        glm::translate(Transform3D(1.0f), -Vector3(c.x, caja.position.y, c.z));
    for (Parte& p : partes) p.transformacion = norma * p.transformacion;
    return partes;
}

// Props are read and grouped by model and chunk, each model's parts are prepared once, and each
// group then becomes one instanced node per part. The smithy hook, burns, smoke, fires, weather,
// sheets and lights follow, all under the same parent.
void Mapa::montar(engine::Node3D* padre, const Dictionary& mapa) {
    if (!padre) {
        engine::log_warning("[Mapa] Sin nodo padre; no se monta nada.");
        return;
    }
    const bool movil = Efectos::movil();
    const Array props = lista(mapa, "props");

    // Groups by model and chunk, in the order their key first appears.
    std::vector<std::string> orden;
    // Going through this map directly would give an unspecified order, so `orden` decides the
    // order in which the nodes are created.
    std::unordered_map<std::string, std::vector<Registro>> grupos;
    std::unordered_map<std::string, std::string> modelo_de;
    int n = 0;
    for (size_t i = 0; i < props.size(); ++i) {
        ++n;  // every record counts, kept or not, usable or not
        Registro r;
        if (!leer(props[i], r)) continue;
        // Touch mode drops optional records at even places in the list: the 2nd, 4th, 6th and so
        // on. Inserting a record in the map therefore changes which of the later ones disappear.
        if (movil && r.opcional && n % 2 == 0) continue;
        // floor, not a cast, keeps chunks equal in width across zero; truncating would merge both
        // sides of it into one. A menhir at x = 40, z = -5 gets the key "menhir|1|-1".
        const std::string clave = r.m + "|" + std::to_string(int64_t(std::floor(r.x / TROZO))) +
                                  "|" + std::to_string(int64_t(std::floor(r.z / TROZO)));
        auto [it, nuevo] = grupos.try_emplace(clave);
        if (nuevo) {
            orden.push_back(clave);
            modelo_de[clave] = r.m;
        }
        it->second.push_back(r);
    }

    const float nieve = numero(mapa, "nieve", 0.0f);
    Color nieve_color = NIEVE_COLOR;
    if (const Variant* v = mapa.find("nieve_color")) nieve_color = _color(*v);
    // Holds each model's parts for this call, so a model spread over many chunks is prepared,
    // finished and snowed once and its chunks share the same meshes.
    std::unordered_map<std::string, std::vector<Parte>> plantillas;
    for (const std::string& clave : orden) {
        const std::string& m = modelo_de[clave];
        auto [it, nuevo] = plantillas.try_emplace(m);
        if (nuevo) {
            // A model that fails to load leaves an empty list here, so its groups create no nodes
            // and its warning comes once per call, not once per chunk.
            it->second = _plantilla(m);
            // The brazier's embers are no place for snow.
            if (m != "brasero") _nevar(it->second, nieve, nieve_color);
        }
        const std::vector<Registro>& rs = grupos[clave];
        for (size_t k = 0; k < it->second.size(); ++k) {
            const Parte& parte = it->second[k];
            auto mm = std::make_shared<engine::MultiMesh>();
            mm->set_mesh(parte.malla);
            // The count is set before the loop, whose writes index the instances from 0 to count -
            // 1.
            mm->set_instance_count(int(rs.size()));
            for (size_t j = 0; j < rs.size(); ++j) {
                // The part's own transform acts first and brings it into the unit box; colocar
                // then gives it the record's size, angles and place. Swapping the two would apply
                // the model's offsets in world space.
                mm->set_instance_transform(int(j), colocar(rs[j]) * parte.transformacion);
                mm->set_instance_custom_data(int(j), huella(rs[j]));
            }
            // The part index completes the name: the first part of the group above is
            // "menhir|1|-1|0".
            auto* mi =
                padre->add_child<engine::MultiMeshInstance3D>(clave + "|" + std::to_string(k));
            mi->set_multimesh(std::move(mm));
            mi->set_cast_shadows(true);
            if (parte.material) mi->set_material_override(parte.material);
        }
    }

    // The smithy's dressing stands even where touch mode thinned its model away.
    if (taller) {
        for (size_t i = 0; i < props.size(); ++i) {
            Registro r;
            // leer succeeds only for a dictionary, so the pointer dereferenced in the call is not
            // null. The pass goes over the raw list because `grupos` lacks the thinned records.
            if (leer(props[i], r) && r.m == "taller_herrero")
                taller(padre, *props[i].as_dictionary());
        }
    }

    for (const Variant& q : lista(mapa, "quemaduras")) quemadura(padre, q);
    for (const Variant& h : lista(mapa, "humos")) humo(padre, h, movil);
    // Worked out once for all fires, so a bad "fuego_color" is warned about a single time however
    // many fires the map lists.
    const ColoresFuego colores = colores_fuego(mapa);
    for (const Variant& f : lista(mapa, "fuegos")) fuego(padre, f, colores, movil);
    Clima::montar(padre, mapa);
    Agua::laminas(*padre, mapa);
    for (const Variant& l : lista(mapa, "luces")) luz(padre, l);
}

}  // namespace tolvane
