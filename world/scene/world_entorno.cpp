// World: the zone's environment and the shader warm-up, through the components that build them.
#include "core/session.h"
#include "world/actors/jugador_local.h"
#include "world/scene/entorno.h"
#include "world/scene/precalentado.h"
#include "world/scene/presentacion.h"
#include "world/scene/world.h"

namespace tolvane {

// Entorno::montar builds the scenery under this world from the zone data and the ground. The
// falling leaves are held weakly, so the frame's work must ask whether that node is still there
// before it moves it.
void World::_montar_entorno(const engine::Dictionary& z) {
    Entorno::Resultado hecho = Entorno::montar(*this, z, suelo, Entorno::Opciones::del_juego());
    mapa = hecho.mapa;
    _hojas_caen = engine::Weak<engine::Node3D>(hecho.caida);
    _caidas = std::move(hecho.caidas);
    if (_presentacion) _enredo_pendiente = _presentacion->montar_mazmorra(z);
}

// The warm-up is centred on the local player, so without one it is not started. A missing session
// or presentation is replaced by empty data.
void World::_precalentar() {
    if (!yo) return;
    const Session* sesion = Session::get();
    const engine::Vector3 centro = yo->get_position();
    Precalentado::iniciar(*this, centro, sesion ? sesion->clases() : engine::Array(),
                          sesion ? sesion->iniciales() : engine::Dictionary(), suelo,
                          _presentacion ? _presentacion->precalentado() : Precalentado::Extra());
}

}  // namespace tolvane
