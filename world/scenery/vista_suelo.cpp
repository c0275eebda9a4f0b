/*
 * Assembles a viewable zone from its key and aims a camera at it. The constructor loads the map
 * and terrain first, then adds light, ground, chasm, props and grass, and the camera last. Both
 * framing methods move the camera, record the focus and end in _seguir(), which passes the new
 * position on to the weather, the grass, the veil and the veil sample.
 */
#include "world/scenery/vista_suelo.h"

#include <cmath>

#include "world/scenery/abismo.h"
#include "world/scenery/agua.h"
#include "world/scenery/ambiente.h"
#include "world/scenery/clima.h"
#include "world/scenery/hierba.h"
#include "world/scenery/malla_suelo.h"
#include "world/scenery/mapa.h"
#include "world/scenery/material_suelo.h"
#include "world/scenery/taller.h"
#include "world/scenery/terreno.h"
#include "world/scenery/velo.h"
#include "world/scenery/velo_muestra.h"

namespace tolvane {

// A baseline to be applied before the map's own ambience, which would otherwise be overwritten.
// Glow is the one setting here that depends on movil.
void VistaSuelo::entorno_por_defecto(engine::Environment& e, engine::DirectionalLight3D& sol,
                                     bool movil) {
    e.background_mode = engine::Environment::BG_SKY;
    e.ambient_light_source = engine::Environment::AMBIENT_SKY;
    e.reflected_light_source = engine::Environment::REFLECTION_SKY;
    e.ambient_light_energy = 1.0f;
    e.tonemap_mode = engine::Environment::TONEMAP_FILMIC;
    e.ssao_enabled = true;
    e.glow_enabled = !movil;
    e.fog_enabled = true;
    e.fog_density = 0.0015f;
    e.fog_light_color = {0.7f, 0.75f, 0.82f};
    sol.shadow_enabled = true;
    sol.energy = 1.0f;
    sol.set_rotation_degrees({-50.0f, 30.0f, 0.0f});
}

VistaSuelo::VistaSuelo(const std::string& zona) : engine::Node3D("VistaSuelo") {
    engine::Dictionary mapa = Mapa::cargar(zona);
    // Must come before the mesh and the chasm are built, as both are given this same dictionary.
    if (!abismo_tipo.empty()) Abismo::poner_tipo(mapa, abismo_tipo);
    _terreno = Terreno::cargar(zona, {60.0f, 60.0f});
    _terreno->publicar_alturas();  // the water reads the ground's heights, as in the world scene
    _entorno = engine::Environment::create();
    auto sol = std::make_unique<engine::DirectionalLight3D>("Sol");
    entorno_por_defecto(*_entorno, *sol, MaterialSuelo::modo_ligero());
    Ambiente::aplicar(mapa.get("ambiente", "").to_string(), *_entorno, *sol);
    // add_child takes over ownership, so _sol is just a pointer to a node that lives in the tree.
    _sol = static_cast<engine::DirectionalLight3D*>(add_child(std::move(sol)));
    auto* we = add_child<engine::WorldEnvironment>("Entorno");
    we->set_environment(_entorno);
    _suelo = static_cast<engine::MeshInstance3D*>(
        add_child(MallaSuelo::malla(*_terreno, false, false, mapa)));
    _abismo = Abismo::de_mapa(this, mapa, _terreno->size().x);
    // The props, fires, lights, weather and sheets, as the world scene builds them.
    // The view stands in for the program's start-up, which registers the smithy's dressing.
    if (!Mapa::taller) Mapa::taller = &Taller::montar;
    Mapa::montar(this, mapa);
    // Asked for after Mapa::montar, once the map's nodes hang from this one.
    _caidas = Clima::caidas(this);
    if (mapa.has("paleta")) {
        // Created before the grass, which receives it as the node to follow; _seguir() keeps it at
        // the focus. Without a palette both stay unset.
        _seguido = add_child<engine::Node3D>("Seguido");
        _hierba = add_child<Hierba>();
        _hierba->preparar(_terreno, mapa, _seguido);
    }
    _camara = add_child<engine::Camera3D>("Camara");
    _camara->fov = 60.0f;
    _camara->make_current();
    const float lado = std::max(_terreno->size().x, _terreno->size().y);
    // Left to the end because it uses the camera, the terrain and the followers. On the 60 m flat
    // ground it stands 33 m back and 18 m up.
    encuadrar(lado * 0.55f, lado * 0.3f);
}

// giro turns the camera about the centre in degrees: 0 places it toward +z, 90 toward +x. Flat
// ground is centred on the origin, while a loaded grid starts at (ox, oz), so half its size is
// added.
void VistaSuelo::encuadrar(float distancia, float altura, float giro) {
    const float cx = _terreno->plano() ? 0.0f : _terreno->ox() + _terreno->size().x * 0.5f;
    const float cz = _terreno->plano() ? 0.0f : _terreno->oz() + _terreno->size().y * 0.5f;
    const float h = float(_terreno->altura(cx, cz));
    const float g = glm::radians(giro);
    _camara->set_position({cx + std::sin(g) * distancia, h + altura, cz + std::cos(g) * distancia});
    _camara->look_at({cx, h, cz});
    _foco = {cx, h, cz};
    _seguir();
}

// Keeps the camera 18 m from the point at a 52 degree pitch: about 14.2 m above it and 11.1 m
// toward +z.
void VistaSuelo::camara_de_juego(float x, float z) {
    const float h = float(_terreno->altura(x, z));
    const float pitch = glm::radians(52.0f);
    _camara->fov = 38.0f;
    _camara->far = 400.0f;
    _camara->set_position({x, h + 18.0f * std::sin(pitch), z + 18.0f * std::cos(pitch)});
    _camara->look_at({x, h, z});
    _foco = {x, h, z};
    _seguir();
}

// Call it after the camera has moved and _foco is set, since the veil reads the camera's global
// position here. The sample is looked up by name and skipped when nobody has mounted it.
void VistaSuelo::_seguir() {
    Clima::seguir(_caidas, _foco);
    if (_seguido) _seguido->set_position(_foco);
    Velo::actualizar(_camara, _foco);
    if (auto* m = get_node_or_null(VeloMuestra::NOMBRE))
        VeloMuestra::colocar(m->as<engine::Node3D>(), _camara->get_global_position(), _foco);
}

}  // namespace tolvane
