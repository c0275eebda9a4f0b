// Cuerpo's assembly: loading and fitting a model, finding its player and skeleton, the shared
// humanoid library and the creatures' own ones, loop modes and the contact shadow.
#include "world/actors/cuerpo.h"

#include <cmath>
#include <functional>
#include <set>

#include "engine/3d/animation_player.h"
#include "engine/3d/material.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "world/actors/cuerpo_tablas.h"

namespace tolvane {

namespace {

constexpr std::string_view HUESO_CADERA = "mixamorig_Hips";
constexpr std::string_view NOMBRE_ESQUELETO = "Skeleton3D";

// Depth first: the node itself, then each child's whole subtree before the next child.
template <typename T>
T* primero(engine::Node* n) {
    if (!n) return nullptr;
    if (auto* t = n->as<T>()) return t;
    for (int i = 0; i < n->get_child_count(); ++i)
        if (T* t = primero<T>(n->get_child(i))) return t;
    return nullptr;
}

void cada_reproductor(engine::Node* n, const std::function<void(engine::AnimationPlayer*)>& f) {
    if (auto* p = n->as<engine::AnimationPlayer>()) f(p);
    for (int i = 0; i < n->get_child_count(); ++i) cada_reproductor(n->get_child(i), f);
}

// A missing file is one fact about the package, not about each body that asks for it: a zone
// full of wolves without a model logs one line, not one per wolf.
bool primera_vez(const std::string& ruta) {
    static std::set<std::string, std::less<>> avisadas;
    return avisadas.insert(ruta).second;
}

engine::AnimationLibraryRef cargar_biblioteca(std::string_view ruta) {
    CuerpoModelos::Escena e = CuerpoModelos::escena(ruta);
    if (e && !e->empty()) return e->get_animations();
    if (primera_vez(std::string(ruta)))
        engine::log_warning("[Cuerpo] No se pudo cargar la biblioteca " +
                            engine::escape_controls(ruta) + "; los cuerpos quedan en reposo.");
    return engine::AnimationLibrary::create();
}

// Loop modes are data of the clips, so every body on the same library shares them.
void fijar_bucles(const engine::AnimationLibraryRef& lib) {
    if (!lib) return;
    for (const std::string& nombre : lib->get_animation_list())
        lib->get_animation(nombre)->set_loop_mode(CuerpoTablas::bucle(nombre)
                                                      ? engine::Animation::LOOP_LINEAR
                                                      : engine::Animation::LOOP_NONE);
}

// Stops and frees the players a model brought, so that only the body's own one moves it.
void quitar_reproductores(engine::Node* modelo) {
    cada_reproductor(modelo, [](engine::AnimationPlayer* p) {
        p->stop();
        p->set_process(false);
        p->queue_free();
    });
}

engine::AnimationPlayer* nuevo_reproductor(engine::Skeleton3D* esqueleto,
                                           engine::AnimationLibraryRef lib) {
    engine::Node* padre = esqueleto->get_parent() ? esqueleto->get_parent() : esqueleto;
    auto* p = padre->add_child<engine::AnimationPlayer>("AnimationPlayer");
    p->set_skeleton(esqueleto);
    p->set_library(std::move(lib));
    return p;
}

}  // namespace

Cuerpo::Cuerpo(std::string name) : engine::Node3D(std::move(name)) {}

Cuerpo::~Cuerpo() = default;

engine::AnimationPlayer* Cuerpo::reproductor() const {
    return _reproductor.get();
}

engine::AnimationLibraryRef Cuerpo::biblioteca_humanoide() {
    static const engine::AnimationLibraryRef lib = [] {
        auto l = cargar_biblioteca(CuerpoTablas::BIBLIOTECA_HUMANOIDE);
        fijar_bucles(l);
        return l;
    }();
    return lib;
}

engine::AnimationLibraryRef Cuerpo::biblioteca_sin_brazos() {
    // The arms are left to code (a creature swinging what it holds); the copy keeps the rest.
    static const engine::AnimationLibraryRef lib = [] {
        auto l = biblioteca_humanoide()->copy_without_tracks({"Shoulder", "Arm", "Hand"});
        fijar_bucles(l);
        return l;
    }();
    return lib;
}

void Cuerpo::_capsula(std::string_view ruta) {
    if (primera_vez(std::string(ruta)))
        engine::log_warning("[Cuerpo] No se pudo cargar " + engine::escape_controls(ruta) +
                            "; se usa una cápsula.");
    // One mesh for every stand-in, so a crowd of them draws together.
    static const engine::MeshRef capsula = engine::PrimitiveMeshes::mesh(
        engine::PrimitiveMeshes::capsule(0.4f, float(ALTO_HUMANO)), nullptr, "capsula");
    auto* nodo = add_child<engine::Node3D>("Capsula");
    auto* malla = nodo->add_child<engine::MeshInstance3D>("Malla");
    malla->set_mesh(capsula);
    malla->set_position({0.0f, float(ALTO_HUMANO) * 0.5f, 0.0f});
    _modelo = nodo;
}

void Cuerpo::_cargar(std::string_view ruta, double alto) {
    if (!std::isfinite(alto) || alto <= 0.0) {
        engine::log_warning("[Cuerpo] Altura no válida para " + engine::escape_controls(ruta) +
                            "; se usa la de un humano.");
        alto = ALTO_HUMANO;
    }
    CuerpoModelos::Escena escena = CuerpoModelos::escena(ruta);
    if (!escena || escena->empty())
        _capsula(ruta);
    else
        _modelo = static_cast<engine::Node3D*>(add_child(escena->instance()));

    const engine::AABB caja = _caja(_modelo);
    if (caja.size.y > 0.01f) {
        _escala_modelo = alto / double(caja.size.y);
        _modelo->set_scale(engine::Vector3(float(_escala_modelo)));
    }

    _reproductor = primero<engine::AnimationPlayer>(_modelo);
    engine::Skeleton3D* esqueleto = primero<engine::Skeleton3D>(_modelo);
    _esqueleto = esqueleto;
    if (esqueleto && _biblioteca_propia.empty() && esqueleto->find_bone(HUESO_CADERA) >= 0) {
        _preparar_humanoide(esqueleto, alto);
    } else if (esqueleto && !_biblioteca_propia.empty()) {
        quitar_reproductores(_modelo);
        auto lib = cargar_biblioteca(_biblioteca_propia);
        fijar_bucles(lib);
        _reproductor = nuevo_reproductor(esqueleto, lib);
    } else if (esqueleto && !_reproductor && escena && escena->get_animations()->size() > 0) {
        // Instances carry their file's clips in the template rather than in a player node:
        // this is the model's own player.
        fijar_bucles(escena->get_animations());
        _reproductor = nuevo_reproductor(esqueleto, escena->get_animations());
    }

    if (engine::AnimationPlayer* p = _reproductor.get()) {
        fijar_bucles(p->get_library());
        p->animation_finished.connect(this, [this](const std::string& clip) { _fin_clip(clip); });
    }
    _sombra_contacto(alto);
}

void Cuerpo::_preparar_humanoide(engine::Skeleton3D* esqueleto, double alto) {
    quitar_reproductores(_modelo);
    if (esqueleto->get_name() != NOMBRE_ESQUELETO)
        engine::log_warning("[Cuerpo] El esqueleto se llama '" +
                            engine::escape_controls(esqueleto->get_name()) +
                            "': las pistas esperan 'Skeleton3D'");
    _reproductor = nuevo_reproductor(
        esqueleto, _sin_brazos ? biblioteca_sin_brazos() : biblioteca_humanoide());
    // The library's positions are in hip heights: one library drives every size of body.
    const int cadera = esqueleto->find_bone(HUESO_CADERA);
    const float alto_cadera = esqueleto->get_bone_rest(cadera)[3].y;
    if (std::isfinite(alto_cadera) && alto_cadera > 0.0f)
        esqueleto->set_motion_scale(alto_cadera);
    else
        engine::log_warning("[Cuerpo] La cadera de " +
                            engine::escape_controls(_modelo->get_name()) +
                            " no está sobre el origen; se deja la escala de movimiento.");
    _humanoide = true;
    _paso = alto / ALTO_HUMANO;
}

void Cuerpo::_sombra_contacto(double alto) {
    static const engine::MaterialRef material = [] {
        auto m = engine::StandardMaterial3D::create();
        m->name = "sombra_contacto";
        m->albedo_color = engine::Color(0.0f, 0.0f, 0.0f, 0.4f);
        m->unshaded = true;
        m->set_transparency(engine::StandardMaterial3D::TRANSPARENCY_ALPHA);
        m->cast_shadow = false;
        return m;
    }();
    const float r = 0.32f * float(alto);
    auto* sombra = add_child<engine::MeshInstance3D>("SombraContacto");
    sombra->set_mesh(engine::PrimitiveMeshes::mesh(
        engine::PrimitiveMeshes::cylinder(r, r, 0.01f, 32), material, "sombra_contacto"));
    sombra->set_cast_shadows(false);
    sombra->set_position({0.0f, 0.04f, 0.0f});
}

}  // namespace tolvane
