/*
 * Builds a small lit scene inside a sub-viewport and shows one dressed body on a turntable. The
 * scene is made once, on entering the tree or at the first mostrar that needs it, whichever comes
 * first. mostrar compares a key of the request with the last one and replaces the body when they
 * differ. Free spin, mouse drag and touch drag all add to one angle through _girar, and a mouse
 * drag holds the free spin.
 */
#include "world/actors/vitrina.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/3d/sub_viewport.h"
#include "engine/core/text_format.h"
#include "engine/gui/gui.h"
#include "engine/input/input_event.h"
#include "engine/io/json.h"
#include "world/actors/cuerpo.h"

namespace tolvane {

using namespace engine;

namespace {

std::shared_ptr<StandardMaterial3D> material(Color albedo) {
    auto m = std::make_shared<StandardMaterial3D>();
    m->albedo_color = albedo;
    return m;
}

}  // namespace

Vitrina::Vitrina() : SubViewportContainer("Vitrina") {}

std::string Vitrina::clave(std::string_view clase, const Dictionary& equip, int64_t genero) {
    return vformat("%s|%d|%s", std::string(clase), genero,
                   JSON::stringify(Variant(equip), "", true));
}

Cuerpo* Vitrina::cuerpo() const {
    return _cuerpo.get();
}

void Vitrina::_enter_tree() {
    SubViewportContainer::_enter_tree();
    // Entering the tree again, or after mostrar has built the scene, keeps what is there.
    if (!_vista) _construir();
}

// The little world: light, pedestal, ring, turntable and camera (the Part's table of looks).
void Vitrina::_construir() {
    _vista = add_child<SubViewport>("Vista");
    _vista->set_transparent_background(true);
    _vista->set_msaa(MUESTRAS);

    auto env = std::make_shared<Environment>();
    env->background_mode = Environment::BG_CLEAR_COLOR;
    env->ambient_light_source = Environment::AMBIENT_COLOR;
    env->ambient_light_color = Color(0.7f, 0.72f, 0.8f);
    env->ambient_light_energy = 0.55f;
    env->tonemap_mode = Environment::TONEMAP_FILMIC;
    _vista->add_child<WorldEnvironment>("Entorno")->set_environment(env);

    auto* clave_luz = _vista->add_child<DirectionalLight3D>("LuzClave");
    clave_luz->set_rotation_degrees({-35.0f, 30.0f, 0.0f});
    clave_luz->energy = 1.3f;
    clave_luz->shadow_enabled = true;

    auto* contra = _vista->add_child<OmniLight3D>("Contraluz");
    contra->set_position({-1.5f, 2.6f, -2.0f});
    contra->color = Color(1.0f, 0.8f, 0.5f);
    contra->energy = 2.0f;
    contra->range = 6.0f;

    auto piedra = material(Color(0.16f, 0.15f, 0.14f));
    piedra->metallic = 0.4f;
    piedra->roughness = 0.5f;
    auto* pedestal = _vista->add_child<MeshInstance3D>("Pedestal");
    pedestal->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::cylinder(0.9f, 1.0f, 0.12f, 48)));
    pedestal->set_material_override(piedra);
    // Lowered by half its 0.12 height, so the top lies at y = 0, where the turntable and the body
    // stand.
    pedestal->set_position({0.0f, -0.06f, 0.0f});

    auto luz = material(Color(1.0f, 0.75f, 0.35f));
    luz->emission_enabled = true;
    luz->emission = Color(1.0f, 0.7f, 0.3f);
    luz->emission_energy = 1.5f;
    auto* anillo = _vista->add_child<MeshInstance3D>("Anillo");
    anillo->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::torus(0.93f, 1.0f, 64, 12)));
    anillo->set_material_override(luz);
    anillo->set_scale({1.0f, 0.3f, 1.0f});

    _soporte = _vista->add_child<Node3D>("Soporte");

    auto* camara = _vista->add_child<Camera3D>("Camara");
    camara->fov = 32.0f;
    camara->set_position({0.0f, 1.45f, 5.6f});
    // Aimed after the position is set, since the direction depends on where the camera is.
    camara->look_at({0.0f, 0.85f, 0.0f});
    camara->make_current();
}

void Vitrina::mostrar(std::string_view clase, const Dictionary& equip, int64_t genero) {
    std::string k = clave(clase, equip, genero);
    if (k == _clave) return;
    // Stored before the empty-class return, so repeated requests for nothing also stop at the
    // comparison.
    _clave = std::move(k);
    // Detached through its parent while the weak reference still yields it; the reference is then
    // cleared so cuerpo() does not offer the old body.
    if (Cuerpo* viejo = _cuerpo.get()) viejo->get_parent()->remove_child(viejo);  // freed here
    _cuerpo.reset();
    if (clase.empty()) return;
    // A call made before the control enters the tree still needs the turntable.
    if (!_soporte) _construir();
    auto* c = _soporte->add_child<Cuerpo>("Cuerpo");
    c->preparar_jugador(clase, genero);
    c->vestir(equip);
    // The half turn is on the body, not the turntable, so the angle in _giro carries over to the
    // next character.
    c->set_rotation_euler({0.0f, float(M_PI), 0.0f});  // half a turn: facing the camera
    _cuerpo = Weak<Cuerpo>(c);
}

void Vitrina::_process(double delta) {
    SubViewportContainer::_process(delta);
    // A held button stops the free spin, so the character does not slip from under the drag.
    if (!_arrastrando && std::isfinite(delta) && delta > 0.0) _girar(GIRO_POR_SEGUNDO * delta);
}

void Vitrina::_girar(double rad) {
    // Kept as a double and never wrapped; it is narrowed to float just for the node.
    _giro += rad;
    if (_soporte) _soporte->set_rotation_euler({0.0f, float(_giro), 0.0f});
}

void Vitrina::_gui_input(const InputEvent& event) {
    if (event.kind() == InputEvent::MOUSE_BUTTON) {
        auto& mb = static_cast<const InputEventMouseButton&>(event);
        // Other buttons return without accept_event, so this control does not claim them.
        if (mb.button != MouseButton::LEFT) return;
        _arrastrando = mb.pressed;
        accept_event();
    } else if (event.kind() == InputEvent::MOUSE_MOTION && _arrastrando && !is_touched()) {
        // A finger's drag also comes as a mouse the system emulates: counted once, as a touch.
        auto& mm = static_cast<const InputEventMouseMotion&>(event);
        // Converts the mouse movement to interface pixels: 30 at a scale of 2 counts as 15, a turn
        // of 0.18 rad.
        const float escala = get_gui() ? get_gui()->get_content_scale() : 1.0f;
        if (std::isfinite(mm.relative.x)) _girar(GIRO_POR_PIXEL * mm.relative.x / escala);
        accept_event();
    }
}

// Takes the movement as interface pixels already, with no division by the content scale.
void Vitrina::_touch_dragged(Vector2 relative) {
    if (std::isfinite(relative.x)) _girar(GIRO_POR_PIXEL * relative.x);
}

void Vitrina::_notification(int what) {
    SubViewportContainer::_notification(what);
    // The release may never arrive once the control is out of the tree, and the free spin would
    // then stay stopped on its return.
    if (what == NOTIFICATION_EXIT_TREE) _arrastrando = false;
}

}  // namespace tolvane
