// World: the zone's environment and the shader warm-up. For now the least that shows a zone: the
// default sky and sun with the map's ambience, the ground and the map's props.
#include <memory>

#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/core/record.h"
#include "world/scene/presentacion.h"
#include "world/scene/world.h"
#include "world/scenery/ambiente.h"
#include "world/scenery/malla_suelo.h"
#include "world/scenery/mapa.h"
#include "world/scenery/material_suelo.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

namespace tolvane {

void World::_montar_entorno(const engine::Dictionary& z) {
    const std::string zona = engine::record::text(z, "zone");
    mapa = zona.empty() ? engine::Dictionary() : Mapa::cargar(zona);
    engine::EnvironmentRef entorno = engine::Environment::create();
    auto sol = std::make_unique<engine::DirectionalLight3D>("Sol");
    VistaSuelo::entorno_por_defecto(*entorno, *sol, MaterialSuelo::modo_ligero());
    Ambiente::aplicar(mapa.get("ambiente", "").to_string(), *entorno, *sol);
    add_child(std::move(sol));
    add_child<engine::WorldEnvironment>("Entorno")->set_environment(entorno);
    if (suelo) add_child(MallaSuelo::malla(*suelo, false, false, mapa));
    Mapa::montar(this, mapa);
    if (_presentacion) _enredo_pendiente = _presentacion->montar_mazmorra(z);
}

void World::_precalentar() {}

}  // namespace tolvane
