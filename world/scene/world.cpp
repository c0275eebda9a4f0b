// World: fields, zone entry, release, zone change and the paths that leave the zone.
#include "world/scene/world.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/protocol.h"
#include "core/session.h"
#include "core/sonido.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "screens/carga.h"
#include "screens/fondo.h"
#include "world/actors/cuerpo.h"
#include "world/actors/ruta.h"
#include "world/actors/vecindario.h"
#include "world/scene/hud.h"
#include "world/scene/hud_provisional.h"
#include "world/scene/presentacion.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/hierba.h"
#include "world/scenery/terreno.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Dictionary;

namespace {
// A zone record without "size".
constexpr engine::Vector2 TAM_POR_DEFECTO{60.0f, 60.0f};
// The zone whose music is another zone's.
constexpr const char* ZONA_DESPERTAR = "despertar";
constexpr const char* MUSICA_DESPERTAR = "bosque";

// Reads the zone's size in metres. A list with fewer than two entries falls back silently, while a
// bad number warns first: [80, 40] gives 80 x 40, and [0, 40] gives 60 x 60.
engine::Vector2 tam_de(const Dictionary& z) {
    const engine::Array tam = rec::list(z, "size");
    if (tam.size() < 2) return TAM_POR_DEFECTO;
    const double x = rec::real(tam[0], -1.0), y = rec::real(tam[1], -1.0);
    // Written as a negated "all good" test so that NaN, which fails every comparison, is refused
    // as well; the -1.0 default fails it too.
    if (!(x > 0.0 && y > 0.0 && std::isfinite(x) && std::isfinite(y))) {
        engine::log_warning("[World] La zona trae un \"size\" inválido; se usan 60 x 60 m.");
        return TAM_POR_DEFECTO;
    }
    return {float(x), float(y)};
}
}  // namespace

// True only for a real boolean true: a missing key, a number 1 or the text "true" all read as
// false.
bool verdad(const Dictionary& d, const char* clave) {
    const engine::Variant v = d.get(clave, false);
    return v.is_bool() && v.to_bool();
}

// ---- Pure readings of a zone record and the options ----

std::string World::musica_de(const std::string& zona) {
    return zona == ZONA_DESPERTAR ? MUSICA_DESPERTAR : zona;
}

// The postcard view overrules everything else. Otherwise the city qualifies by its key, and
// another zone by the mere presence of "vecindario" in its map, whatever the value.
bool World::lleva_vecindario(const Dictionary& zona, const Dictionary& mapa, bool postal) {
    if (postal) return false;
    return rec::text(zona, "zone") == "ciudad" || mapa.has("vecindario");
}

// Having a palette is enough for grass; only a boolean true in "sin_cesped" takes it away.
bool World::lleva_cesped(const Dictionary& mapa) {
    return mapa.has("paleta") && !verdad(mapa, "sin_cesped");
}

// No value means no postcard view, which differs from an angle of zero. "1" is the plain switch
// and gives the default pitch, not one degree; "1.0" does give one degree, and "-40" gives -40.
std::optional<double> World::pitch_postal(const std::string& valor) {
    if (valor.empty()) return std::nullopt;
    if (valor == "1") return POSTAL_PITCH;
    char* fin = nullptr;
    const double v = std::strtod(valor.c_str(), &fin);
    // Refuses text with no number at its start, text left over after it ("-40x"), and the "inf"
    // and "nan" that strtod accepts.
    if (fin == valor.c_str() || *fin != '\0' || !std::isfinite(v)) {
        engine::log_warning("[World] --postal=" + engine::escape_controls(valor) +
                            " no es un ángulo; se usa -26.");
        return POSTAL_PITCH;
    }
    return v;
}

// An empty option takes the default silently; a bad one warns first. "12" gives 12, while "0" and
// "12m" give the default, since the distance must be above zero and the whole text must be a
// number.
double World::distancia_inicial(const std::string& valor) {
    if (valor.empty()) return CAM_DIST;
    char* fin = nullptr;
    const double v = std::strtod(valor.c_str(), &fin);
    if (fin == valor.c_str() || *fin != '\0' || !std::isfinite(v) || v <= 0.0) {
        engine::log_warning("[World] --camdist=" + engine::escape_controls(valor) +
                            " no es una distancia; se usan 18 m.");
        return CAM_DIST;
    }
    return v;
}

// A linear search of the table; an empty result tells the caller that the reason is not listed.
std::string World::fallo_salto(std::string_view motivo) {
    for (const auto& [clave, texto] : FALLOS_SALTO)
        if (motivo == clave) return texto;
    return "";
}

// Registers a factory, so each change to ESCENA builds a new World with no state left from the
// last zone.
void World::registrar() {
    engine::SceneRegistry::register_scene(ESCENA, [] { return std::make_unique<World>(); });
}

World::World() : engine::Node3D("World") {}

// Defined here, where presentacion.h is included, so that the owned presentation is a complete
// type when it is destroyed.
World::~World() = default;

// ---- Entry ----

void World::_ready() {
    start_flow(_entrar());
}

// With no loading screen it returns a completion already resolved, so the co_await in _entrar goes
// on instead of waiting for good.
engine::Completion<> World::_progreso(double f, const char* texto) {
    if (Carga* carga = Carga::get()) return carga->progreso(f, t(texto));
    engine::Completion<> hecho;
    hecho.resolve();
    return hecho;
}

// Builds the zone in an order that later steps rely on: the player needs the ground, the camera
// and the HUD need the player, and the routes come once all of them exist. Each co_await is a
// point where the flow can pause with the scene half built, which is why processing stays off
// until the end.
engine::Flow World::_entrar() {
    auto opcion = [](const char* clave) {
        GameConfig* config = GameConfig::get();
        return config ? config->arg(clave) : std::string();
    };

    _quitar_fondo();
    // Nothing to build: back to the characters, letting the held messages go.
    Session* session = Session::get();
    Dictionary zona = session ? session->zona() : Dictionary();
    if (zona.empty()) {
        engine::log_warning("[World] No hay registro de zona; se vuelve a los personajes.");
        if (GameClient* client = GameClient::get()) client->soltar();
        if (Carga* carga = Carga::get()) carga->ocultar();
        if (engine::SceneTree* tree = get_tree()) tree->change_scene(PERSONAJES);
        co_return;
    }
    // The record's shown texts in the player's language, in place, as everyone reads them.
    if (I18n* i18n = I18n::get()) i18n->zona(zona);
    // Comes after the translation, so the veteran wording wraps the name already in the player's
    // language; the HUD's welcome later reads this same entry.
    if (verdad(zona, "veteran"))
        zona["name"] = engine::vformat(t(TXT_VETERANA), rec::text(zona, "name"));
    const std::string id_zona = rec::text(zona, "zone");
    const std::string tipo = rec::text(zona, "kind");
    const Dictionary personaje = rec::map(zona, "char");
    const std::optional<double> postal = pitch_postal(opcion("postal"));
    // Made before the player because the tangle's leaves are asked of it below; _presentacion is a
    // plain pointer to the object owned here.
    _presentacion_propia =
        fabrica_presentacion ? fabrica_presentacion(*this) : std::make_unique<Presentacion>(*this);
    _presentacion = _presentacion_propia.get();
    // Nothing of the scene runs until it is whole.
    set_process_mode(PROCESS_MODE_DISABLED);
    co_await _progreso(0.72, TXT_TERRENO);
    const std::string clave_terreno = rec::text(zona, "terrain");
    suelo = Terreno::cargar(clave_terreno, tam_de(zona));
    suelo->publicar_alturas();
    // A static, so each zone entry replaces the ground that the boss effects had from the previous
    // one.
    EfectosJefe::suelo = suelo;
    _clase = rec::text(personaje, "class");
    co_await _progreso(0.76, TXT_PIEZAS);
    _montar_entorno(zona);
    co_await _progreso(0.86, TXT_PERSONAJE);
    _raiz = add_child<engine::Node3D>("Entidades");
    yo = add_child<JugadorLocal>();
    yo->preparar(zona, suelo);
    entidades.propio = yo->eid;
    // A tangle dungeon hangs its leaves on the player and follows its pace.
    if (_enredo_pendiente) {
        // The base presentation returns null, and then _hojas stays unset; the pace signal is
        // connected either way.
        if (engine::Node3D* hojas = _presentacion->hojas_enredo(yo))
            _hojas = engine::Weak<engine::Node3D>(hojas);
        yo->cambio_ritmo.connect(this, &World::_on_cambio_ritmo);
    }
    yo->item_usado.connect(this, &World::_on_item_usado);
    if (Sonido* sonido = Sonido::get()) {
        sonido->set_oyente(yo);
        // A record without a zone key leaves the music as it was.
        if (!id_zona.empty()) sonido->musica(musica_de(id_zona));
    }
    if (lleva_vecindario(zona, mapa, postal.has_value())) _crear_vecindario();
    yo->ruta = Ruta::para(suelo);
    // The zone's kind decides both flags: "ciudad" is safe, "abierta" allows fights between
    // players, and any other kind sets neither.
    yo->zona_segura = tipo == "ciudad";
    zona_pvp = tipo == "abierta";
    mi_pvp = verdad(personaje, "pvp");
    if (lleva_cesped(mapa)) add_child<Hierba>()->preparar(suelo, mapa, yo);
    const bool diag = !opcion("diag").empty();
    // Corrections are counted in every run; the "diag" option, with any value, only adds the log
    // line.
    yo->corregido.connect(this, [this, diag](double error) {
        ++correcciones;
        if (diag)
            engine::log(engine::vformat("[World] corrección de %.4f m en (%.2f, %.2f)", error,
                                        yo->sx, yo->sz));
    });
    yo->lanzado.connect(this, &World::_on_yo_lanza);
    yo->saltado.connect(this, &World::_on_yo_salta);
    yo->salto_fallido.connect(this, &World::_on_salto_fallido);
    co_await _progreso(0.9, TXT_INTERFAZ);
    // Pitch and distance are set before _crear_camara, which reads the pitch for the camera's
    // rotation.
    if (postal) _cam_pitch = *postal;
    _cam_dist = distancia_inicial(opcion("camdist"));
    _crear_camara();
    _montar_hud(zona);
    // Handlers are registered while the messages are still held, so none arrives before there is
    // something to receive it.
    _registrar_rutas();
    _atajos_desarrollo();
    // The postcard shows the landscape alone. HUD and player are built all the same and then
    // hidden, since other steps use both pointers.
    if (postal) {
        _hud->hide();
        yo->hide();
        _hud->tactil_ocultar();
    }
    co_await _progreso(0.95, TXT_CRIATURAS);
    _precalentar();
    co_await _progreso(1.0, TXT_LISTO);
    // Whole: it runs, and what came meanwhile reaches the handlers just registered, in order.
    set_process_mode(PROCESS_MODE_INHERIT);
    _construida = true;
    if (GameClient* client = GameClient::get()) client->soltar();
    if (Carga* carga = Carga::get()) carga->ocultar();
}

void World::_crear_camara() {
    auto cam = std::make_unique<engine::Camera3D>("Camara");
    cam->fov = float(CAM_FOV);
    cam->far = float(CAM_LEJOS);
    cam->set_rotation_degrees({float(_cam_pitch), 0.0f, 0.0f});
    camara = static_cast<engine::Camera3D*>(add_child(std::move(cam)));
    camara->make_current();
    // A weak reference: the tree owns the camera, and the player must not keep it alive.
    yo->camara = engine::Weak<engine::Node3D>(camara);
    _colocar_camara(1.0);
}

void World::_montar_hud(const Dictionary& zona) {
    // A missing factory and a factory that returns null both end in the provisional HUD, so _hud
    // is set from here on.
    std::unique_ptr<Hud> hud = fabrica_hud ? fabrica_hud() : nullptr;
    if (!hud) hud = std::make_unique<HudProvisional>();
    // Set before add_child, so the HUD already knows its world when it enters the tree.
    hud->mundo = this;
    _hud = static_cast<Hud*>(add_child(std::move(hud)));
    _hud->montar(zona);
    _hud->menu_pedido.connect(this, &World::_on_menu);
    _hud->chat_foco_entra.connect(this, [this] {
        if (yo) yo->bloqueado = true;
    });
    _hud->chat_foco_sale.connect(this, [this] {
        if (yo) yo->bloqueado = false;
    });
    _hud->montar_ventanas(zona);
    _hud->montar_muerte();
    _hud->muerte_elegida.connect(this, [](std::string modo) {
        if (GameClient* client = GameClient::get())
            client->send(Protocol::REVIVE, Dictionary{{"mode", modo}});
    });
    _hud->boton_menu.connect(this, &World::_on_boton_menu);
    _hud->tactil_boton.connect(this, &World::_on_tactil_boton);
    _hud->tactil_toque.connect(this, &World::_on_toque);
    _hud->tactil_zoom.connect(this, &World::_on_zoom);
    // The player may have no body, and then there is nothing to outline or dress.
    if (yo->cuerpo) {
        yo->cuerpo->silueta(SILUETA);
        yo->cuerpo->vestir(rec::map(rec::map(zona, "char"), "equip"));
    }
    _hud->linea(engine::vformat(t(_hud->tactil_activo() ? TXT_BIENVENIDA_TACTIL : TXT_BIENVENIDA),
                                rec::text(zona, "name")));
}

void World::_quitar_fondo() {
    if (Fondo* fondo = Fondo::get()) fondo->quitar();
}

void World::_crear_vecindario() {
    auto gente = std::make_unique<Vecindario>();
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    Vecindario* v = gente.get();
    add_child(std::move(gente));
    v->montar(suelo, yo, Vecindario::red_de(mapa));
    _vecindario = v;
}

// ---- Release ----

void World::_exit_tree() {
    // The client and the session outlive this scene, so their links to it are cut here; otherwise
    // a later message would call into a destroyed World.
    if (GameClient* client = GameClient::get()) client->off_all(this);
    if (Session* session = Session::get()) {
        session->piedras_cambiadas.disconnect(this, &World::_on_piedras);
        session->lfg_cambiado.disconnect(this, &World::_on_lfg_cambiado);
    }
}

// ---- Zone change ----

void World::_on_enter_zone(const Dictionary& d) {
    // A second record during the change is dropped, or two flows would replace the scene. The flag
    // is not lowered here, because the next zone has a World of its own.
    if (_cambiando) return;
    _cambiando = true;
    // Everything after this record belongs to the next scene.
    if (GameClient* client = GameClient::get()) client->retener();
    if (Sonido* sonido = Sonido::get()) sonido->efecto("portal");
    start_flow(_cambiar_zona(d));
}

// Takes the record by value: the flow is suspended while the loading screen works, and the
// caller's reference may not last that long.
engine::Flow World::_cambiar_zona(Dictionary d) {
    if (Carga* carga = Carga::get()) {
        co_await carga->mostrar(t(rec::text(d, "name")), t(TXT_VIAJANDO));
        co_await carga->precargar(rec::text(d, "zone"));
    }
    // Asked for after the waits, since the node may have left the tree meanwhile. If the reload is
    // refused, the scene is opened by its key.
    engine::SceneTree* tree = get_tree();
    if (!tree) co_return;
    if (!tree->reload_current_scene()) tree->change_scene(ESCENA);
}

void World::_on_char_list(const Dictionary&) {
    if (engine::SceneTree* tree = get_tree()) tree->change_scene(PERSONAJES);
}

// ---- Leaving ----

void World::_on_menu(std::string accion) {
    if (accion == "personajes") {
        // Only asks to leave and keeps the scene up; the server may answer with a wait or a
        // refusal, handled in _on_leave_state, and _on_char_list makes the actual change.
        if (GameClient* client = GameClient::get()) client->send(Protocol::CHAR_LEAVE);
    } else if (accion == "salir") {
        if (engine::SceneTree* tree = get_tree()) tree->quit();
    } else {
        engine::log_warning("[World] Acción de menú desconocida \"" +
                            engine::escape_controls(accion) + "\"; se ignora.");
    }
}

void World::_on_leave_state(const Dictionary& d) {
    if (!_hud) return;
    const std::string estado = rec::text(d, "state");
    if (estado == "wait") {
        double s = rec::real(d, "seconds", SALIDA_SEGUNDOS);
        // A negative or non-finite wait falls back to the default, which also keeps the cast below
        // in a defined range for such values.
        if (!std::isfinite(s) || s < 0.0) s = SALIDA_SEGUNDOS;
        // Stores a deadline on the millisecond clock, not a duration: 2.5 seconds received at tick
        // 50000 gives 52500. Multiplying before the cast keeps the half second.
        _hud->salida_hasta = int64_t(engine::Clock::ticks_msec()) + int64_t(s * 1000.0);
    } else if (estado == "combat") {
        _hud->aviso(TXT_EN_COMBATE, ROJO);
    } else if (estado == "cancel") {
        // Zero stands for no countdown, so the cancelled exit stops showing one.
        _hud->salida_hasta = 0;
        _hud->aviso(rec::text(d, "reason") == "combat" ? TXT_CANCELADO_COMBATE : TXT_CANCELADO,
                    ROJO);
    } else {
        engine::log_warning("[World] leave_state con \"state\" desconocido \"" +
                            engine::escape_controls(estado) + "\"; se ignora.");
    }
}

void World::_luego(double s, std::function<void()> fn) {
    if (!fn) return;
    engine::SceneTree* tree = get_tree();
    // Zero, negative and NaN delays all run the function at once, even outside the tree; a
    // positive delay needs the tree's timer, and without a tree the function is dropped.
    if (!(s > 0.0)) {
        fn();
        return;
    }
    if (!tree) return;
    tree->create_timer(s)->timeout.connect(this, [fn = std::move(fn)] { fn(); });
}

}  // namespace tolvane
