// The pieces themselves: packaged models fitted to a common size and grip, the glow shell, and
// the simple models built in code when nothing is packaged.

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/io/resource_loader.h"
#include "world/actors/cuerpo_modelos.h"
#include "world/actors/equipo.h"

namespace tolvane {

using engine::Color;
using engine::MeshInstance3D;
using engine::Node3D;
using engine::PrimitiveMeshes;
using engine::Quaternion;
using engine::StandardMaterial3D;
using engine::Transform3D;
using engine::Vector3;

namespace {

// The axis must be of unit length, since glm::angleAxis does not normalise it. A positive angle
// about x turns +y towards +z.
Quaternion sobre(Vector3 eje, float grados) {
    return glm::angleAxis(glm::radians(grados), eje);
}

// A side this short gives no usable size.
float escala_para(float medida, float lado) {
    // The fallback of 1 leaves a flat or empty model at its own size instead of dividing by almost
    // zero. With a medida of 1.2 and a lado of 0.6 the factor is 2.
    return lado > 0.0001f ? medida / lado : 1.0f;
}

std::shared_ptr<StandardMaterial3D> material(Color c, float metalico, float rugosidad,
                                             bool emisivo = false) {
    auto m = StandardMaterial3D::create();
    m->albedo_color = c;
    m->metallic = metalico;
    m->roughness = rugosidad;
    // An emissive piece glows in its own albedo colour, so one colour describes both.
    if (emisivo) {
        m->emission_enabled = true;
        m->emission = c;
        m->emission_energy = 1.5f;
    }
    return m;
}

// Shared by every built piece: a few materials for the whole program.
const engine::MaterialRef& metal() {
    // Built on the first call and kept; callers copy the shared pointer, so a change to this
    // material would show on every piece that uses it.
    static const engine::MaterialRef m = material({0.72f, 0.74f, 0.78f}, 0.8f, 0.3f);
    return m;
}
const engine::MaterialRef& madera() {
    static const engine::MaterialRef m = material({0.36f, 0.23f, 0.14f}, 0.0f, 0.8f);
    return m;
}
const engine::MaterialRef& gema(int r) {
    // The table is filled once, with one material per entry of Equipo::BRILLO, and entries from 2
    // up are emissive. The index is clamped on the way out, so callers may pass a raw rank: -1
    // reads entry 0 and a rank past the end reads the last.
    static const auto tabla = [] {
        std::array<engine::MaterialRef, Equipo::BRILLO.size()> t;
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = material(Equipo::BRILLO[i], 0.3f, 0.3f, i >= 2);
        return t;
    }();
    return tabla[size_t(std::clamp(r, 0, int(tabla.size()) - 1))];
}

class Piezas {
public:
    // raiz owns every part added through the helpers. The pointers they return are borrowed, for
    // adjusting a part after it is placed, and last only as long as the tree does.
    explicit Piezas(std::string nombre) : raiz(std::make_unique<Node3D>(std::move(nombre))) {}

    MeshInstance3D* caja(Vector3 medida, Vector3 pos, engine::MaterialRef m) {
        return poner(PrimitiveMeshes::box(medida), pos, std::move(m));
    }
    // Lying along z.
    MeshInstance3D* cilindro(float radio, float largo, Vector3 pos, engine::MaterialRef m) {
        auto* n = poner(PrimitiveMeshes::cylinder(radio, radio, largo, 12), pos, std::move(m));
        // The mesh is built along y; a quarter turn about x lays it along z, the direction in
        // which the weapons extend from the hand.
        n->set_rotation(sobre({1, 0, 0}, 90.0f));
        return n;
    }
    MeshInstance3D* esfera(float radio, Vector3 pos, engine::MaterialRef m) {
        return poner(PrimitiveMeshes::sphere(radio, 16, 8), pos, std::move(m));
    }
    std::unique_ptr<Node3D> raiz;

private:
    MeshInstance3D* poner(engine::MeshArrays a, Vector3 pos, engine::MaterialRef m) {
        auto* n = raiz->add_child<MeshInstance3D>("Parte");
        n->set_mesh(PrimitiveMeshes::mesh(std::move(a), std::move(m)));
        n->set_position(pos);
        return n;
    }
};

// Turns, scales and moves `modelo` so that its box fits the visual's size and grip.
void ajustar(Node3D& modelo, const engine::SceneTemplate& escena, std::string_view v) {
    // The box is measured before any transform is set, and its coordinates are compared below with
    // the scene's vertex positions, so modelo must arrive as instanced.
    const engine::AABB caja = CuerpoModelos::_caja(&modelo);
    const Vector3 s = caja.size;
    Quaternion giro(1, 0, 0, 0);
    // punto is the point of the model that ends up at the origin, where the piece is held. The
    // branches below replace the centre when the grip lies elsewhere.
    Vector3 punto = caja.center();
    float escala = 1.0f;
    if (v == "libro") {
        // The thinnest side across, the cover facing the side.
        int fino = 0;
        // On a tie the earlier axis stays. A book of 0.2 x 0.05 x 0.3 gives fino = 1, and the
        // quarter turn about z brings its thickness onto x.
        if (s.y < s[fino]) fino = 1;
        if (s.z < s[fino]) fino = 2;
        if (fino == 1) giro = sobre({0, 0, 1}, 90.0f);
        if (fino == 2) giro = sobre({0, 1, 0}, 90.0f);
        escala = escala_para(Equipo::medida("libro"), std::max({s.x, s.y, s.z}));
    } else if (v == "escudo" || v == "orbe") {
        // Only the face is measured: depth along z does not count, and the model keeps its own
        // orientation.
        escala = escala_para(Equipo::medida(v), std::max(s.x, s.y));
    } else if (v == "rifle") {
        escala = escala_para(Equipo::medida(v), s.x);
        giro = sobre({0, 1, 0}, 90.0f);
        // The rifle's length is taken along x, and the turn sends its -x end to +z. The grip sits
        // 30% in from the +x end: a box from -1 to 1 gives 1 - 0.6 = 0.4.
        punto.x = caja.end().x - 0.3f * s.x;
    } else {
        // Other pieces are held by their longest side, which is turned so that its positive end
        // points to +z. A side already along z needs no turn.
        int eje = 0;
        if (s.y > s[eje]) eje = 1;
        if (s.z > s[eje]) eje = 2;
        if (eje == 1) giro = sobre({1, 0, 0}, 90.0f);
        if (eje == 0) giro = sobre({0, 1, 0}, -90.0f);
        const float largo = s[eje];
        escala = escala_para(Equipo::medida(v), largo);
        // The grip is where the hand closes: the middle of the vertices at that height.
        const float altura = caja.position[eje] + largo * Equipo::agarre(v);
        Vector3 suma(0.0f);
        int n = 0;
        // Averaging a slice 3% of the length to either side finds the shaft even when a lopsided
        // head pulls the box centre away from it. With no vertex in the slice, the box centre
        // stays for the other two axes.
        for (const Vector3& p : escena.get_positions())
            if (std::abs(p[eje] - altura) <= 0.03f * largo) {
                suma += p;
                ++n;
            }
        if (n > 0) punto = suma / float(n);
        // The mean may lie a little above or below the slice's middle, so the exact height is put
        // back.
        punto[eje] = altura;
    }
    // Read from right to left: the grip moves to the origin first, then the model turns and scales
    // about it. In another order the grip would drift off the origin.
    modelo.set_transform(glm::scale(Transform3D(1.0f), Vector3(escala)) * glm::mat4_cast(giro) *
                         glm::translate(Transform3D(1.0f), -punto));
}

void brillo_en(engine::Node* n, const engine::MaterialRef& m) {
    if (auto* mi = n->as<MeshInstance3D>()) mi->set_material_overlay(m);
    for (engine::Node* h : n->get_children()) brillo_en(h, m);
}

}  // namespace

bool Equipo::_empaquetado(std::string_view archivo) {
    return engine::ResourceLoader::exists(std::string(CARPETA_ARMAS) + std::string(archivo));
}

std::unique_ptr<Node3D> Equipo::_arma(std::string_view v, int r) const {
    if (auto real = _arma_real(v, r)) return real;
    return _arma_codigo(v, r);
}

std::unique_ptr<Node3D> Equipo::_arma_real(std::string_view v, int r) const {
    r = std::clamp(r, 0, 4);
    // The rank's own model is tried first, then the basic one, as in "espada_basica.glb". A file
    // that is absent, fails to load or holds an empty scene passes the turn to the next name.
    for (std::string_view g : {grado(r), std::string_view("basica")}) {
        const std::string archivo = std::string(v) + "_" + std::string(g) + ".glb";
        if (!_empaquetado(archivo)) continue;
        const auto escena = CuerpoModelos::escena(std::string(CARPETA_ARMAS) + archivo);
        if (!escena || escena->empty()) continue;
        auto modelo = escena->instance();
        // The fit is written on the model, not on the root above it, so the caller can place the
        // root without undoing the fit.
        ajustar(*modelo, *escena, v);
        auto raiz = std::make_unique<Node3D>(std::string(v));
        raiz->add_child(std::move(modelo));
        // The glow follows the requested rank, even when the basic model stands in for it.
        if (r >= 2) _brillo(raiz.get(), r);
        return raiz;
    }
    return nullptr;
}

void Equipo::_brillo(engine::Node* n, int r) {
    if (!n || r < 2) return;
    const Color c = brillo(r);
    auto m = StandardMaterial3D::create();
    m->name = "brillo";
    m->albedo_color = c.with_alpha(0.0f);
    m->emission_enabled = true;
    m->emission = c;
    // Ranks 2, 3 and 4 give 1.4, 1.8 and 2.2; higher ranks stay at 2.2.
    m->emission_energy = 0.6f + 0.4f * float(std::min(r, 4));
    m->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
    m->blend_mode = engine::Material::BLEND_ADD;
    m->cast_shadow = false;
    // Growing pushes the overlay slightly off the surface, so it reads as a shell around the
    // piece. One material serves every mesh under n.
    m->grow = true;
    m->grow_amount = 0.008f;
    brillo_en(n, m);
}

// These shapes are written at final size with the grip at the origin, so they skip ajustar. An
// unknown name returns a root with no parts, not null.
std::unique_ptr<Node3D> Equipo::_arma_codigo(std::string_view v, int r) {
    Piezas p{std::string(v)};
    const auto& brilla = gema(r);
    if (v == "espada") {
        // Parts overlap along z to leave no gaps: the handle runs from -0.10 to 0.06, the guard
        // from 0.05 to 0.09 and the blade from 0.075 to 0.925.
        p.caja({0.05f, 0.05f, 0.16f}, {0, 0, -0.02f}, madera());
        p.caja({0.22f, 0.04f, 0.04f}, {0, 0, 0.07f}, brilla);
        p.caja({0.07f, 0.02f, 0.85f}, {0, 0, 0.5f}, metal());
    } else if (v == "hacha") {
        p.caja({0.05f, 0.05f, 0.75f}, {0, 0, 0.3f}, madera());
        p.caja({0.04f, 0.32f, 0.22f}, {0, 0.1f, 0.62f}, metal());
        p.caja({0.05f, 0.06f, 0.06f}, {0, -0.02f, 0.62f}, brilla);
    } else if (v == "rifle") {
        p.caja({0.07f, 0.12f, 0.3f}, {0, -0.02f, -0.08f}, madera());
        p.caja({0.08f, 0.09f, 0.35f}, {0, 0.02f, 0.2f}, metal());
        p.cilindro(0.025f, 0.55f, {0, 0.04f, 0.6f}, metal());
        p.cilindro(0.04f, 0.12f, {0, 0.1f, 0.2f}, brilla);
    } else if (v == "arco") {
        for (float lado : {1.0f, -1.0f}) {
            auto* brazo = p.caja({0.04f, 0.55f, 0.05f}, {0, 0.27f * lado, 0.06f}, madera());
            // The sign flips with the side so that both tips lean back to about z = -0.02 while
            // the inner ends meet ahead of the grip.
            brazo->set_rotation(glm::angleAxis(-0.3f * lado, Vector3(1, 0, 0)));
        }
        p.caja({0.06f, 0.1f, 0.06f}, {0, 0, 0}, brilla);
    } else if (v == "baston") {
        p.cilindro(0.03f, 1.5f, {0, 0, 0.35f}, madera());
        // Rank 0 gets a plain metal ball; the gem colour starts at rank 1.
        p.esfera(0.09f, {0, 0, 1.1f}, r >= 1 ? brilla : metal());
    } else if (v == "orbe") {
        static const engine::MaterialRef azul = material({0.6f, 0.8f, 1.0f}, 0.0f, 0.1f, true);
        p.esfera(0.12f, {0, 0, 0.18f}, r >= 1 ? brilla : azul);
    } else if (v == "escudo") {
        p.cilindro(0.34f, 0.05f, {0, 0, 0}, madera());
        // The metal disc is wider by 0.02 and sits further back, so it shows as a rim around the
        // wood.
        p.cilindro(0.36f, 0.035f, {0, 0, -0.01f}, metal());
        p.esfera(0.08f, {0, 0, 0.04f}, brilla);
    } else if (v == "cetro") {
        static const engine::MaterialRef oro = material({0.85f, 0.7f, 0.35f}, 0.9f, 0.3f);
        static const engine::MaterialRef luz = material({1.0f, 0.92f, 0.6f}, 0.0f, 0.2f, true);
        p.cilindro(0.025f, 1.0f, {0, 0, 0.3f}, oro);
        p.esfera(0.08f, {0, 0, 0.85f}, r >= 1 ? brilla : luz);
    }
    // raiz is a member, not a local, so the move must be written out: a unique_ptr cannot be
    // copied.
    return std::move(p.raiz);
}

std::unique_ptr<Node3D> Equipo::_pico_codigo() {
    static const engine::MaterialRef mango = material({0.42f, 0.27f, 0.15f}, 0.0f, 0.85f);
    static const engine::MaterialRef hierro = material({0.45f, 0.47f, 0.52f}, 0.85f, 0.35f);
    Piezas p{"pico"};
    p.cilindro(0.022f, 0.78f, {0, 0, 0.3f}, mango);
    p.caja({0.46f, 0.06f, 0.07f}, {0, 0, 0.68f}, hierro);
    for (float x : {0.27f, -0.27f}) {
        auto* punta = p.cilindro(0.03f, 0.12f, {x, 0, 0.68f}, hierro);
        // This replaces the turn made by cilindro and lays the tip along x. Each tip spans 0.21 to
        // 0.33 from the centre, overlapping the bar, which ends at 0.23.
        punta->set_rotation(sobre({0, 0, 1}, 90.0f));
    }
    return std::move(p.raiz);
}

}  // namespace tolvane
