// World: the development options. Each one arms its own timer, flow or handler when the zone is
// built; everything belongs to this scene and ends with it, so a zone change arms them again.
// GameConfig::arg reads none of them in a release, so a release arms nothing here.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/game_client.h"
#include "core/game_config.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/platform/display.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/timer.h"
#include "screens/captura.h"
#include "world/actors/objetos.h"
#include "world/scene/hud.h"
#include "world/scene/world.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Dictionary;
using engine::Vector2;

namespace {

// Waits in seconds, lengths in world units: the first picture of a shot, the walk order and the
// steps of the wandering walk, whose turn is in radians.
constexpr double ESPERA_CAPTURA = 3.0;
constexpr double ESPERA_IR = 1.5;
constexpr double PASO_ANDAR = 1.5;
constexpr double GIRO_ANDAR = 1.1;
constexpr double TRAMO_ANDAR = 8.0;
constexpr double LANZAR_DELANTE = 4.0;
constexpr double DEMO_FX_DELANTE = 5.0;
// The hunt's ranges and odds: loot counts within 14 units, the second attack within 5 and in 3
// passes of 10, and an unanswered loot request is held for 2 seconds.
constexpr double CAZA_BOTIN = 14.0;
constexpr double CAZA_CERCA = 5.0;
constexpr double CAZA_RMB = 0.3;
constexpr double CAZA_VAGAR = 40.0;
constexpr double CAZA_ESPERA_BOTIN = 2.0;
constexpr int PASOS_ARRASTRE = 12;
// Nineteen pictures 70 ms apart: the first is due at 0 ms and the last at 18 * 70 = 1260 ms after
// the cast.
constexpr int SALTO_FOTOS = 19;
constexpr int64_t SALTO_CADA_MS = 70;
// The slots that the cast option accepts. It takes "q", which the effects demo below leaves out of
// its round.
constexpr auto RANURAS = std::to_array<const char*>({"lmb", "rmb", "1", "2", "3", "4", "5", "q"});
constexpr auto RANURAS_DEMO = std::to_array<const char*>({"lmb", "rmb", "1", "2", "3", "4", "5"});
// Seconds counted from each cast, in rising order, because the demo waits for them one after
// another on the same clock. FIN_FX must stay above the last one so that an effect gets its tail
// before the next cast.
constexpr auto MOMENTOS_FX = std::to_array({0.1, 0.3, 0.55, 0.9});
constexpr double FIN_FX = 1.7;

// An absent option, an empty one and a missing configuration all come back as an empty string,
// which the callers below take as "off". An option given as "0" therefore counts as on wherever
// just its presence is tested.
std::string opcion(const char* clave) {
    GameConfig* config = GameConfig::get();
    return config ? config->arg(clave) : std::string();
}

// A number of the command line; `por_defecto` when absent. Not a finite number reads as 0.
double numero(const char* clave, const std::string& valor, double por_defecto) {
    if (valor.empty()) return por_defecto;
    char* fin = nullptr;
    const double v = std::strtod(valor.c_str(), &fin);
    // The whole text has to be a number: "3s" stops at the "s" and reads as 0, as do "nan" and
    // "inf". An empty text never gets here, so it yields the default with no warning.
    if (fin == valor.c_str() || *fin != '\0' || !std::isfinite(v)) {
        engine::log_warning(engine::vformat("[World] --%s=%s no es un número; se lee 0.", clave,
                                            engine::escape_controls(valor)));
        return 0.0;
    }
    return v;
}

double distancia(const World::Punto& a, const World::Punto& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Flattens a node onto the ground plane: the y of a Punto holds the world's z, and height is
// dropped. Distances taken with it ignore any difference in height.
World::Punto suelo_de(const engine::Node3D* n) {
    const engine::Vector3 p = n->get_global_position();
    return {double(p.x), double(p.z)};
}

std::string si_no(bool v) {
    return v ? "true" : "false";
}

}  // namespace

// ---- Pure readings ----

std::vector<std::string> World::nombres_rafaga(const std::string& ruta, int64_t n) {
    // A single picture keeps the path exactly as given, extension included. A burst drops the
    // extension and numbers from 0: "a/foto.png" with 3 gives "a/foto_0.png", "a/foto_1.png" and
    // "a/foto_2.png".
    if (n <= 1) return {ruta};
    const size_t punto = ruta.rfind('.');
    const size_t barra = ruta.rfind('/');
    // A dot counts as an extension only after the last slash. "v1.2/foto" keeps its folder whole
    // and becomes "v1.2/foto_0.png", where a plain cut at the dot would have given "v1_0.png".
    const std::string base =
        punto != std::string::npos && (barra == std::string::npos || punto > barra)
            ? ruta.substr(0, punto)
            : ruta;
    std::vector<std::string> out;
    for (int64_t i = 0; i < n; ++i) out.push_back(engine::vformat("%s_%d.png", base, i));
    return out;
}

// Reads the burst size and returns a value from 1 to RAFAGA_MAX, whatever the text. Absent means
// one picture, silently; text, zero, negatives and fractions below 1 also mean one, with a
// warning.
int64_t World::rafaga_de(const std::string& valor) {
    if (valor.empty()) return 1;
    char* fin = nullptr;
    const double v = std::strtod(valor.c_str(), &fin);
    if (fin == valor.c_str() || *fin != '\0' || !std::isfinite(v) || v < 1.0) {
        engine::log_warning("[World] --rafaga=" + engine::escape_controls(valor) +
                            " no es un número de capturas; se hace una.");
        return 1;
    }
    // The limit is tested on the double, before the conversion, since casting a value such as 1e30
    // to int64_t is undefined. Within the limit the cast drops the fraction, so 2.9 makes two
    // pictures.
    if (v > double(RAFAGA_MAX)) {
        engine::log_warning(engine::vformat("[World] --rafaga=%s es demasiado; se hacen %d.",
                                            engine::escape_controls(valor), RAFAGA_MAX));
        return RAFAGA_MAX;
    }
    return int64_t(v);
}

// Splits at the first comma and reads each half with numero, so "12,-7" gives (12, -7). Only a
// missing comma gives no point: "5," reads as (5, 0) without a warning, and "3,4,5" as (3, 0) with
// one, because "4,5" is not a number.
std::optional<World::Punto> World::punto_opcion(const std::string& valor, const char* nombre) {
    const size_t coma = valor.find(',');
    if (coma == std::string::npos) {
        engine::log_warning(engine::vformat("[World] --%s: valor no válido.", nombre));
        return std::nullopt;
    }
    return Punto{numero(nombre, valor.substr(0, coma), 0.0),
                 numero(nombre, valor.substr(coma + 1), 0.0)};
}

// ---- Arming ----

void World::_atajos_desarrollo() {
    GameClient* client = GameClient::get();
    // Captures the client pointer by value, as the timers call this long after the function has
    // returned. Without a client the message is dropped.
    auto enviar = [client](const char* evento, Dictionary d) {
        if (client) client->send(evento, std::move(d));
    };

    if (!opcion("perf").empty()) {
        _perf = true;
        if (yo) yo->registrar = true;
        if (client) client->set_registrar(true);
        _medir_vista();
    }

    if (const std::string dada = opcion("shot"); !dada.empty()) {
        // The destination is settled before anything is started: when captura::ruta yields no
        // path, no flow runs and the game is not told to quit.
        if (const std::optional<std::string> destino = captura::ruta(dada)) {
            double espera = ESPERA_CAPTURA;
            if (const std::string s = opcion("shot-delay"); !s.empty()) {
                char* fin = nullptr;
                // Parsed here and not with numero, because a bad delay must fall back to 3 seconds
                // and not to 0. Zero itself is accepted and negatives are refused.
                const double v = std::strtod(s.c_str(), &fin);
                if (fin != s.c_str() && *fin == '\0' && std::isfinite(v) && v >= 0.0)
                    espera = v;
                else
                    engine::log_warning("[World] --shot-delay=" + engine::escape_controls(s) +
                                        " no es un número de segundos válido; se usan 3.");
            }
            // A negative gap becomes 0, which the capture takes as no pause between pictures. A
            // text that is not a number also ends as 0, and an absent option as RAFAGA_PASO.
            const double paso =
                std::max(0.0, numero("rafaga-paso", opcion("rafaga-paso"), RAFAGA_PASO));
            start_flow(_captura(dada, *destino, espera, rafaga_de(opcion("rafaga")), paso));
        }
    }

    if (const std::string f = opcion("demo-salto"); !f.empty()) {
        // The value "1" is the bare switch and stands for the current folder; anything else is
        // taken as the folder's name.
        if (const std::optional<std::string> carpeta = captura::carpeta(f == "1" ? "." : f))
            start_flow(_demo_salto(*carpeta));
    }
    if (const std::string f = opcion("demo-fx"); !f.empty()) {
        // Here "1" plays the effects to be watched, with no pictures and no quit at the end. Any
        // other value is a folder, and then the demo saves its pictures and closes the game.
        if (f == "1") {
            start_flow(_demo_fx(std::nullopt));
        } else if (const std::optional<std::string> carpeta = captura::carpeta(f)) {
            start_flow(_demo_fx(*carpeta));
        }
    }

    if (!opcion("cambiar").empty()) _luego(2.0, [enviar] { enviar(Protocol::CHAR_LEAVE, {}); });

    if (!opcion("picar").empty()) {
        _luego(2.0, [this] {
            if (!yo) return;
            // A linear search for the nearest resource node. Starting from infinity lets the first
            // candidate win whatever its distance, and on a tie the earlier one in the list stays.
            Entidad* cerca = nullptr;
            double mejor = std::numeric_limits<double>::infinity();
            for (Entidad* e : _lista_entidades()) {
                if (e->kind != "node") continue;
                const double d = distancia(suelo_de(e), {yo->sx, yo->sz});
                if (d < mejor) mejor = d, cerca = e;
            }
            if (!cerca) return;
            engine::log(engine::vformat("[picar] %s a %.1f m", cerca->nombre, mejor));
            yo->recolectar(cerca);
        });
    }

    if (!opcion("arrastrar").empty()) _luego(1.5, [this] { start_flow(_prueba_arrastre()); });
    if (!opcion("arrastrar-objeto").empty())
        _luego(2.0, [this] { start_flow(_prueba_arrastre_objeto()); });

    if (const std::string que = opcion("abrir"); !que.empty()) {
        using V = Hud::Ventana;
        struct Ventana {
            const char* clave;
            double espera;
            void (*abrir)(Hud&);
        };
        // The captureless lambdas convert to plain function pointers, so the table can be
        // constexpr and static. The timer's lambda copies the pointer and tests _hud only when it
        // fires.
        static constexpr Ventana VENTANAS[] = {
            {"libro", 2.0, [](Hud& h) { h.ventana_alternar(V::LIBRO); }},
            {"inventario", 2.0, [](Hud& h) { h.inventario_prueba_ficha(); }},
            {"mochila", 2.0, [](Hud& h) { h.ventana_alternar(V::INVENTARIO); }},
            {"menu", 2.0, [](Hud& h) { h.alternar_menu(); }},
            {"gremio", 2.5, [](Hud& h) { h.ventana_alternar(V::GREMIO); }},
            {"logros", 2.0, [](Hud& h) { h.ventana_alternar(V::LOGROS); }},
        };
        bool conocida = false;
        for (const Ventana& v : VENTANAS) {
            if (que != v.clave) continue;
            conocida = true;
            _luego(v.espera, [this, abrir = v.abrir] {
                if (_hud) abrir(*_hud);
            });
        }
        if (que == "viaje") {
            conocida = true;
            _luego(3.0, [this] {
                if (_hud) _hud->mapa_abrir_viaje(true);
            });
        } else if (que == "tablon") {
            conocida = true;
            _luego(2.5, [this] {
                if (!yo) return;
                for (Entidad* e : _lista_entidades())
                    if (e->rol == "tablon") yo->hablar(e);
            });
        }
        if (!conocida)
            engine::log_warning("[World] --abrir=" + engine::escape_controls(que) +
                                " no es una ventana conocida; se ignora.");
    }

    if (const std::string rol = opcion("hablar"); !rol.empty()) {
        // Speaks to the first npc in the list with that role. It captures the role by value and is
        // run at 1 and at 2.5 seconds, so an npc that was not yet there the first time gets a
        // second chance.
        auto hablar = [this, rol] {
            if (!yo) return;
            for (Entidad* e : _lista_entidades()) {
                if (e->kind == "npc" && e->rol == rol) {
                    yo->hablar(e);
                    return;
                }
            }
        };
        _luego(1.0, hablar);
        _luego(2.5, hablar);
    }

    if (const std::string clave = opcion("lfg"); !clave.empty()) {
        _luego(4.5, [enviar, clave] {
            enviar(Protocol::LFG_JOIN,
                   Dictionary{
                       {"dungeons", engine::Array{clave}}, {"random", false}, {"mode", "normal"}});
        });
    }
    if (!opcion("aceptar-grupo").empty()) {
        // Tied to the change signal and not to a timer, so it answers whenever a group turns up
        // during the life of this scene. _aceptar_grupo itself sorts out which changes call for an
        // answer.
        if (Session* session = Session::get())
            session->lfg_cambiado.connect(this, [this] { _aceptar_grupo(); });
    }

    if (const std::string id = opcion("viajar"); !id.empty()) start_flow(_viajar(id));

    if (!opcion("mapa").empty()) {
        _luego(2.5, [this] {
            if (_hud) _hud->minimapa_alternar_grande();
        });
    }

    if (const std::string slot = opcion("lanzar"); !slot.empty()) {
        // The name is checked while arming, so a wrong slot is reported at once instead of 1.2
        // seconds later.
        if (std::find_if(RANURAS.begin(), RANURAS.end(),
                         [&](const char* r) { return slot == r; }) == RANURAS.end()) {
            engine::log_warning("[World] --lanzar=" + engine::escape_controls(slot) +
                                " no es una casilla; se ignora.");
        } else {
            _luego(1.2, [this, slot] {
                // The aim is worked out when the timer fires, from where the player stands then: 4
                // units towards negative z.
                if (yo) yo->lanzar(slot, {yo->sx, yo->sz - LANZAR_DELANTE});
            });
        }
    }

    if (const std::string valor = opcion("ir"); !valor.empty()) {
        if (const std::optional<Punto> meta = punto_opcion(valor, "ir")) {
            const std::string tras = opcion("ir-tras");
            auto ir = [this, p = *meta] {
                if (yo) yo->ir_a(p);
            };
            // Without a delay of its own, and outside a safe zone, the order goes out at once and
            // is repeated after 1.5 seconds. With "ir-tras" it goes out once, after that delay; if
            // the delay is not a number it reads as 0.
            if (tras.empty() && yo && !yo->zona_segura) ir();
            _luego(tras.empty() ? ESPERA_IR : numero("ir-tras", tras, ESPERA_IR), ir);
        }
    }

    if (!opcion("andar").empty()) {
        _cada(PASO_ANDAR, [this] {
            if (!yo) return;
            // The heading grows by 1.1 radians per step and each goal lies 8 units from the
            // current position, so the walk curls round. Six steps add 6.6 radians, a little over
            // a full turn of about 6.28, so the laps do not fall on the same headings.
            _rumbo += GIRO_ANDAR;
            yo->ir_a(
                {yo->sx + std::cos(_rumbo) * TRAMO_ANDAR, yo->sz + std::sin(_rumbo) * TRAMO_ANDAR});
        });
    }

    if (!opcion("toques").empty()) _luego(2.0, [this] { start_flow(_prueba_toques()); });

    if (const std::string nombre = opcion("invitar"); !nombre.empty()) {
        // The trade request is armed from inside the invitation's callback, so it follows the
        // invitation by 2 seconds, about 5 after arming.
        _luego(3.0, [this, enviar, nombre] {
            enviar(Protocol::PARTY_INVITE, Dictionary{{"name", nombre}});
            _luego(2.0, [enviar, nombre] {
                enviar(Protocol::TRADE_REQUEST, Dictionary{{"name", nombre}});
            });
        });
    }

    if (!opcion("aceptar").empty()) {
        _cada(0.5, [this] {
            if (_hud) _hud->aceptar_pregunta();
        });
    }

    if (const std::string s = opcion("libro"); !s.empty()) {
        // For this option and the next one the value is the delay in seconds: "4" toggles the
        // window after 4 seconds, and a text that is not a number does so with a delay of 0.
        _luego(numero("libro", s, 0.0), [this] {
            if (_hud) _hud->ventana_alternar(Hud::Ventana::LIBRO);
        });
    }
    if (const std::string s = opcion("inv"); !s.empty()) {
        _luego(numero("inv", s, 0.0), [this] {
            if (_hud) _hud->ventana_alternar(Hud::Ventana::INVENTARIO);
        });
    }

    if (const std::string destino = opcion("portal"); !destino.empty()) {
        const Dictionary zona = Session::get() ? Session::get()->zona() : Dictionary();
        // Walks to the first portal that fits: "1" takes any destination, another value must equal
        // the portal's "to". Entries that are not dictionaries read as empty and fall out at the
        // position test, so one bad entry does not stop the search.
        for (const engine::Variant& v : rec::list(zona, "portals")) {
            const Dictionary portal = v.is_dictionary() ? v.to_dictionary() : Dictionary();
            if (destino != "1" && rec::text(portal, "to") != destino) continue;
            const engine::Array pos = rec::list(portal, "pos");
            if (pos.size() < 2) continue;
            // NAN as the default marks a coordinate that could not be read; the finite test then
            // skips that portal instead of walking to a made-up 0.
            const double x = rec::real(pos[0], NAN), z = rec::real(pos[1], NAN);
            if (!std::isfinite(x) || !std::isfinite(z)) continue;
            if (yo) yo->ir_a({x, z});
            break;
        }
    }

    if (!opcion("tocar-minimapa").empty()) {
        _luego(2.0, [this] {
            if (!_hud) return;
            const std::optional<engine::Rect2> r = _hud->minimapa_rect_pequeno();
            if (!r) return;
            const Vector2 centro = r->position + r->size * 0.5f;
            // Press and release go in together at the same point, which makes a tap and leaves no
            // finger held in _dedos.
            _dedo(0, centro, true);
            _dedo(0, centro, false);
        });
    }

    if (const std::string valor = opcion("mundo"); !valor.empty()) {
        std::vector<Punto> puntos;
        if (valor != "1") {
            // Cuts the list at each semicolon; "10,20;30,40" gives two points. Going on while
            // desde equals the size lets the last piece through without a closing semicolon, and
            // hasta + 1 then ends the loop. A trailing semicolon leaves an empty piece, which is
            // warned about and skipped.
            for (size_t desde = 0; desde <= valor.size();) {
                size_t hasta = valor.find(';', desde);
                if (hasta == std::string::npos) hasta = valor.size();
                if (const std::optional<Punto> p =
                        punto_opcion(valor.substr(desde, hasta - desde), "mundo"))
                    puntos.push_back(*p);
                desde = hasta + 1;
            }
        }
        if (engine::SceneTree* tree = get_tree()) {
            tree->call_deferred({this, [this] {
                                     if (_hud) _hud->ventana_alternar(Hud::Ventana::MAPA);
                                 }});
        }
        for (size_t k = 0; k < puntos.size(); ++k) {
            // The clicks are spread out at 1.5, 3.0, 4.5 seconds and so on, so each one meets the
            // map as the previous click left it. The image's place is asked for again every time
            // for the same reason.
            _luego(1.5 * double(k + 1), [this, p = puntos[k]] {
                if (!_hud) return;
                const auto imagen = _hud->mapa_mundo_imagen();
                if (!imagen) return;
                // The point is in the map image's own units: the image's origin plus the point
                // times its scale. With origin (100, 50) and scale 2, the point (10, 20) is
                // clicked at (120, 90) on the canvas.
                const Vector2 donde =
                    imagen->first + Vector2(float(p.x), float(p.y)) * float(imagen->second);
                auto boton = [&](bool pulsado) {
                    auto ev = std::make_shared<engine::InputEventMouseButton>();
                    ev->button = engine::MouseButton::LEFT;
                    ev->pressed = pulsado;
                    ev->position = _a_ventana(donde);
                    engine::Input::inject(ev);
                };
                boton(true);
                boton(false);
            });
        }
    }

    if (!opcion("menu").empty()) {
        if (engine::SceneTree* tree = get_tree()) {
            tree->call_deferred({this, [this] {
                                     if (!_hud) return;
                                     _hud->alternar_menu();
                                     _hud->abrir_ajustes();
                                 }});
        }
    }

    if (!opcion("cazar").empty()) _cada(0.5, [this] { _cazar(); });
}

void World::_cada(double s, std::function<void()> fn) {
    // Written as !(s > 0.0) so that a NaN is refused along with zero and negatives. An empty
    // function is refused too, since calling it from the timer would throw.
    if (!fn || !(s > 0.0) || !std::isfinite(s)) return;
    // A child timer: it counts only while the world processes, so not during the build.
    auto* reloj = add_child<engine::Timer>("Opcion");
    reloj->set_wait_time(s);
    reloj->timeout.connect(this, [fn = std::move(fn)] { fn(); });
    reloj->start();
}

// ---- Pictures ----

engine::Completion<engine::Image> World::_cuadro() {
    // Gives the next picture from the first source there is: the copiar_cuadro hook, then the
    // renderer. With neither, it returns an already resolved empty image, so an awaiting flow goes
    // on and guardar reports the file as failed instead of the flow hanging.
    if (copiar_cuadro) return copiar_cuadro();
    engine::Display* display = engine::Display::get();
    if (engine::Renderer* renderer = display ? display->renderer() : nullptr)
        return renderer->copy_next_frame();
    engine::Completion<engine::Image> nada;
    nada.resolve(engine::Image{});
    return nada;
}

namespace {
// Writes every picture; false, with a warning naming each file that failed, when any did.
bool guardar(const std::vector<std::pair<std::string, engine::Image>>& fotos) {
    bool bien = true;
    for (const auto& [ruta, foto] : fotos) {
        // An empty image is caught before save_png is called. The loop carries on after a failure,
        // so the remaining pictures still get written.
        if (foto.is_empty() || !foto.save_png(ruta)) {
            engine::log_warning("[World] No se pudo guardar la captura " + ruta + ".");
            bien = false;
        }
    }
    return bien;
}
}  // namespace

// The strings come by value because the flow outlives the call that starts it: after the first
// co_await a reference to the caller's locals would dangle. The same holds for the other flows
// here that take text.
engine::Flow World::_captura(std::string dada, std::string destino, double espera, int64_t n,
                             double paso) {
    co_await engine::wait_seconds(espera);
    std::vector<std::pair<std::string, engine::Image>> fotos;
    for (const std::string& ruta : nombres_rafaga(destino, n)) {
        // Pictures stay in memory until the burst is over, so encoding and writing them does not
        // stretch the gaps. The pause comes on top of the time the copy takes, so the real spacing
        // is at least paso.
        fotos.emplace_back(ruta, co_await _cuadro());
        if (paso > 0.0) co_await engine::wait_seconds(paso);
    }
    const bool bien = guardar(fotos);
    if (bien) engine::log("[World] Captura guardada en " + engine::escape_controls(dada));
    // The exit code tells a calling script how it went: 0 when all the pictures were written, 1
    // when at least one failed.
    if (engine::SceneTree* tree = get_tree()) tree->quit(bien ? 0 : 1);
}

engine::Flow World::_demo_fx(std::optional<std::string> carpeta) {
    co_await engine::wait_seconds(2.5);
    bool bien = true;
    for (const char* slot : RANURAS_DEMO) {
        // Tested again for each slot because the flow has been suspended in between. Leaving here
        // skips the quit at the end, so the game stays open.
        if (!yo) co_return;
        yo->lanzar(slot, {yo->sx, yo->sz - DEMO_FX_DELANTE});
        const int64_t t0 = int64_t(engine::Clock::ticks_msec());
        auto desde = [t0] { return double(int64_t(engine::Clock::ticks_msec()) - t0) / 1000.0; };
        std::vector<std::pair<std::string, engine::Image>> fotos;
        for (size_t k = 0; k < MOMENTOS_FX.size(); ++k) {
            // Two frames pass before each moment is tested, even if it is already due, so two
            // pictures of one cast are never asked for in the same frame. A moment missed on a
            // slow frame is taken late, not dropped.
            co_await engine::wait_frames(2);
            while (desde() < MOMENTOS_FX[k]) co_await engine::next_frame();
            if (carpeta)
                fotos.emplace_back(engine::vformat("%s/fx_%s_%d.png", *carpeta, slot, int64_t(k)),
                                   co_await _cuadro());
        }
        // guardar stands on the left of && so that it runs even after an earlier slot has failed;
        // the other way round, the later slots would lose their pictures. Without a folder the
        // list is empty and the result is true.
        bien = guardar(fotos) && bien;
        while (desde() < FIN_FX) co_await engine::next_frame();
    }
    if (!carpeta) co_return;
    if (engine::SceneTree* tree = get_tree()) tree->quit(bien ? 0 : 1);
}

engine::Flow World::_demo_salto(std::string carpeta) {
    co_await engine::wait_seconds(3.0);
    // In a safe zone the demo ends here without casting, and the game is not closed.
    if (!yo || yo->zona_segura) co_return;
    const std::string casilla = rec::text(yo->barra, "5");
    engine::log(engine::vformat("[demo-salto] casilla 5 = %s · lista %s · desde (%.2f, %.2f)",
                                casilla.empty() ? "-" : casilla, si_no(yo->esta_listo("5")), yo->sx,
                                yo->sz));
    yo->lanzar("5", {yo->sx + 3.0, yo->sz - 7.0});
    const int64_t t0 = int64_t(engine::Clock::ticks_msec());
    std::vector<std::pair<std::string, engine::Image>> fotos;
    for (int64_t k = 0; k < SALTO_FOTOS; ++k) {
        // Each picture is due at a fixed time from t0 and not a fixed time after the previous one,
        // so a slow frame does not push back the rest. Picture 10 is due at 700 ms however late
        // picture 9 came.
        while (int64_t(engine::Clock::ticks_msec()) - t0 < k * SALTO_CADA_MS)
            co_await engine::next_frame();
        fotos.emplace_back(engine::vformat("%s/salto_%02d.png", carpeta, k), co_await _cuadro());
    }
    const bool bien = guardar(fotos);
    if (yo)
        engine::log(engine::vformat("[demo-salto] de (%.2f, %.2f) · correcciones %d", yo->sx,
                                    yo->sz, correcciones));
    if (engine::SceneTree* tree = get_tree()) tree->quit(bien ? 0 : 1);
}

// ---- Group finder, hunting ----

void World::_aceptar_grupo() {
    Session* session = Session::get();
    if (!session) return;
    const Dictionary& lfg = session->lfg();
    // The signal also comes for changes that need no answer. Only a found group that this player
    // has not yet accepted gets one; the "me" mark keeps a later change from sending the
    // acceptance twice.
    if (rec::text(lfg, "state") != "found" || verdad(lfg, "me")) return;
    if (GameClient* client = GameClient::get())
        client->send(Protocol::LFG_ACCEPT, Dictionary{{"accept", true}});
}

void World::_cazar() {
    // One pass of the hunt, run every half second. It does nothing while there is a target or the
    // player is dead; otherwise loot goes before prey, and prey before wandering.
    if (!yo || yo->objetivo() || !yo->vivo) return;
    const Punto aqui{yo->sx, yo->sz};
    Entidad* presa = nullptr;
    double cerca = std::numeric_limits<double>::infinity();
    Entidad* botin = nullptr;
    // One walk over the list settles both choices: the nearest living mob, and the first loot in
    // list order that carries an item within 14 units. The loot is therefore not necessarily the
    // nearest.
    for (Entidad* e : _lista_entidades()) {
        const double d = distancia(suelo_de(e), aqui);
        if (e->kind == "mob" && e->vivo && d < cerca) cerca = d, presa = e;
        if (!botin && e->kind == "loot" && !e->objeto.empty() && d <= CAZA_BOTIN) botin = e;
    }
    if (botin) {
        // In reach of the loot already asked for, its pickup has gone out (or goes out this
        // step): the answer is awaited rather than asked again.
        const double ahora = engine::Clock::seconds();
        // A request made at second 10.0 is left alone until 12.0, then repeated if the loot is
        // still there. Out of pickup range the test fails, so each pass asks again and moves the
        // deadline on.
        if (botin->eid == _caza_pedido && ahora < _caza_pedido_hasta &&
            distancia(suelo_de(botin), aqui) <= JugadorLocal::DIST_RECOGER)
            return;
        yo->recoger(botin);
        _caza_pedido = botin->eid;
        _caza_pedido_hasta = ahora + CAZA_ESPERA_BOTIN;
        return;
    }
    if (!presa) {
        // A new goal is drawn only once the last has gone, otherwise the player would change
        // course every half second. The point lies in a square of 40 units to each side of the
        // world's origin, not of the player.
        if (!yo->tiene_destino())
            yo->ir_a({_azar.randf_range(-CAZA_VAGAR, CAZA_VAGAR),
                      _azar.randf_range(-CAZA_VAGAR, CAZA_VAGAR)});
        return;
    }
    yo->atacar_a(presa);
    // The random draw comes last, so it is made only when the prey is near and the slot is ready:
    // 3 in 10 of those passes add the second attack to the plain one.
    if (cerca < CAZA_CERCA && yo->esta_listo("rmb") && _azar.randf_range(0.0, 1.0) < CAZA_RMB)
        yo->lanzar("rmb", suelo_de(presa), presa);
}

// ---- Synthetic input ----

engine::Gui* World::_interfaz() const {
    engine::SceneTree* tree = get_tree();
    // The tree's one interface stage is its Gui.
    engine::InterfaceStage* stage = tree ? tree->get_interface_stage() : nullptr;
    return static_cast<engine::Gui*>(stage);
}

Vector2 World::_a_ventana(Vector2 punto) const {
    // The interface's own conversion, letterbox included, so a synthetic event lands where the
    // devices' would; without an interface the canvas is the window divided by the scale.
    if (engine::Gui* gui = _interfaz()) return gui->canvas_to_window(punto);
    engine::Display* display = engine::Display::get();
    float escala = display ? display->content_scale() : 1.0f;
    // A zero, negative, NaN or infinite scale becomes 1, which leaves the point as it is. With a
    // scale of 2, the canvas point (100, 50) becomes (200, 100) in the window.
    if (!(escala > 0.0f) || !std::isfinite(escala)) escala = 1.0f;
    return punto * escala;
}

// The inverse of _a_ventana: from window to canvas, through the interface when there is one and by
// dividing by the scale when not.
Vector2 World::_a_interfaz(Vector2 pantalla) const {
    if (engine::Gui* gui = _interfaz()) return gui->window_to_canvas(pantalla);
    return pantalla / float(_escala_interfaz());
}

// Puts one finger down or lifts it at a canvas point. A bad point is turned away before _dedos is
// touched, so the record of held fingers stays in step with the events sent.
void World::_dedo(int indice, Vector2 punto, bool abajo) {
    if (!std::isfinite(punto.x) || !std::isfinite(punto.y)) {
        engine::log_warning("[World] Un toque sin punto válido; se ignora.");
        return;
    }
    auto ev = std::make_shared<engine::InputEventScreenTouch>();
    ev->index = indice;
    ev->pressed = abajo;
    ev->position = _a_ventana(punto);
    // _dedos keeps the last window position of each held finger, already converted, because
    // _arrastrar takes its differences in window units.
    if (abajo)
        _dedos[indice] = ev->position;
    else
        _dedos.erase(indice);
    engine::Input::inject(ev);
}

void World::_arrastrar(int indice, Vector2 punto) {
    if (!std::isfinite(punto.x) || !std::isfinite(punto.y)) {
        engine::log_warning("[World] Un arrastre sin punto válido; se ignora.");
        return;
    }
    auto ev = std::make_shared<engine::InputEventScreenDrag>();
    ev->index = indice;
    ev->position = _a_ventana(punto);
    const auto antes = _dedos.find(indice);
    // The movement since this finger's last event. A finger with no recorded position gets zero,
    // since there is nothing to measure from; the new position is then kept for the next drag.
    ev->relative = antes != _dedos.end() ? ev->position - antes->second : Vector2{};
    _dedos[indice] = ev->position;
    engine::Input::inject(ev);
}

// Starts the drag as a flow of its own and hands back the completion it resolves at the end, so a
// test can await the whole gesture.
engine::Completion<> World::_arrastre_raton(Vector2 desde, Vector2 hasta) {
    engine::Completion<> hecho;
    start_flow(_pasos_arrastre(desde, hasta, hecho));
    return hecho;
}

engine::Flow World::_pasos_arrastre(Vector2 desde, Vector2 hasta, engine::Completion<> hecho) {
    if (!std::isfinite(desde.x) || !std::isfinite(desde.y) || !std::isfinite(hasta.x) ||
        !std::isfinite(hasta.y)) {
        engine::log_warning("[World] Un arrastre de ratón sin puntos válidos; se ignora.");
        // Resolved on refusal as well: the test awaiting this drag would otherwise never resume.
        hecho.resolve();
        co_return;
    }
    // The mask has one bit per button, at the button's number minus one. Motion events carry it so
    // that they read as movement with the left button held.
    constexpr uint32_t IZQUIERDO = 1u << (uint32_t(engine::MouseButton::LEFT) - 1);
    auto boton = [this](Vector2 donde, bool pulsado) {
        auto ev = std::make_shared<engine::InputEventMouseButton>();
        ev->button = engine::MouseButton::LEFT;
        ev->pressed = pulsado;
        ev->position = _a_ventana(donde);
        // _raton is set by the press as well as by each motion, so the first relative movement is
        // measured from the press and not from where an earlier drag ended.
        _raton = ev->position;
        engine::Input::inject(ev);
    };
    boton(desde, true);
    // One motion per frame over twelve frames, in equal parts: a drag of 120 units moves 10 at a
    // time. At i = 12 the fraction is 1, so the pointer is already on the goal before the button
    // is released.
    for (int i = 1; i <= PASOS_ARRASTRE; ++i) {
        co_await engine::next_frame();
        auto ev = std::make_shared<engine::InputEventMouseMotion>();
        ev->position = _a_ventana(desde + (hasta - desde) * (float(i) / float(PASOS_ARRASTRE)));
        ev->relative = ev->position - _raton;
        ev->button_mask = IZQUIERDO;
        _raton = ev->position;
        engine::Input::inject(ev);
    }
    co_await engine::next_frame();
    boton(hasta, false);
    // One more frame before resolving, so that the release has its turn before the caller reads
    // the result.
    co_await engine::next_frame();
    hecho.resolve();
}

// ---- Tests of the interface ----

engine::Flow World::_prueba_arrastre() {
    if (!_hud) co_return;
    _hud->ventana_alternar(Hud::Ventana::LIBRO);
    co_await engine::wait_seconds(0.5);
    // The HUD may have gone during the wait, so the pointer is tested again before use.
    if (!_hud) co_return;
    const auto icono = _hud->libro_icono_libre();
    const std::optional<Vector2> casilla = _hud->barra_centro("3");
    if (!icono || !casilla) co_return;
    engine::log(engine::vformat("[arrastre] %s -> casilla 3 · barra antes %s", icono->first,
                                engine::Variant(_hud->barra_mapa()).to_string()));
    co_await _arrastre_raton(icono->second, *casilla);
    co_await engine::wait_seconds(0.6);
    engine::log(engine::vformat("[arrastre] barra tras soltar en la 3: %s",
                                engine::Variant(_hud->barra_mapa()).to_string()));
    // Toggles the book a second time before the next drag, which starts at the bar and ends at a
    // fixed canvas point. The slot's centre measured earlier is used again.
    _hud->ventana_alternar(Hud::Ventana::LIBRO);
    co_await engine::wait_seconds(0.3);
    co_await _arrastre_raton(*casilla, Vector2(800.0f, 300.0f));
    co_await engine::wait_seconds(0.6);
    engine::log(engine::vformat("[arrastre] barra tras soltarla en el aire: %s",
                                engine::Variant(_hud->barra_mapa()).to_string()));
}

engine::Flow World::_prueba_arrastre_objeto() {
    using Casilla = Hud::CasillaObjeto;
    if (!_hud) co_return;
    _hud->ventana_mostrar(Hud::Ventana::INVENTARIO);
    co_await engine::wait_seconds(0.6);
    if (!_hud) co_return;
    std::vector<Casilla> casillas = _hud->inventario_casillas();
    const Casilla* puesta = nullptr;
    const Casilla* libre = nullptr;
    for (const Casilla& c : casillas) {
        // Takes the first worn item and the first empty, enabled backpack cell. Both pointers look
        // into casillas, so they hold only until that vector is assigned again.
        if (!puesta && c.desde == "equipo" && !c.obj.empty()) puesta = &c;
        if (!libre && c.desde == "mochila" && c.obj.empty() && c.habilitada) libre = &c;
    }
    if (!puesta || !libre) co_return;
    // Copied out because the slot's name is still needed after casillas has been refilled, when
    // puesta no longer points to anything valid.
    const std::string ranura = puesta->ranura;
    // Reads _ficha anew at each call, so the same lambda shows the state before and after the
    // server's or the interface's changes reach it.
    auto equipada = [this, ranura] { return si_no(rec::map(_ficha, "equip").has(ranura)); };
    engine::log(engine::vformat("[arrastre-obj] quitar %s (%s) arrastrándola a la mochila",
                                Objetos::nombre(puesta->obj), ranura));
    co_await _arrastre_raton(puesta->centro, libre->centro);
    co_await engine::wait_seconds(0.8);
    engine::log(engine::vformat("[arrastre-obj] tras soltar: equipo[%s] = %s", ranura, equipada()));
    if (!_hud) co_return;

    // Back into its slot: the last backpack cell whose item goes there, onto the last cell of
    // that slot.
    casillas = _hud->inventario_casillas();
    const Casilla* vuelta = nullptr;
    const Casilla* hueco = nullptr;
    for (const Casilla& c : casillas) {
        if (c.desde == "mochila" && !c.obj.empty()) {
            // An item's kind of slot may cover several slots, so the one emptied above is looked
            // for among all those it fits.
            const std::vector<std::string> suyas = Objetos::ranuras_de(Objetos::ranura(c.obj));
            if (std::find(suyas.begin(), suyas.end(), ranura) != suyas.end()) vuelta = &c;
        }
        if (c.desde == "equipo" && c.ranura == ranura) hueco = &c;
    }
    if (!vuelta || !hueco) co_return;
    co_await _arrastre_raton(vuelta->centro, hueco->centro);
    co_await engine::wait_seconds(0.8);
    engine::log(engine::vformat("[arrastre-obj] tras volver a ponerla: equipo[%s] = %s", ranura,
                                equipada()));
    if (!_hud) co_return;

    // Out of every window: the interface asks whether to destroy it.
    casillas = _hud->inventario_casillas();
    // The first cell that holds anything, worn or in the backpack, whichever the list gives first.
    const auto llena = std::find_if(casillas.begin(), casillas.end(),
                                    [](const Casilla& c) { return !c.obj.empty(); });
    if (llena == casillas.end()) co_return;
    co_await _arrastre_raton(llena->centro, Vector2(400.0f, 420.0f));
    co_await engine::wait_seconds(0.5);
    engine::log("[arrastre-obj] soltado en el mundo (debe verse el aviso de destruir)");
}

engine::Flow World::_viajar(std::string id) {
    co_await engine::wait_seconds(3.0);
    if (!_hud) co_return;
    _hud->ventana_alternar(Hud::Ventana::MAPA);
    // The map gets a frame between being toggled and having its button pressed by name; an id of
    // "norte" presses "Viaje_norte".
    co_await engine::next_frame();
    if (_hud) _hud->pulsar("Viaje_" + id);
}

engine::Flow World::_prueba_toques() {
    if (!_hud) co_return;
    const auto zonas = _hud->tactil_zonas();
    if (!zonas) co_return;
    const auto [area, ataque] = *zonas;
    // The joystick finger starts at 15% of the width and 75% of the height: on an area of 1280 by
    // 720, at (192, 540).
    const Vector2 j{0.15f * area.x, 0.75f * area.y};
    _dedo(0, j, true);
    for (int i = 0; i < 20; ++i) {
        co_await engine::wait_seconds(0.05);
        // Twenty small drags right and up over about a second. The first has no offset and the
        // last reaches (76, -57) from the start; finger 0 then stays down.
        _arrastrar(0, j + Vector2(4.0f * float(i), -3.0f * float(i)));
    }
    // The second finger attacks while the first still holds the joystick, so the line logged after
    // 1.2 seconds shows moving and attacking at the same time.
    _dedo(1, ataque, true);
    co_await engine::wait_seconds(1.2);
    if (yo)
        engine::log(engine::vformat("[Toques] joystick mv=%s · atacando=%s · objetivo=%s",
                                    engine::Variant(yo->mando_tactil).to_string(),
                                    si_no(_atacando_tactil), si_no(yo->objetivo() != nullptr)));
    // The joystick is let go first and the attack held for 4 seconds more, which exercises
    // attacking with the movement finger gone. Each finger is lifted under its own index, so
    // neither stays in _dedos.
    _dedo(0, j + Vector2(80.0f, -60.0f), false);
    co_await engine::wait_seconds(4.0);
    _dedo(1, ataque, false);
}

}  // namespace tolvane
