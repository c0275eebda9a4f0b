#include "app/servicios.h"

#include <memory>
#include <string>
#include <vector>

#include "core/actualizacion.h"
#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "core/sonido.h"
#include "core/teclado.h"
#include "engine/core/log.h"
#include "engine/scene/scene_registry.h"
#include "screens/arranque.h"
#include "screens/carga.h"
#include "screens/fondo.h"
#include "screens/login.h"
#include "screens/personajes.h"
#include "world/scene/hud_provisional.h"
#include "world/scene/presentacion.h"
#include "world/scene/world.h"

namespace tolvane {

namespace {

template <typename T>
std::unique_ptr<engine::Node> crear() {
    return std::make_unique<T>();
}

struct Servicio {
    const char* nombre;  // the node's name under the root
    std::unique_ptr<engine::Node> (*crear)();
    // Started again when a code pack is mounted in place (phones).
    bool reinicia;
};

// The one list of services, in their order of start.
const Servicio SERVICIOS[] = {
    {"GameConfig", crear<GameConfig>, true}, {"I18n", crear<I18n>, false},
    {"Protocol", crear<Protocol>, true},     {"MsgPack", crear<MsgPack>, true},
    {"GameClient", crear<GameClient>, true}, {"Session", crear<Session>, true},
    {"Estilo", crear<Estilo>, false},        {"Sonido", crear<Sonido>, false},
    {"Teclado", crear<Teclado>, false},      {"Carga", crear<Carga>, false},
    {"Fondo", crear<Fondo>, false},
};

}  // namespace

void crear_servicios(engine::SceneTree& tree) {
    engine::Node* root = tree.root();
    std::string nombres;
    for (const Servicio& s : SERVICIOS) {
        root->add_child(s.crear());
        nombres += (nombres.empty() ? "" : ", ") + std::string(s.nombre);
    }
    engine::log("[App] Servicios: " + nombres + ".");

    for (const Servicio& s : SERVICIOS)
        if (s.reinicia) Actualizacion::registrar_servicio(s.nombre, s.crear);
}

std::vector<std::string> servicios_que_reinician() {
    std::vector<std::string> nombres;
    for (const Servicio& s : SERVICIOS)
        if (s.reinicia) nombres.push_back(s.nombre);
    return nombres;
}

void abrir_primera_escena(engine::SceneTree& tree) {
    // The boot flow goes on to the login screen once the game is up to date.
    Arranque::registrar(Login::ESCENA);
    Login::registrar();
    Personajes::registrar();
    World::registrar();
    // The interface's stand-in and the presentation's base until the real ones exist.
    World::fabrica_hud = [] { return std::make_unique<HudProvisional>(); };
    World::fabrica_presentacion = [](World& w) { return std::make_unique<Presentacion>(w); };
    // Development and tests: --conectar opens the connection at once and shows no screen, so the
    // connection can be tried on its own.
    if (!GameConfig::get()->arg("conectar").empty()) {
        GameClient::get()->connect_to_server();
        return;
    }
    if (engine::SceneRegistry::has(Arranque::ESCENA)) tree.change_scene(Arranque::ESCENA);
}

}  // namespace tolvane
