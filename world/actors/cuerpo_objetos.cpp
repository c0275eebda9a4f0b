// Cuerpo's object bodies: the waystone, the chest and its lid, gather nodes (a packaged model or
// a heap or vein built from primitives) and loot on the ground (a rarity beam or a coin stack).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/core/text_format.h"
#include "engine/scene/tween.h"
#include "world/actors/cuerpo.h"
#include "world/actors/objetos.h"
#include "world/actors/objetos_comun.h"
#include "world/scenery/piedra_paso.h"

namespace tolvane {

namespace {

using engine::Color;
using engine::MeshInstance3D;
using engine::OmniLight3D;
using engine::PrimitiveMeshes;
using engine::StandardMaterial3D;
using engine::Vector3;

constexpr std::string_view ARCHIVO_COFRE = "res://props/cofre.glb";
constexpr std::string_view CARPETA_PROPS = "res://props/";
constexpr double ALTO_COFRE = 0.8;
constexpr double ALTO_RECURSO = 1.0;
constexpr int RAREZA_MAX = 4;

// Outer chest light by rarity; its range grows 0.4 m a step from 2.2 m.
constexpr float ENERGIA_COFRE[RAREZA_MAX + 1] = {0.25f, 0.5f, 0.8f, 1.1f, 1.5f};
constexpr double RESPIRO = 0.55;  // the breathing's low point, a share of the energy
// Seconds for each half of the breath, so a full cycle takes 2.2 s.
constexpr double RESPIRO_DURA = 1.1;
constexpr double TAPA_ABIERTA = -105.0;  // degrees about the lid's own x axis
constexpr double TAPA_DURA = 0.65;

// One NaN or infinite channel is enough to reject the colour; _cofre then swaps in white before
// the value reaches the blend and the lights.
bool finito(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// Keeps the value usable as an index into ENERGIA_COFRE: -2 gives 0 and 9 gives 4. _cofre also
// compares the result with its input to know whether to warn.
int rareza_valida(int r) {
    return std::clamp(r, 0, RAREZA_MAX);
}

std::shared_ptr<StandardMaterial3D> material(Color color, float metal, float rugoso) {
    auto m = StandardMaterial3D::create();
    m->albedo_color = color;
    m->metallic = metal;
    m->roughness = rugoso;
    return m;
}

// The glow has a colour of its own, apart from the albedo, so a grey surface can shine orange, as
// the vein's crystals do.
std::shared_ptr<StandardMaterial3D> brillante(Color color, float metal, float rugoso, Color emision,
                                              float energia) {
    auto m = material(color, metal, rugoso);
    m->emission_enabled = true;
    m->emission = emision;
    m->emission_energy = energia;
    return m;
}

// The one name serves both the node and its mesh. The arrays are moved into the mesh, so a
// caller's own MeshArrays is spent after the call, while a material handle kept outside can go on
// to the next piece.
MeshInstance3D* pieza(engine::Node* padre, const std::string& nombre, engine::MeshArrays forma,
                      engine::MaterialRef mat) {
    auto* m = padre->add_child<MeshInstance3D>(nombre);
    m->set_mesh(PrimitiveMeshes::mesh(std::move(forma), std::move(mat), nombre));
    return m;
}

// The position is in the parent's space: the chest's inner light is placed relative to its mesh,
// the outer one relative to the body.
OmniLight3D* luz(engine::Node* padre, const std::string& nombre, Color color, float energia,
                 float alcance, Vector3 donde) {
    auto* l = padre->add_child<OmniLight3D>(nombre);
    l->color = color;
    l->energy = energia;
    l->range = alcance;
    l->set_position(donde);
    return l;
}

// Takes one number from the generator. C++ leaves the order of evaluating function arguments open,
// so the builders below put at most one draw in an argument list and store the others in locals
// first; two draws in one call could give another layout with another compiler.
float entre(engine::Rng& azar, double a, double b) {
    return float(azar.randf_range(a, b));
}

// Walks depth first and hands over a mesh before going down to its children. The starting node
// itself is not passed to f.
void cada_malla(engine::Node* n, const std::function<void(MeshInstance3D*)>& f) {
    for (engine::Node* h : n->get_children()) {
        if (auto* m = h->as<MeshInstance3D>()) f(m);
        cada_malla(h, f);
    }
}

// The first match in depth-first order wins, so a repeated name gives the one met first. The
// starting node's own name is not compared, and nullptr means that no descendant has the name.
engine::Node* buscar(engine::Node* n, std::string_view nombre) {
    for (engine::Node* h : n->get_children()) {
        if (h->get_name() == nombre) return h;
        if (engine::Node* x = buscar(h, nombre)) return x;
    }
    return nullptr;
}

// The inside of a chest shows once the lid is up: its standard materials draw both faces. Each
// mesh gets its own copies, so the file's shared materials stay as they are for other users.
void dos_caras(engine::Node* modelo) {
    cada_malla(modelo, [](MeshInstance3D* m) {
        if (!m->get_mesh()) return;
        for (int i = 0; i < m->get_mesh()->get_surface_count(); ++i) {
            // A surface without a material, or with one of another type, gives null here and is
            // left as it is.
            auto* std_mat = dynamic_cast<StandardMaterial3D*>(m->get_active_material(i).get());
            if (!std_mat) continue;
            auto copia = std::make_shared<StandardMaterial3D>(*std_mat);
            copia->cull_mode = engine::Material::CULL_DISABLED;
            m->set_surface_override_material(i, copia);
        }
    });
}

}  // namespace

// Both tests are needed. The stone, the loot and the nodes made of primitives leave _modelo unset
// in their builders, so only tipo shows that they were prepared; the model test covers a body that
// has one while tipo is still empty.
bool Cuerpo::_ya_preparado() const {
    if (!_modelo && tipo.empty()) return false;
    engine::log_warning("[Cuerpo] El cuerpo " + engine::escape_controls(get_name()) +
                        " ya está preparado; se ignora la segunda preparación.");
    return true;
}

void Cuerpo::preparar_piedra(bool encendida) {
    if (_ya_preparado()) return;
    tipo = "piedra";
    auto* p = add_child<PiedraPaso>();
    p->set_name("PiedraPaso");
    p->encender(encendida);
    piedra = p;
    // The same state that NPC bodies get, which the state machine leaves alone.
    _estado = "fijo";
}

void Cuerpo::preparar_cofre(int rareza, engine::Color color_rareza) {
    _cofre(ARCHIVO_COFRE, rareza, color_rareza);
}

// Works in a fixed order: refuse a second preparation, repair the arguments, load the model, then
// dress it. The lid, the hollow and the two lights are found or made here, and abrir_tapa later
// uses the handles stored on the way.
void Cuerpo::_cofre(std::string_view ruta, int rareza, engine::Color color_rareza) {
    if (_ya_preparado()) return;
    // Has to come before the energy lookup further down, which indexes an array of five with this
    // value.
    if (rareza != rareza_valida(rareza)) {
        engine::log_warning(
            engine::vformat("[Cuerpo] Rareza de cofre %d fuera de 0..4; se recorta.", rareza));
        rareza = rareza_valida(rareza);
    }
    if (!finito(color_rareza)) {
        engine::log_warning("[Cuerpo] Color de cofre no finito; se usa blanco.");
        color_rareza = Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    tipo = "chest";
    _cargar(ruta, ALTO_COFRE);
    // Without a node of this name _tapa stays unset, and abrir_tapa then only swaps the lights.
    if (engine::Node* t = buscar(_modelo, "tapa")) _tapa = t->as<engine::Node3D>();
    dos_caras(_modelo);

    // The cast of a null result is null too, so a model without this mesh simply gets no hollow
    // and no inner light; the outer light is still made.
    if (auto* caja = dynamic_cast<MeshInstance3D*>(buscar(_modelo, "cuerpo"));
        caja && caja->get_mesh()) {
        // The box is in the mesh's own space, and the hollow and its light become children of that
        // mesh, so the sizes need no conversion and follow the model's scale.
        const engine::AABB b = caja->get_aabb();
        const Vector3 centro = b.position + b.size * 0.5f;
        // For a mesh 0.5 high the hollow is 0.4 high and its centre is raised by 0.05 - 0.012 =
        // 0.038, which puts its top at 0.238 above the centre, 0.012 below the rim at 0.25.
        auto* dentro =
            pieza(caja, "Interior", PrimitiveMeshes::box(b.size * Vector3(0.88f, 0.8f, 0.8f)),
                  material(Color(0.05f, 0.035f, 0.025f), 0.0f, 1.0f));
        // Its top just under the rim, so the open chest shows a dark hollow, not the lid's floor.
        dentro->set_position(centro + Vector3(0.0f, 0.1f * b.size.y - 0.012f, 0.0f));
        // Three fifths rarity colour and two fifths warm yellow, so the rarity still tints the
        // glow.
        auto* l = luz(caja, "LuzInterior", color_rareza.lerp(Color(1.0f, 0.8f, 0.4f), 0.4f), 1.4f,
                      1.6f, centro + Vector3(0.0f, 0.45f * b.size.y, 0.0f));
        // Stays dark until abrir_tapa shows it in exchange for the outer light.
        l->set_visible(false);
        _luz_interior = l;
    }

    // Rarity 3, for example, gives an energy of 1.1 and a range of 2.2 + 1.2 = 3.4 m.
    const float energia = ENERGIA_COFRE[rareza];
    auto* fuera = luz(this, "LuzCofre", color_rareza, energia, 2.2f + 0.4f * float(rareza),
                      Vector3(0.0f, 0.7f, 0.0f));
    _luz_cofre = fuera;
    // It breathes for the body's life, hidden or not: opening only swaps which light shows.
    auto tw = fuera->create_tween();
    tw->set_loops(0);
    auto poner = [fuera](const float& e) { fuera->energy = e; };
    // At rarity 2 the energy falls from 0.8 to 0.44, and the next step climbs from 0.44 back to
    // 0.8. Each step begins where the other ends, so the loop has no jump.
    tw->tween_property<float>(fuera, poner, energia, energia * float(RESPIRO), RESPIRO_DURA)
        .set_trans(engine::TRANS_SINE);
    tw->tween_property<float>(fuera, poner, energia * float(RESPIRO), energia, RESPIRO_DURA)
        .set_trans(engine::TRANS_SINE);
}

// Each part is optional: a missing light or lid is passed over. The lights swap at once even when
// the lid is animated.
void Cuerpo::abrir_tapa(bool animado) {
    if (OmniLight3D* l = _luz_cofre.get()) l->set_visible(false);
    if (OmniLight3D* l = _luz_interior.get()) l->set_visible(true);
    engine::Node3D* tapa = _tapa.get();
    if (!tapa) return;
    // Read at the moment of the call, so the angle counts from the pose the lid has then; the
    // opening expects a closed lid. Multiplying on the right keeps the file's own rotation and
    // turns about the lid's local axis.
    const engine::Quaternion reposo = tapa->get_rotation();
    auto girar = [tapa, reposo](const float& grados) {
        tapa->set_rotation(reposo *
                           glm::angleAxis(glm::radians(grados), Vector3(1.0f, 0.0f, 0.0f)));
    };
    if (!animado) {
        girar(float(TAPA_ABIERTA));
        return;
    }
    auto tw = tapa->create_tween();
    // The back curve with an ease out runs a little past -105 degrees and then settles on it, so
    // the lid seems to have weight.
    tw->tween_property<float>(tapa, girar, 0.0f, float(TAPA_ABIERTA), TAPA_DURA)
        .set_trans(engine::TRANS_BACK)
        .set_ease(engine::EASE_OUT);
}

void Cuerpo::preparar_recurso(std::string_view clase_recurso) {
    _recurso(clase_recurso, CARPETA_PROPS);
}

// Prefers a packaged model and builds from primitives only when there is none for the class or its
// scene comes back null or empty.
void Cuerpo::_recurso(std::string_view clase_recurso, std::string_view carpeta) {
    if (_ya_preparado()) return;
    tipo = "node";
    std::string_view raiz;
    if (clase_recurso == "chatarra")
        raiz = "monton_chatarra";
    else if (clase_recurso == "hierro")
        raiz = "veta_hierro";
    else if (clase_recurso == "veta")
        raiz = "veta_mineral";
    // An unknown class leaves the name empty, skips the file and ends as a vein, the fallback for
    // everything but scrap.
    if (!raiz.empty()) {
        std::string ruta(carpeta);
        ruta += raiz;
        ruta += ".glb";
        // Asked for before _cargar, so the choice of the fallback is made while the body has no
        // model yet.
        CuerpoModelos::Escena e = CuerpoModelos::escena(ruta);
        if (e && !e->empty()) {
            _cargar(ruta, ALTO_RECURSO);
            return;
        }
    }
    // Each node its own layout, and the same one for as long as it lives.
    engine::Rng azar(get_instance_id());
    if (clase_recurso == "chatarra")
        _chatarra(azar);
    else
        _veta(azar);
}

// Shape and material run on separate cycles: pieces 0, 3 and 6 are rods and the rest plates, while
// even pieces are rusty and odd ones bare metal. Piece 3 is thus a bare rod and piece 4 a rusty
// plate.
void Cuerpo::_chatarra(engine::Rng& azar) {
    auto oxido = material(Color(0.45f, 0.28f, 0.16f), 0.6f, 0.75f);
    auto metal = material(Color(0.5f, 0.52f, 0.56f), 0.9f, 0.4f);
    for (int i = 0; i < 9; ++i) {
        engine::MeshArrays forma;
        if (i % 3 == 0) {
            const float r = entre(azar, 0.06, 0.12);
            forma = PrimitiveMeshes::cylinder(r, r, entre(azar, 0.5, 0.9), 10);
        } else {
            const float x = entre(azar, 0.3, 0.6), y = entre(azar, 0.06, 0.18);
            forma = PrimitiveMeshes::box(Vector3(x, y, entre(azar, 0.25, 0.5)));
        }
        auto* p = pieza(this, "Chatarra" + std::to_string(i), std::move(forma),
                        i % 2 == 0 ? oxido : metal);
        const float x = entre(azar, -0.45, 0.45), z = entre(azar, -0.45, 0.45);
        // Each piece lies 0.06 higher than the last, from 0.08 up to 0.56, so the random places
        // still make a heap.
        p->set_position(Vector3(x, 0.08f + 0.06f * float(i), z));
        const float gx = entre(azar, -0.6, 0.6), gy = entre(azar, 0.0, 2.0 * M_PI);
        p->set_rotation_euler(Vector3(gx, gy, entre(azar, -0.6, 0.6)));
    }
    auto* engranaje = pieza(this, "Engranaje", PrimitiveMeshes::torus(0.12f, 0.24f, 16, 8), oxido);
    engranaje->set_position(Vector3(0.1f, 0.55f, 0.05f));
    engranaje->set_rotation_euler(Vector3(1.2f, 0.3f, 0.0f));
}

void Cuerpo::_veta(engine::Rng& azar) {
    auto roca = material(Color(0.32f, 0.3f, 0.28f), 0.0f, 1.0f);
    auto veta = brillante(Color(0.55f, 0.5f, 0.48f), 1.0f, 0.3f, Color(1.0f, 0.45f, 0.12f), 0.9f);
    for (int i = 0; i < 3; ++i) {
        // So few divisions leave the sphere faceted, and the uneven scale below turns it into a
        // rock.
        auto* r =
            pieza(this, "Roca" + std::to_string(i), PrimitiveMeshes::sphere(0.5f, 6, 4), roca);
        // The rocks shrink to 1, 0.75 and 0.5 while their centres step sideways through -0.4, 0.05
        // and 0.5 and drop from 0.4 to 0.2, so the smaller ones still sit low.
        const float k = 1.0f - 0.25f * float(i);
        const float sx = entre(azar, 1.0, 1.4), sy = entre(azar, 0.8, 1.2);
        r->set_scale(Vector3(sx, sy, entre(azar, 0.9, 1.3)) * k);
        r->set_position(
            Vector3(0.45f * float(i) - 0.4f, 0.4f - 0.1f * float(i), entre(azar, -0.2, 0.2)));
    }
    for (int i = 0; i < 7; ++i) {
        const float base = entre(azar, 0.06, 0.11);
        // A top radius of zero makes the five-sided cylinder a pointed crystal.
        auto* c = pieza(this, "Cristal" + std::to_string(i),
                        PrimitiveMeshes::cylinder(0.0f, base, entre(azar, 0.3, 0.55), 5), veta);
        // The angle is used twice, for the crystal's place on an ellipse of 0.45 by 0.4 and for
        // its turn about the vertical.
        const float a = entre(azar, 0.0, 2.0 * M_PI);
        c->set_position(Vector3(0.45f * std::cos(a), entre(azar, 0.35, 0.8), 0.4f * std::sin(a)));
        const float gx = entre(azar, -0.8, 0.8);
        c->set_rotation_euler(Vector3(gx, a, entre(azar, -0.8, 0.8)));
    }
    luz(this, "LuzVeta", Color(1.0f, 0.5f, 0.2f), 0.6f, 3.0f, Vector3(0.0f, 0.8f, 0.0f));
}

// An empty dictionary means coins; one with any entry is shown as an item.
void Cuerpo::preparar_botin(const engine::Dictionary& obj) {
    if (_ya_preparado()) return;
    tipo = "loot";
    if (obj.empty())
        _monedas();
    else
        _haz_rareza(obj);
}

// The grade drives everything at once. Grade 3 gives the box a glow of 1.3, the beam an opacity of
// 0.59 and a height of 4.3 m, and it is the first grade to get a light.
void Cuerpo::_haz_rareza(const engine::Dictionary& obj) {
    const int r = objetos_datos::grado(obj);
    const Color c = Objetos::color(obj);
    auto* caja = pieza(this, "Caja", PrimitiveMeshes::box(Vector3(0.35f, 0.22f, 0.35f)),
                       brillante(Color(c.r * 0.7f, c.g * 0.7f, c.b * 0.7f), 0.0f, 1.0f, c,
                                 0.4f + 0.3f * float(r)));
    caja->set_position(Vector3(0.0f, 0.12f, 0.0f));

    auto haz_mat = StandardMaterial3D::create();
    haz_mat->name = "haz_botin";
    haz_mat->unshaded = true;
    haz_mat->blend_mode = engine::Material::BLEND_ADD;
    haz_mat->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
    // The beam adds its colour to what lies behind it; writing depth would let it hide other
    // transparent things drawn later.
    haz_mat->depth_write = false;
    haz_mat->cast_shadow = false;
    haz_mat->albedo_color = c.with_alpha(0.35f + 0.08f * float(r));
    const float alto = 1.6f + 0.9f * float(r);
    auto* haz =
        pieza(this, "Haz", PrimitiveMeshes::cylinder(0.04f, 0.16f, alto, 16, false), haz_mat);
    haz->set_cast_shadows(false);
    // The cylinder is centred on its origin, so it is raised by half its height to stand on the
    // ground: 2.15 m for a beam of 4.3 m.
    haz->set_position(Vector3(0.0f, alto * 0.5f, 0.0f));
    if (r >= 3) luz(this, "LuzBotin", c, 1.2f, 3.5f, Vector3(0.0f, 0.6f, 0.0f));
}

void Cuerpo::_monedas() {
    // Built on the first call and shared by the coins of all stacks, so a change to this mesh or
    // its material would show on every one of them.
    static const engine::MeshRef moneda = PrimitiveMeshes::mesh(
        PrimitiveMeshes::cylinder(0.13f, 0.13f, 0.04f, 20),
        brillante(Color(1.0f, 0.8f, 0.25f), 0.9f, 0.25f, Color(1.0f, 0.7f, 0.2f), 0.6f), "moneda");
    engine::Rng azar(get_instance_id());
    for (int i = 0; i < 5; ++i) {
        auto* m = add_child<MeshInstance3D>("Moneda" + std::to_string(i));
        m->set_mesh(moneda);
        const float x = entre(azar, -0.2, 0.2);
        // The step of 0.045 is just over the coin's thickness of 0.04, so neighbours keep a gap of
        // 0.005 however they are shifted sideways.
        m->set_position(Vector3(x, 0.03f + 0.045f * float(i), entre(azar, -0.2, 0.2)));
    }
}

}  // namespace tolvane
