#pragma once
// World: the play screen, one instance per zone visit. It builds the zone from the session's zone
// record under the loading screen, replicates the server's entities, routes every server event
// to the part that shows it and places the camera. The HUD and the dungeon presentation sit
// behind the seams `Hud` and `Presentacion`, made by the two factories below.
//
// One class, several files: fields, entry, release, zone change and leave paths in world.cpp; the
// routing table and the pass-through handlers in world_rutas.cpp; entities, the render clock,
// casts and hostility in world_replica.cpp; the frame and the camera in world_marco.cpp; the
// environment and the warm-up in world_entorno.cpp; hits, heals, deaths, levels and loot in
// world_combate.cpp; the development options in world_opciones.cpp; handlers whose concern is
// not built yet, with empty bodies, in world_pendiente.cpp.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/core/variant.h"
#include "engine/input/input_event.h"
#include "engine/io/image.h"
#include "engine/scene/completion.h"
#include "engine/scene/flow.h"
#include "world/actors/entidad.h"
#include "world/actors/jugador_local.h"

namespace engine {
class Gui;
class PopupMenu;
}  // namespace engine

namespace tolvane {

class Hud;
class Presentacion;
class Terreno;

// A flag of a record: only a true bool is true.
bool verdad(const engine::Dictionary& d, const char* clave);

class World : public engine::Node3D {
public:
    using Punto = glm::dvec2;  // ground point (x, z), metres
    using Manejador = void (World::*)(const engine::Dictionary&);

    static constexpr const char* ESCENA = "scenes/world/World";
    static constexpr const char* PERSONAJES = "scenes/ui/Personajes";
    static constexpr double CAM_PITCH = -52.0;
    static constexpr double CAM_FOV = 38.0;
    static constexpr double CAM_DIST = 18.0;
    static constexpr double CAM_DIST_MIN = 12.0;
    static constexpr double CAM_DIST_MAX = 34.0;
    static constexpr double CAM_LEJOS = 400.0;
    static constexpr double POSTAL_PITCH = -26.0;  // a bare --postal
    static constexpr double RADIO_PICK = 46.0;
    static constexpr double DISTANCIA_CIERRE_NPC = 8.0;
    static constexpr double SALIDA_SEGUNDOS = 10.0;  // leave_state "wait" without "seconds"
    static constexpr double TEMBLOR_CAIDA = 2.5;     // shake lost per second
    static constexpr double TEMBLOR_AMPLITUD = 0.35;
    static constexpr engine::Color ROJO{1.0f, 0.6f, 0.5f};
    static constexpr engine::Color SILUETA{0.35f, 0.75f, 1.0f, 0.6f};

    // Shown texts (Spanish source, translated where shown; notices are translated by the HUD).
    static constexpr const char* TXT_VETERANA = "%s (Veterana)";
    static constexpr const char* TXT_TERRENO = "Preparando el terreno…";
    static constexpr const char* TXT_PIEZAS = "Montando el terreno y las piezas…";
    static constexpr const char* TXT_PERSONAJE = "Preparando a tu personaje…";
    static constexpr const char* TXT_INTERFAZ = "Preparando la interfaz…";
    static constexpr const char* TXT_CRIATURAS = "Despertando a las criaturas…";
    static constexpr const char* TXT_LISTO = "¡Listo!";
    static constexpr const char* TXT_VIAJANDO = "Viajando…";
    static constexpr const char* TXT_BIENVENIDA_TACTIL =
        "[i]%s. Joystick para andar · toca para ir, atacar o hablar · mantén ATAQUE.[/i]";
    static constexpr const char* TXT_BIENVENIDA =
        "[i]%s. Clic para moverte o atacar · clic der. y 1-5 habilidades · Q poción · I "
        "inventario · K habilidades.[/i]";
    static constexpr const char* TXT_EN_COMBATE = "No puedes cambiar de personaje en combate";
    static constexpr const char* TXT_CANCELADO_COMBATE =
        "Te han atacado: cambio de personaje cancelado";
    static constexpr const char* TXT_CANCELADO = "Cambio de personaje cancelado";
    static constexpr const char* TXT_LEJOS = "Demasiado lejos";

    // Jump refusal reason -> notice.
    static constexpr auto FALLOS_SALTO = std::to_array<std::pair<const char*, const char*>>({
        {"rooted", "Estás atrapado: no puedes saltar"},
        {"blocked", "No hay dónde caer"},
        {"busy", "Ya estás en el aire"},
    });
    // The notice of a jump refusal; "" for a reason the table does not list.
    static std::string fallo_salto(std::string_view motivo);

    // One entry of the routing table: the event and the world's handler, or, for "stats", none
    // (the HUD's own operation takes it).
    struct Entrada {
        const char* evento;
        Manejador manejador;
    };
    static constexpr size_t EVENTOS_RUTEADOS = 60;
    static std::span<const Entrada> rutas();

    // What a zone record asks of the entry, read with defaults; pure, for the entry and tests.
    static std::string musica_de(const std::string& zona);
    static bool lleva_vecindario(const engine::Dictionary& zona, const engine::Dictionary& mapa,
                                 bool postal);
    static bool lleva_cesped(const engine::Dictionary& mapa);
    // --postal: the camera pitch it asks ("" = off; "1" = bare); nullopt when off.
    static std::optional<double> pitch_postal(const std::string& valor);
    // --camdist: the start distance, CAM_DIST when absent or not a finite number > 0.
    static double distancia_inicial(const std::string& valor);

    // The seams: what each scene gets. app/ (or a test) replaces them.
    inline static std::function<std::unique_ptr<Hud>()> fabrica_hud;
    inline static std::function<std::unique_ptr<Presentacion>(World&)> fabrica_presentacion;

    static void registrar();

    World();
    ~World() override;

    // ---- Fields shared by every concern ----
    JugadorLocal* yo = nullptr;
    // Every remote entity by id, the server clock estimate (`_desfase`, set once a snapshot
    // came) and the snapshot decoding; never the local player.
    TablaEntidades entidades;
    engine::Camera3D* camara = nullptr;
    int64_t correcciones = 0;
    std::shared_ptr<Terreno> suelo;
    engine::Dictionary mapa;
    Hud* _hud = nullptr;
    Presentacion* _presentacion = nullptr;
    engine::Node3D* _raiz = nullptr;
    engine::Node3D* _vecindario = nullptr;
    std::string _clase;
    double _cam_dist = CAM_DIST;
    double _cam_pitch = CAM_PITCH;
    engine::Weak<engine::Node3D> _hojas_caen;
    // Every falling-weather emitter of the zone map ("Caida", "Caida2"...), which the frame keeps
    // over the player.
    std::vector<engine::Weak<engine::CPUParticles3D>> _caidas;
    bool mi_pvp = false;
    bool zona_pvp = false;
    engine::Array _grupo_eids;
    int64_t _pocion_ms = 0;
    std::map<int64_t, std::string> _marcas;
    engine::Dictionary _ficha;
    std::map<int64_t, engine::Weak<engine::Node>> _golpes_pico;
    Punto _ultimo_cursor{0.0, 0.0};
    bool _siguiendo = false;
    bool _atacando_tactil = false;
    bool _perf = false;
    int64_t _perf_apariciones = 0;  // spawns in this frame
    int64_t _perf_aparicion_us = 0;
    std::vector<std::string> _perf_etiquetas;
    // Set by the dungeon build; the tangle's leaves on the player.
    bool _enredo_pendiente = false;
    engine::Weak<engine::Node3D> _hojas;
    // Camera shake strength; the camera decays it.
    double _temblor = 0.0;
    // Entry ran to its end (step 26).
    bool construida() const { return _construida; }

    // ---- Entry, zone change and leave paths (world.cpp) ----
    void _on_enter_zone(const engine::Dictionary& d);
    void _on_char_list(const engine::Dictionary& d);
    void _on_leave_state(const engine::Dictionary& d);
    void _on_menu(std::string accion);
    // Calls fn after s seconds (at once for 0 or less), never once the scene is gone.
    void _luego(double s, std::function<void()> fn);

    // ---- Routing (world_rutas.cpp) ----
    void _registrar_rutas();
    void _on_bank(const engine::Dictionary& d);
    void _on_tutorial(const engine::Dictionary& d);
    void _on_friends(const engine::Dictionary& d);
    void _on_achievements(const engine::Dictionary& d);
    void _on_lfg_cambiado();
    // Handed to the presentation.
    void _on_boss_cast(const engine::Dictionary& d);
    void _on_gate(const engine::Dictionary& d);
    void _on_trap(const engine::Dictionary& d);
    void _on_collapse(const engine::Dictionary& d);
    void _on_rooted(const engine::Dictionary& d);
    void _on_flower(const engine::Dictionary& d);
    void _on_bridge(const engine::Dictionary& d);
    void _on_hack(const engine::Dictionary& d);
    void _on_lamps(const engine::Dictionary& d);
    void _on_dark(const engine::Dictionary& d);
    void _on_portal_open(const engine::Dictionary& d);
    void _on_world_event(const engine::Dictionary& d);
    void _on_dungeon_prompt(const engine::Dictionary& d);
    void _on_chest(const engine::Dictionary& d);
    void _on_portal_prompt(const engine::Dictionary& d);
    void _on_status(const engine::Dictionary& d);
    void _on_shield(const engine::Dictionary& d);
    void _on_zone_end(const engine::Dictionary& d);

    // ---- Replication, casts and hostility (world_replica.cpp) ----
    void _on_spawn(const engine::Dictionary& d);
    void _on_despawn(const engine::Dictionary& d);
    void _on_snapshot(const engine::Dictionary& d);
    void _on_cast_fx(const engine::Dictionary& d);
    void _on_cast_fail(const engine::Dictionary& d);
    void _on_yo_lanza(std::string slot, std::string clave, Punto punto);
    void _on_yo_salta(std::string slot, std::string clave, Punto desde, Punto hasta);
    void _on_salto_fallido(std::string motivo);
    // The local player for the own id, else the entity of that id, else null.
    engine::Node3D* _nodo(int64_t eid) const;
    bool es_enemigo(const Entidad* e) const;
    void _repasar_hostiles();
    void _dibujar_salto(engine::Node3D* n, int64_t by, const std::string& estilo, double dura,
                        double radio, Punto desde, Punto hasta);
    // The class key of an actor by id ("" when unknown).
    std::string _clase_de(int64_t eid) const;
    // Every remote entity, in the order they came.
    std::vector<Entidad*> _lista_entidades() const;

    // ---- Frame and camera (world_marco.cpp) ----
    void _colocar_camara(double dt);
    void _temblar(double fuerza);
    void _temblor_cerca(engine::Vector3 donde, double fuerza);

    // ---- Environment and warm-up (world_entorno.cpp) ----
    void _montar_entorno(const engine::Dictionary& z);
    void _precalentar();

    // ---- Not built yet (world_pendiente.cpp) ----
    void _on_chat(const engine::Dictionary& d);
    void _on_damage(const engine::Dictionary& d);
    void _on_heal(const engine::Dictionary& d);
    void _on_death(const engine::Dictionary& d);
    void _on_respawn(const engine::Dictionary& d);
    void _on_xp(const engine::Dictionary& d);
    void _on_level_up(const engine::Dictionary& d);
    void _on_loot(const engine::Dictionary& d);
    void _on_inventory(const engine::Dictionary& d);
    void _on_appearance(const engine::Dictionary& d);
    void _on_item_fail(const engine::Dictionary& d);
    void _on_npc_dialog(const engine::Dictionary& d);
    void _on_quests(const engine::Dictionary& d);
    void _on_party(const engine::Dictionary& d);
    void _on_party_invite(const engine::Dictionary& d);
    void _on_trade_request(const engine::Dictionary& d);
    void _on_trade_state(const engine::Dictionary& d);
    void _on_trade_closed(const engine::Dictionary& d);
    void _on_guild(const engine::Dictionary& d);
    void _on_guild_invite(const engine::Dictionary& d);
    void _on_social_fail(const engine::Dictionary& d);
    void _on_notice(const engine::Dictionary& d);
    void _on_pvp(const engine::Dictionary& d);
    void _on_gather(const engine::Dictionary& d);
    void _on_smith_result(const engine::Dictionary& d);
    void _on_party_dungeon(const engine::Dictionary& d);
    void _on_friend_request(const engine::Dictionary& d);
    void _on_friend_status(const engine::Dictionary& d);
    void _on_achievement(const engine::Dictionary& d);
    void _on_piedras(bool abrir);
    void _on_item_usado(std::string base);
    void _on_cambio_ritmo(double mult, int64_t pilas, double raiz);

    // ---- Combat and progression (world_combate.cpp) ----
    static constexpr const char* TXT_INMUNE = "INMUNE";
    static constexpr const char* TXT_NIVEL = "¡NIVEL %d!";
    static constexpr const char* TXT_PUNTO = "+1 punto de habilidad (K)";
    static constexpr const char* TXT_APRENDER = "Ya puedes aprender: %s (K)";
    static constexpr const char* TXT_ORO = "+%d oro";
    // A heal sound this soon after the own potion is the potion's own.
    static constexpr int64_t CURAR_TRAS_POCION_MS = 600;
    // What one hit shows and sounds. No flash colour: the body's own.
    struct Golpe {
        std::string texto;
        engine::Color color;
        bool grande = false;
        engine::Color impacto;
        bool fuerte = false;
        std::optional<engine::Color> destello;
        const char* sonido = "";
        double db = 0.0;
        double tono = 1.0;
        double temblor = 0.0;  // 0: no shake
    };
    // The one table of a damage event: own or remote target, critical, immune, dealt by the
    // local player, against the own maximum hit points (at least 1).
    static Golpe golpe(bool propio, bool critico, bool inmune, bool por_mi, int64_t cantidad,
                       int64_t hp_max);
    // Every sound the world plays is handed here too when set (tests listen).
    inline static std::function<void(const std::string& nombre, double db, double tono)> oido;

protected:
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    engine::Flow _entrar();
    engine::Flow _cambiar_zona(engine::Dictionary d);
    // Sets the loading screen's bar; the flow waits for it only while the screen is shown.
    engine::Completion<> _progreso(double f, const char* texto);
    void _quitar_fondo();
    // The town crowd of a town zone; built by the actors' crowd once it exists.
    void _crear_vecindario();
    void _montar_hud(const engine::Dictionary& z);
    void _crear_camara();

    std::unique_ptr<Presentacion> _presentacion_propia;
    bool _construida = false;
    bool _cambiando = false;
    engine::Rng _azar;

    // ---- Social events and the player menu (world_social.cpp) ----
public:
    static constexpr const char* TXT_LOGRO = "¡Logro: %s!";
    static constexpr const char* TXT_LOGRO_LINEA =
        "[color=#f2cc59]¡Logro conseguido: [b]%s[/b]![/color] %s";
    static constexpr const char* TXT_LOGRO_TITULO =
        "[color=#bf99ff]Desbloqueas el título «%s». Póntelo en Logros (L).[/color]";
    static constexpr const char* TXT_AMISTAD = "%s quiere ser tu amigo.";
    static constexpr const char* TXT_CONECTADO = "[color=#8fe08f]%s se ha conectado.[/color]";
    static constexpr const char* TXT_DESCONECTADO = "[color=#a0a0a0]%s se ha desconectado.[/color]";
    static constexpr const char* TXT_INVITA_GRUPO = "%s te invita a su grupo.";
    static constexpr const char* TXT_GRUPO_MAZMORRA = "Tu grupo está en una mazmorra";
    static constexpr const char* TXT_GRUPO_ESTA_EN =
        "Están en %s (%s). ¿Quieres ir con ellos ahora?";
    static constexpr const char* TXT_MODO_VETERANA = "Veterana";
    static constexpr const char* TXT_MODO_NORMAL = "Normal";
    static constexpr const char* TXT_IR_CON_ELLOS = "Ir con ellos";
    static constexpr const char* TXT_AHORA_NO = "Ahora no";
    static constexpr const char* TXT_COMERCIAR_CONTIGO = "%s quiere comerciar contigo.";
    static constexpr const char* TXT_INVITA_GREMIO = "%s te invita al gremio [%s] %s.";
    static constexpr const char* TXT_SUSURRO_FALLIDO =
        "[color=#ff9de6][i]%s no está conectado.[/i][/color]";
    static constexpr const char* TXT_MENU_GRUPO = "Invitar al grupo";
    static constexpr const char* TXT_MENU_COMERCIAR = "Comerciar";
    static constexpr const char* TXT_MENU_GREMIO = "Invitar al gremio";
    static constexpr const char* TXT_MENU_SUSURRAR = "Susurrar";
    static constexpr const char* TXT_MENU_AMIGO = "Añadir a amigos";
    static constexpr engine::Color COLOR_LOGRO{0.95f, 0.8f, 0.35f};
    // The player menu's entries; the index is the entry's id.
    static constexpr auto MENU_JUGADOR = std::to_array<const char*>(
        {TXT_MENU_GRUPO, TXT_MENU_COMERCIAR, TXT_MENU_GREMIO, TXT_MENU_SUSURRAR, TXT_MENU_AMIGO});

    // Trade end reason -> notice.
    static constexpr auto FIN_COMERCIO = std::to_array<std::pair<const char*, const char*>>({
        {"done", "Comercio hecho"},
        {"cancel", "Comercio cancelado"},
        {"range", "Os habéis alejado: comercio cancelado"},
        {"changed", "Algo cambió en las mochilas: comercio cancelado"},
        {"gold", "Falta oro: comercio cancelado"},
        {"full", "Una mochila no tiene sitio: comercio cancelado"},
    });
    // Social refusal reason -> notice.
    static constexpr auto FALLOS_SOCIALES = std::to_array<std::pair<const char*, const char*>>({
        {"self", "No puedes contigo mismo"},
        {"not_leader", "Solo el líder puede"},
        {"full", "Está lleno"},
        {"already_grouped", "Ya está en un grupo"},
        {"no_invite", "La invitación caducó"},
        {"gone", "Ya no está conectado"},
        {"offline", "No está conectado"},
        {"busy", "Está ocupado comerciando"},
        {"range", "Está demasiado lejos"},
        {"not_ready", "Los dos tenéis que estar listos"},
        {"gold", "No tienes oro suficiente"},
        {"bad_name", "Nombre no válido"},
        {"bad_tag", "Etiqueta: 2-4 letras o números"},
        {"taken", "Ese nombre o etiqueta ya existe"},
        {"already_in_guild", "Ya está en un gremio"},
        {"not_allowed", "Tu rango no lo permite"},
        {"not_found", "No lo encuentro"},
        {"already", "Ya sois amigos"},
        {"pending", "Ya le pediste amistad: espera su respuesta"},
        {"locked", "Aún no tienes ese título"},
    });
    // The notice of a reason: its table row, else the reason as it came.
    static std::string fin_comercio(std::string_view motivo);
    static std::string fallo_social(std::string_view motivo);

    // A popup menu under the HUD at an interface point, acting on the player's name as it was
    // when it opened. Replaces a menu still open.
    void _menu_jugador(const Entidad* e, engine::Vector2 pantalla);
    // The open player menu, if any.
    engine::PopupMenu* menu_jugador() const;

private:
    // The "id" of the zone record's "char"; 0 without one.
    int64_t _mi_char() const;
    engine::Weak<engine::PopupMenu> _menu;
    // ---- Items, NPC services, quests and notices (world_servicios.cpp) ----
public:
    // Gathering strokes that landed, for the development view and tests.
    int64_t golpes_pico = 0;

private:
    using Fila = std::pair<const char*, const char*>;
    static constexpr auto FALLOS_OBJETO = std::to_array<Fila>({
        {"gone", "Ya no está"},
        {"range", "Demasiado lejos"},
        {"not_yours", "Es de otro jugador (aún)"},
        {"full", "La mochila está llena"},
        {"wrong_class", "No es para tu clase"},
        {"level", "Te falta nivel"},
        {"bad_item", "Ese objeto no existe"},
        {"dead", "Estás muerto"},
        {"bad_skill", "No conoces esa habilidad"},
        {"need_merchant", "Para vender tienes que estar junto a un comerciante"},
        {"gold", "No tienes oro suficiente"},
        {"no_key", "Necesitas una llave de cofre (la vende la comerciante)"},
        {"opened", "Ya abriste este cofre"},
        {"max_rank", "Ya está en el rango máximo"},
        {"not_available", "Esa misión no está disponible"},
        {"not_ready", "Aún no has terminado esa misión"},
        {"no_potions", "No te quedan pociones"},
        {"bad_slot", "Esa casilla no existe"},
        {"need_banker", "Tienes que estar junto al banquero"},
        {"bank_full", "El banco está lleno: compra otra fila"},
        {"need_npc", "Tienes que estar junto a quien lo vende"},
        {"max_rows", "Ya tienes todo el sitio posible"},
        {"need_smith", "Tienes que estar junto al herrero"},
        {"max_rarity", "Ya tiene la rareza máxima"},
        {"materials", "Te faltan materiales (en la mochila)"},
        // Any action's wait; a revive's has its own text.
        {"cooldown", "Aún no puedes hacerlo: espera un poco"},
        {"no_points", "No tienes puntos de herrería libres"},
    });
    static constexpr auto FALLOS_VIAJE = std::to_array<Fila>({
        {"unknown", "Aún no has descubierto esa piedra de paso"},
        {"combat",
         "No puedes viajar mientras estás en combate: espera unos segundos sin que te ataquen"},
        {"tutorial", "Aquí aún no se puede viajar"},
        {"dungeon", "No se puede viajar desde una mazmorra"},
        {"here", "Ya estás en esa piedra de paso"},
        {"gold", "No tienes oro suficiente para viajar"},
        {"dead", "Estás muerto"},
    });
    // The refusal notice of an item_fail; the reason code itself when no rule lists it.
    std::string _texto_fallo(const std::string& accion, const std::string& motivo) const;
    void _golpe_pico(engine::Weak<engine::Node3D> recurso);
    void _parar_pico(int64_t eid);
    void _equipar_primero();
    void _resultado_mejora(engine::Dictionary d);
    void _abrir_herrero(const engine::Dictionary& d);
    // A text from the server or a player, made safe to put into markup.
    static std::string _llano(const std::string& s);

    // ---- Keyboard, mouse and touch input (world_mandos.cpp) ----
public:
    // Points are window pixels unless named otherwise; touch controls report interface units.
    static constexpr double RADIO_LEJOS_TACTIL = 12.0;  // the touch attack's reach
    static constexpr double PASO_RUEDA = 2.0;           // metres of camera per wheel notch
    static constexpr double PASO_SUELO = 0.5;           // the ground march's step
    static constexpr double LARGO_SUELO = 300.0;
    static constexpr int MITADES_SUELO = 8;
    void _unhandled_input(const engine::InputEvent& ev) override;
    void _clic_izquierdo(engine::Vector2 pantalla, bool shift);
    void _clic_derecho(engine::Vector2 pantalla);
    Entidad* _entidad_bajo(engine::Vector2 pantalla) const;
    Entidad* _jugador_bajo(engine::Vector2 pantalla) const;
    std::optional<Punto> _suelo_bajo(engine::Vector2 pantalla) const;
    Entidad* _enemigo_cercano(double radio) const;
    void _lanzar_auto(const std::string& slot);
    // Where and at whom a touch cast of the slot aims.
    std::pair<Punto, Entidad*> _apuntar_auto(const std::string& slot) const;
    // The desktop menu bar: a touch button pressed.
    void _on_boton_menu(std::string id);
    void _on_tactil_boton(std::string id, bool pulsado);
    // A tap on free screen, in interface units: a left click there.
    void _on_toque(engine::Vector2 punto);
    void _on_zoom(double factor);
    // The lockpick window while it is open; clicks on the world wait for it.
    engine::Weak<engine::Node> _ganzua;

private:
    // The window in pixels and interface units to pixels.
    engine::Vector2 _ventana() const;
    double _escala_interfaz() const;
    // Where a world point lands in the window; nullopt behind the camera.
    std::optional<engine::Vector2> _a_pantalla(engine::Vector3 punto) const;
    // The nearest aim point strictly within RADIO_PICK of the pixel; `alto` < 0 aims at half
    // the entity's height, else that far above its feet.
    Entidad* _bajo(engine::Vector2 pantalla, bool jugadores, double alto) const;
    void _escape();
    bool _tecla_ventana(engine::Key tecla);
    Entidad* _hostil_bajo_raton() const;
    // The highest ground of `suelo`, kept for the terrain it was found for.
    double _techo_suelo() const;
    mutable std::weak_ptr<const Terreno> _techo_de;
    mutable double _techo = 0.0;
    // ---- Combat and progression (world_combate.cpp) ----
    void _sonar(const std::string& nombre, std::optional<engine::Vector3> donde, double db = 0.0,
                double tono = 1.0);
    void _efectos_muerte_propia(engine::Vector3 p);
    void _efectos_revivir_propio(engine::Vector3 p);
    // ---- Frame and camera (world_marco.cpp) ----
public:
    static constexpr double ALTO_HOJAS = 12.0;           // the leaves fall from over the player
    static constexpr double RADIO_ATAQUE_TACTIL = 12.0;  // the touch attack picks within this
    static constexpr double PASO_SEGUIR = 0.25;          // hold-to-walk re-orders past this
    static constexpr double PERF_PICO_MS = 25.0;
    static constexpr int64_t PERF_CUADROS_PREVIOS = 120;  // no peak lines while warming up
    static constexpr engine::Color COLOR_ENTRA_REFUGIO{0.55f, 0.9f, 1.0f};
    static constexpr engine::Color COLOR_SALE_REFUGIO{1.0f, 0.75f, 0.5f};
    static constexpr const char* TXT_ENTRA_REFUGIO = "Zona segura: reúne a tu grupo";
    static constexpr const char* TXT_SALE_REFUGIO = "Sales de la zona segura";
    static constexpr const char* TXT_SIN_FOCO = "VENTANA SIN FOCO";
    // What the view measured for the meter; app/ supplies it from the renderer and the window.
    struct CifrasVista {
        std::optional<double> cpu_ms, gpu_ms;  // nullopt: "n/d"
        int64_t nodos = 0, objetos = 0, animaciones = 0, llamadas = 0, primitivas = 0;
        bool foco = true;
    };
    inline static std::function<CifrasVista()> cifras_vista;
    // Turns on the renderer's timing; the figures come from the display and its renderer when
    // nothing else supplies them.
    void _medir_vista();
    CifrasVista _cifras() const;
    // The safe circle [x, z, r] (empty for none) and whether the player stands inside.
    engine::Array _refugio;
    bool _en_refugio = false;
    // The own maximum hit points as the HUD last got them, at least 1.
    int64_t yo_hp_max() const;
    // One frame's world work (without the meter).
    void _trabajo_cuadro(double dt);
    void _vigilar_refugio();
    void _cerrar_ventanas_lejos();
    // Hold-to-walk with the ground point found this frame (nullopt over the sky).
    void _seguir_cursor(std::optional<Punto> punto, bool pulsado);
    // The meter's frame; the lines it prints go through engine::log.
    void _medir_cuadro(double dt);
    // The two lines, built from the counters (pure for tests).
    std::string _linea_pico(double ms, const CifrasVista& v) const;
    std::string _linea_segundo(const CifrasVista& v) const;
    std::optional<Punto> _seguir_pedido;  // the last point hold-to-walk ordered
    int64_t _perf_cuadros = 0;            // frames measured since the scene started
    int64_t _perf_cuadros_segundo = 0;
    double _perf_peor_ms = 0.0;
    double _perf_acumulado = 0.0;
    int64_t _perf_apariciones_segundo = 0;
    int64_t _perf_trabajo_us = 0;     // the previous frame's world work
    size_t _perf_registro_leido = 0;  // entries of the connection's log already counted
    // ---- Development options (world_opciones.cpp) ----
public:
    // A copy of the window's next drawn frame; the window's renderer unless a test sets it.
    inline static std::function<engine::Completion<engine::Image>()> copiar_cuadro;
    static constexpr double RAFAGA_PASO = 0.09;
    static constexpr int64_t RAFAGA_MAX = 100;
    // Pure readings of the options, for the options and tests. The names of a burst of n
    // pictures at ruta; --rafaga as a count (1 with a warning below 1 or not a number); "X,Z"
    // as a point (none, with "[World] --<opcion>: valor no válido.", without its comma).
    static std::vector<std::string> nombres_rafaga(const std::string& ruta, int64_t n);
    static int64_t rafaga_de(const std::string& valor);
    static std::optional<Punto> punto_opcion(const std::string& valor, const char* opcion);
    // Arms every option the command line gives, once per build.
    void _atajos_desarrollo();
    // The tree's interface, or null headless without one.
    engine::Gui* _interfaz() const;
    // Synthetic input at interface points, injected as the devices' own events.
    engine::Vector2 _a_ventana(engine::Vector2 punto) const;
    // Window pixels to interface units, the inverse of _a_ventana.
    engine::Vector2 _a_interfaz(engine::Vector2 pantalla) const;
    void _dedo(int indice, engine::Vector2 punto, bool abajo);
    void _arrastrar(int indice, engine::Vector2 punto);
    // Resolved one frame after the release.
    engine::Completion<> _arrastre_raton(engine::Vector2 desde, engine::Vector2 hasta);

private:
    // Calls fn every s seconds while the world processes (from the end of its build).
    void _cada(double s, std::function<void()> fn);
    engine::Completion<engine::Image> _cuadro();
    engine::Flow _captura(std::string dada, std::string destino, double espera, int64_t n,
                          double paso);
    engine::Flow _demo_fx(std::optional<std::string> carpeta);
    engine::Flow _demo_salto(std::string carpeta);
    engine::Flow _prueba_arrastre();
    engine::Flow _prueba_arrastre_objeto();
    engine::Flow _prueba_toques();
    engine::Flow _viajar(std::string id);
    engine::Flow _pasos_arrastre(engine::Vector2 desde, engine::Vector2 hasta,
                                 engine::Completion<> hecho);
    void _cazar();
    // The loot the hunt last asked for, and until when (seconds) it is left alone: it stays in
    // view until the server's answer, and asking again only earns a "gone" refusal.
    int64_t _caza_pedido = 0;
    double _caza_pedido_hasta = 0.0;
    void _aceptar_grupo();
    std::map<int, engine::Vector2> _dedos;  // window point of each finger down
    engine::Vector2 _raton{0.0f, 0.0f};
    double _rumbo = 0.0;  // --andar's heading
};

}  // namespace tolvane
