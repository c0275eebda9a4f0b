/*
 * Builds a small scene that shows the veil at work and moves it about as the view changes. montar
 * creates the nodes once and colocar finds them again by name, so the names in the table are the
 * link between the two. Each pillar is a multimesh of one instance, because the veil takes its
 * footprint from per-instance data.
 */
#include "world/scenery/velo_muestra.h"

#include <cmath>

#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "world/scenery/velo.h"

namespace tolvane {

using engine::Color;
using engine::Vector3;

namespace {

// The box's centre goes at foco.y - 1 + 3, so a pillar runs from 1 m below the focus to 5 m above
// it.
constexpr float ANCHO = 1.6f, ALTO = 6.0f, HUNDIDO = 1.0f;  // sunk so slopes show no gap

struct Pilar {
    const char* nombre;
    Color color;
    float nieve, cristal;
};
// The order matters: colocar pairs entry i with its own list of centres by index.
constexpr Pilar PILARES[] = {
    {"Nevado", {0.55f, 0.53f, 0.5f}, 0.8f, 0.0f},
    {"Cristal", {0.15f, 0.35f, 0.95f}, 0.0f, 1.4f},
    {"Detras", {0.5f, 0.46f, 0.4f}, 0.0f, 0.0f},
};

bool finito(Vector3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

// Leaves the nodes unplaced; colocar has to follow before the arrangement means anything.
engine::Node3D* VeloMuestra::montar(engine::Node3D* padre) {
    if (!padre) return nullptr;
    auto* raiz = padre->add_child<engine::Node3D>(NOMBRE);
    auto cuerpo = engine::StandardMaterial3D::create();
    cuerpo->albedo_color = Color(0.9f, 0.75f, 0.2f);
    raiz->add_child<engine::MeshInstance3D>("Jugador")->set_mesh(engine::PrimitiveMeshes::mesh(
        engine::PrimitiveMeshes::capsule(0.35f, 1.8f), cuerpo, "jugador"));
    for (const Pilar& p : PILARES) {
        // A fresh source for each pillar: veils are cached by source, so a shared one would give
        // the three a single veil and the last snow and glow set would show on all.
        auto fuente = engine::StandardMaterial3D::create();
        fuente->albedo_color = p.color;
        fuente->roughness = 0.85f;
        auto velo = Velo::material_de(fuente);
        velo->set_shader_parameter("nieve", double(p.nieve));
        velo->set_shader_parameter("cristal_fuerza", double(p.cristal));
        auto mm = std::make_shared<engine::MultiMesh>();
        mm->set_mesh(engine::PrimitiveMeshes::mesh(
            engine::PrimitiveMeshes::box({ANCHO, ALTO, ANCHO}), velo, p.nombre));
        mm->set_instance_count(1);
        raiz->add_child<engine::MultiMeshInstance3D>(p.nombre)->set_multimesh(mm);
    }
    return raiz;
}

void VeloMuestra::colocar(engine::Node3D* muestra, Vector3 camara, Vector3 foco) {
    if (!muestra || !finito(camara) || !finito(foco)) return;
    if (auto* j = muestra->get_node_or_null("Jugador"))
        if (auto* n = j->as<engine::Node3D>()) n->set_global_position(foco + Vector3(0, 0.9f, 0));
    glm::vec2 d(camara.x - foco.x, camara.z - foco.z);
    // A camera straight above the focus gives no horizontal direction, and normalising a zero
    // vector would give NaN; +z stands in.
    if (glm::length(d) < 1e-3f) d = {0.0f, 1.0f};
    d = glm::normalize(d);
    const glm::vec2 lado(-d.y, d.x);
    const glm::vec2 f(foco.x, foco.z);
    // The crystal's edge sits 3.25 m off the line: its centre half a width further.
    const glm::vec2 centros[] = {f + d * 4.5f, f + d * 3.0f + lado * (3.25f + ANCHO * 0.5f),
                                 f - d * 4.0f};
    for (size_t i = 0; i < std::size(PILARES); ++i) {
        auto* mmi = muestra->get_node_or_null(PILARES[i].nombre);
        auto* n = mmi ? mmi->as<engine::MultiMeshInstance3D>() : nullptr;
        if (!n || !n->get_multimesh()) continue;
        const glm::vec2 c = centros[i];
        // Drawing uses the transform but the cut uses the custom data, so both must be written
        // from the same centre.
        const Vector3 centro(c.x, foco.y - HUNDIDO + ALTO * 0.5f, c.y);
        n->get_multimesh()->set_instance_transform(0, glm::translate(glm::mat4(1.0f), centro));
        // Upright and square: the footprint's half extents are half the width either way.
        n->get_multimesh()->set_instance_custom_data(0, {c.x, c.y, ANCHO * 0.5f, ANCHO * 0.5f});
    }
}

}  // namespace tolvane
