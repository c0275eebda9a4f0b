/*
 * Shows the account's characters and lets the user choose, create, delete or enter with one, while
 * the figure itself is drawn by the Fondo backdrop. Session holds the data: its change signal runs
 * _refrescar, which rebuilds the cards, mends the selection and decides between the list view and
 * the create view. Requests go out through enviar and come back as a changed list, an error or
 * ENTER_ZONE. Three members carry what is under way: _seleccionado is the chosen id (0 for none),
 * _creando the name awaiting creation, and _entrando is true from the request to enter until the
 * world scene, an error or a lost connection. Entering runs as coroutines behind the Carga loading
 * screen.
 */
#include "screens/personajes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "core/boton_icono.h"
#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/protocol.h"
#include "core/session.h"
#include "core/sonido.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/button_group.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/drag_area.h"
#include "engine/gui/gradient_rect.h"
#include "engine/gui/grid_container.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/margin_container.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/scroll_container.h"
#include "engine/gui/style_box.h"
#include "engine/gui/texture_rect.h"
#include "engine/gui/theme.h"
#include "engine/scene/completion.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "screens/captura.h"
#include "screens/carga.h"
#include "screens/fondo.h"

namespace tolvane {

using engine::Dictionary;
using engine::Flow;
namespace record = engine::record;

namespace {

// Trims both ends only: "Ana B " has its first non-blank at 0 and its last at 4, so 5 characters
// stay and the inner blank is kept. Blanks alone give "", which crear_personaje then refuses as
// too short.
std::string sin_espacios(const std::string& s) {
    const char* blancos = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(blancos);
    // Without this, substr would get npos as its start and throw.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(blancos) - a + 1);
}

// Names compare as the server folds them; ASCII case is what a player types differently.
bool mismo_nombre(const std::string& a, const std::string& b) {
    // The loop reads both strings with one index, so equal length is a precondition and not just a
    // shortcut. In the default C locale "ANA" matches "ana", while the bytes of accented letters
    // must be identical.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A name from the server as shown: one longer than any the game gives is cut, on a character
// boundary, so it cannot push the columns off the screen.
std::string acortar(const std::string& nombre) {
    // letras counts characters while i counts bytes; the two part at the first accented letter.
    size_t letras = 0;
    for (size_t i = 0; i < nombre.size(); ++i) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so it is not counted and
        // never becomes a cutting point.
        if ((static_cast<unsigned char>(nombre[i]) & 0xC0) == 0x80) continue;
        // i is the first byte of the first character too many, so all before it is whole. With a
        // limit of 3, "Añil" takes 5 bytes, its fourth character starts at byte 4, and the result
        // is "Añi…".
        if (++letras > size_t(Personajes::MAX_MOSTRADO)) return nombre.substr(0, i) + "…";
    }
    return nombre;
}

// The class name is translated on its own and then put into the translated template, which takes
// the class first and the level second; a translation has to keep that order.
std::string linea_nivel(const Dictionary& pj) {
    return engine::vformat(t(Personajes::TXT_NIVEL),
                           t(GameConfig::nombre_clase(record::text(pj, "class"))),
                           int(record::integer(pj, "level")));
}

engine::Color color_de(const std::string& clase) {
    return Estilo::color_clase(clase, Estilo::TENUE);
}

// May be null, so callers check it before use.
Session* sesion() {
    return Session::get();
}

// Without a client the event is dropped without a message.
void enviar(const std::string& evento, const Dictionary& d = Dictionary()) {
    if (GameClient* client = GameClient::get()) client->send(evento, d);
}

}  // namespace

// An empty result marks a reason that ERRORES does not list; _on_error then shows the code itself.
std::string Personajes::texto_error(const std::string& razon) {
    for (const auto& [clave, texto] : ERRORES)
        if (razon == clave) return texto;
    return "";
}

Personajes::Personajes() : engine::Control("Personajes") {}

void Personajes::registrar() {
    engine::SceneRegistry::register_scene(ESCENA, [] { return std::make_unique<Personajes>(); });
}

// The widgets are built first, since _refrescar writes to them. The backdrop is asked for before
// the refresh, which may already want to show a figure in it.
void Personajes::_enter_tree() {
    // _estado doubles as the mark that the form exists, so a second entry subscribes again without
    // building again.
    if (!_estado) {
        _construir();
        _opciones();
    }
    if (Fondo* fondo = Fondo::get()) fondo->mostrar();
    if (Sonido* sonido = Sonido::get()) sonido->musica(MUSICA);
    if (Session* s = sesion()) {
        s->personajes_cambiados.connect(this, [this] { _refrescar(); });
        s->error_personaje.connect(this, [this](const std::string& r) { _on_error(r); });
    }
    if (GameClient* client = GameClient::get()) {
        client->on(Protocol::ENTER_ZONE, this, &Personajes::_on_enter_zone);
        client->disconnected.connect(this, [this] { _on_perdida(); });
    }
    // Shows at once what the session already holds, for instance on coming back to this screen; no
    // change signal would arrive for that.
    _refrescar();
    Session* s = sesion();
    // The list is requested only when there is none to show. An account without characters
    // therefore asks on each entry.
    if (!s || s->personajes().empty()) enviar(Protocol::CHAR_LIST, Dictionary());
}

// Undoes the subscriptions of _enter_tree. Session and GameClient are not owned by the screen, and
// the callbacks hold this.
void Personajes::_exit_tree() {
    if (GameClient* client = GameClient::get()) {
        client->off_all(this);
        client->disconnected.disconnect_all(this);
    }
    if (Session* s = sesion()) {
        s->personajes_cambiados.disconnect_all(this);
        s->error_personaje.disconnect_all(this);
    }
}

// Builds the controls of both views together; mostrar_crear later only switches their visibility.
// It must therefore be the last call here, once the lists, buttons, name field and right column
// all exist.
void Personajes::_construir() {
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    Estilo* estilo = Estilo::get();
    GameConfig* config = GameConfig::get();
    _movil = config && config->es_movil();
    const Medidas& m = _movil ? MEDIDAS_MOVIL : MEDIDAS_ESCRITORIO;
    const float alto_boton = float(estilo ? estilo->alto_boton() : 42.0);
    // Set on the screen itself, so it serves all the columns; 0 leaves the inherited font size.
    if (m.fuente > 0) {
        auto tema = engine::Theme::create();
        tema->default_font_size = m.fuente;
        set_theme(tema);
    }

    // Dark at the top and the bottom, clear where the figure stands.
    auto sombra = [&](float desde, float hasta, const engine::Color& a, const engine::Color& b) {
        // Anchors are fractions of the screen, so the bands keep their share of the window at any
        // size. They are added before the layout and so lie behind it.
        auto* g = add_child<engine::GradientRect>(a, b);
        g->set_anchor(SIDE_LEFT, 0.0f);
        g->set_anchor(SIDE_RIGHT, 1.0f);
        g->set_anchor(SIDE_TOP, desde);
        g->set_anchor(SIDE_BOTTOM, hasta);
    };
    sombra(0.0f, SOMBRA_DESDE, {0, 0, 0, SOMBRA_ARRIBA}, {0, 0, 0, 0});
    sombra(SOMBRA_HASTA, 1.0f, {0, 0, 0, 0}, {0, 0, 0, SOMBRA_ABAJO});

    auto* margen = add_child<engine::MarginContainer>();
    margen->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    for (const char* lado : {"margin_left", "margin_right", "margin_top", "margin_bottom"})
        margen->add_theme_constant_override(lado, _movil ? 10 : 18);
    // The layout containers cover the whole screen, so they leave the mouse alone and only the
    // widgets inside react.
    margen->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* todo = margen->add_child<engine::VBoxContainer>();
    todo->add_theme_constant_override("separation", _movil ? 6 : 12);
    todo->set_mouse_filter(MOUSE_FILTER_IGNORE);

    // Top bar.
    auto* barra = todo->add_child<engine::HBoxContainer>();
    barra->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* titulo = barra->add_child<engine::Label>(TITULO);  // a name, not translated
    titulo->add_theme_font_size_override("font_size", _movil ? 34 : 32);
    titulo->add_theme_color_override("font_color", Estilo::ORO_CLARO);
    if (estilo && estilo->fuente_titulo)
        titulo->add_theme_font_override("font", estilo->fuente_titulo);
    // The title takes the spare width, which pushes the user name and the logout button to the
    // right end.
    titulo->set_h_size_flags(SIZE_EXPAND_FILL);
    _usuario = barra->add_child<engine::Label>(sesion() ? sesion()->username() : "");
    _usuario->add_theme_color_override("font_color", Estilo::TENUE);
    _usuario->set_v_size_flags(SIZE_SHRINK_CENTER);
    _btn_cerrar = barra->add_child<engine::Button>(t(TXT_CERRAR));
    _btn_cerrar->set_custom_minimum_size({0.0f, alto_boton});
    _btn_cerrar->pressed.connect(this, [this] { cerrar_sesion(); });

    auto* columnas = todo->add_child<engine::HBoxContainer>();
    columnas->set_v_size_flags(SIZE_EXPAND_FILL);
    columnas->add_theme_constant_override("separation", 16);
    columnas->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Three columns fit a phone held sideways at its interface scale.
    const float ancho_lado = _movil ? 250.0f : 340.0f;
    auto panel = [&](engine::Control* padre) {
        // Gives back both layers: the outer panel, which callers show, hide and size, and the
        // inner column, which takes the content.
        auto* p = padre->add_child<engine::PanelContainer>();
        if (estilo) p->add_theme_stylebox_override("panel", estilo->ventana());
        p->set_custom_minimum_size({ancho_lado, 0.0f});
        auto* c = p->add_child<engine::VBoxContainer>();
        c->add_theme_constant_override("separation", 8);
        return std::pair<engine::Control*, engine::VBoxContainer*>{p, c};
    };

    // Left column: the list view's panel, or the create view's class grid. On touch screens the
    // columns share the width, so the cards' lines and the class cards' role lines fit.
    auto* izquierda = columnas->add_child<engine::VBoxContainer>();
    izquierda->set_mouse_filter(MOUSE_FILTER_IGNORE);
    if (_movil) izquierda->set_h_size_flags(SIZE_EXPAND_FILL);
    // This panel and the one for the classes share the left column. mostrar_crear shows exactly
    // one of them, so the two never divide the height.
    auto [lista, col_lista] = panel(izquierda);
    _lista = lista;
    // Replaces the least width that the panel helper has just set.
    _lista->set_custom_minimum_size({m.ancho_lista, 0.0f});
    _lista->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* rotulo = col_lista->add_child<engine::Label>(t(TXT_TUS));
    rotulo->add_theme_color_override("font_color", Estilo::ORO);
    auto* desplazar = col_lista->add_child<engine::ScrollContainer>();
    desplazar->set_v_size_flags(SIZE_EXPAND_FILL);
    desplazar->set_horizontal_scroll_mode(engine::ScrollContainer::SCROLL_MODE_DISABLED);
    _columna_tarjetas = desplazar->add_child<engine::VBoxContainer>();
    _columna_tarjetas->set_h_size_flags(SIZE_EXPAND_FILL);
    _columna_tarjetas->add_theme_constant_override("separation", 6);
    _btn_nuevo = col_lista->add_child<engine::Button>(t(TXT_NUEVO));
    _btn_nuevo->set_custom_minimum_size({0.0f, alto_boton});
    _btn_nuevo->pressed.connect(this, [this] { abrir_crear(); });

    auto [crear, col_crear] = panel(izquierda);
    _crear_col = crear;
    _crear_col->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* rotulo_clase = col_crear->add_child<engine::Label>(t(TXT_ELIGE_CLASE));
    rotulo_clase->add_theme_color_override("font_color", Estilo::ORO);
    _rejilla = col_crear->add_child<engine::GridContainer>();
    _rejilla->set_columns(2);
    _rejilla->add_theme_constant_override("h_separation", 8);
    _rejilla->add_theme_constant_override("v_separation", 8);

    // Middle column: the preview, the status line and the view's own controls.
    auto* medio = columnas->add_child<engine::VBoxContainer>();
    medio->set_h_size_flags(SIZE_EXPAND_FILL);
    medio->add_theme_constant_override("separation", 8);
    medio->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // An empty area over the backdrop: the figure is seen through it, and dragging here turns it.
    _vista = medio->add_child<engine::DragArea>();
    _vista->set_custom_minimum_size({LADO_VISTA, LADO_VISTA});
    _vista->set_v_size_flags(SIZE_EXPAND_FILL);
    _vista->dragged.connect(this, [this](engine::Vector2 d) {
        // One NaN step would stay in the running angle for good, as NaN plus any number is NaN, so
        // such a step is dropped before it reaches either sum.
        if (!std::isfinite(d.x)) return;
        _giro += d.x;
        if (Fondo* fondo = Fondo::get()) fondo->girar(d.x);
    });
    _nombre = medio->add_child<engine::Label>();
    _nombre->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    _nombre->set_clip_text(true);  // the column's width, whatever the name
    _nombre->add_theme_font_size_override("font_size", _movil ? 36 : 28);
    _nombre->add_theme_color_override("font_color", Estilo::PERGAMINO);
    if (estilo && estilo->fuente_titulo)
        _nombre->add_theme_font_override("font", estilo->fuente_titulo);
    _sub = medio->add_child<engine::Label>();
    _sub->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    _sub->set_clip_text(true);

    // On touch screens the gender row and the name field share a row, so the preview keeps its
    // least size in a short window.
    engine::BoxContainer* fila_crear =
        _movil ? static_cast<engine::BoxContainer*>(medio->add_child<engine::HBoxContainer>())
               : medio->add_child<engine::VBoxContainer>();
    fila_crear->add_theme_constant_override("separation", 8);
    auto* generos = fila_crear->add_child<engine::HBoxContainer>();
    generos->set_alignment(engine::BoxContainer::ALIGNMENT_CENTER);
    generos->set_h_size_flags(SIZE_EXPAND_FILL);
    _fila_generos = generos;
    // Shared by both buttons, so pressing one releases the other.
    auto grupo = engine::ButtonGroup::create();
    for (int g = 0; g < 2; ++g) {
        // The loop index is also the gender code sent to the server, 0 man and 1 woman, and the
        // button's place in _btn_generos, which elegir_genero uses as an index. Reordering the
        // buttons would change their meaning.
        auto* b = generos->add_child<engine::Button>(t(g == 0 ? TXT_HOMBRE : TXT_MUJER));
        b->set_toggle_mode(true);
        b->set_button_group(grupo);
        b->set_custom_minimum_size({_movil ? 0.0f : 140.0f, alto_boton});
        b->pressed.connect(this, [this, g] { elegir_genero(g); });
        _btn_generos.push_back(b);
    }
    // Pressed silently, so that no handler runs while half of the form is still missing.
    _btn_generos[0]->set_pressed_no_signal(true);

    // The name field: under the gender row on a desktop; on touch screens, where that row has
    // no room for its placeholder, at the foot of the right column (made below).
    auto campo = [&](engine::Control* padre) {
        // Runs once per build, at one of two places depending on the layout. Both come before the
        // final mostrar_crear, which needs _campo.
        _campo = padre->add_child<engine::LineEdit>();
        _campo->set_h_size_flags(SIZE_EXPAND_FILL);
        _campo->set_placeholder(t(TXT_NOMBRE));
        _campo->set_max_length(MAX_NOMBRE);
        _campo->set_custom_minimum_size({0.0f, alto_boton});
        if (m.fuente_linea > 0) _campo->add_theme_font_size_override("font_size", m.fuente_linea);
        _campo->text_submitted.connect(this, [this](const std::string&) { crear_personaje(); });
    };
    if (!_movil) campo(fila_crear);
    _btn_crear = medio->add_child<engine::Button>(t(TXT_CREAR));
    _btn_crear->set_custom_minimum_size({0.0f, m.alto_crear});
    if (estilo) estilo->principal(_btn_crear);
    _btn_crear->pressed.connect(this, [this] { crear_personaje(); });
    _btn_volver = medio->add_child<engine::Button>(t(TXT_VOLVER));
    _btn_volver->set_flat(true);
    _btn_volver->set_custom_minimum_size({0.0f, alto_boton});
    _btn_volver->pressed.connect(this, [this] { mostrar_crear(false); });

    _btn_jugar = medio->add_child<engine::Button>(t(TXT_JUGAR));
    _btn_jugar->set_custom_minimum_size({0.0f, m.alto_jugar});
    if (estilo) estilo->principal(_btn_jugar);
    _btn_jugar->pressed.connect(this, [this] { entrar(); });

    _estado = medio->add_child<engine::Label>();
    _estado->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    _estado->set_autowrap_mode(engine::AUTOWRAP_WORD);
    _estado->add_theme_color_override("font_color", ROJO_CLARO);

    // Right column: the chosen class's description.
    auto [derecha, col_derecha] = panel(columnas);
    _derecha = derecha;
    if (_movil) _derecha->set_h_size_flags(SIZE_EXPAND_FILL);
    _clase_nombre = col_derecha->add_child<engine::Label>();
    _clase_nombre->add_theme_font_size_override("font_size", _movil ? 30 : 24);
    if (estilo && estilo->fuente_titulo)
        _clase_nombre->add_theme_font_override("font", estilo->fuente_titulo);
    _clase_rol = col_derecha->add_child<engine::Label>();
    _clase_rol->add_theme_color_override("font_color", Estilo::TENUE);
    _clase_rol->set_autowrap_mode(engine::AUTOWRAP_WORD);
    _clase_texto = col_derecha->add_child<engine::Label>();
    _clase_texto->set_autowrap_mode(engine::AUTOWRAP_WORD);
    // A label that wraps needs a width to wrap to. The panel's width less 40 gives 300 on a
    // desktop and 210 on touch.
    _clase_texto->set_custom_minimum_size({ancho_lado - 40.0f, 0.0f});
    if (_movil) {
        // An empty control that takes the spare height and so pushes the name field down to the
        // foot of the column.
        col_derecha->add_child<engine::Control>()->set_v_size_flags(SIZE_EXPAND_FILL);
        campo(col_derecha);
        _campo->set_h_size_flags(SIZE_FILL);
    }

    _crear_activo = true;  // so that the first switch shows the list view
    mostrar_crear(false);
}

void Personajes::_opciones() {
    captura::programar(*this, SHOT_DELAY, "Personajes");
}

// The entries that can have a card: an id other than 0, and the first one to use it. Ids 7, 0, 7,
// 9 give the cards 7 and 9 and count two bad entries. The id must be unique because selecting,
// entering and deleting all go by it.
std::vector<Dictionary> Personajes::_validos() const {
    std::vector<Dictionary> out;
    Session* s = sesion();
    if (!s) return out;
    size_t malos = 0;
    for (const auto& v : s->personajes()) {
        const Dictionary pj = record::map(v);
        const int64_t id = record::integer(pj, "id");
        const bool repetido = std::any_of(out.begin(), out.end(), [&](const Dictionary& o) {
            return record::integer(o, "id") == id;
        });
        if (id == 0 || repetido)
            ++malos;
        else
            out.push_back(pj);
    }
    // One warning for the whole list with the count, not one for each entry.
    if (malos > 0)
        engine::log_warning(engine::vformat(
            "[Personajes] Entradas de la lista de personajes sin un id propio: %d; no se "
            "muestran.",
            int64_t(malos)));
    return out;
}

// Looks the character up in the session at each call, so callers see the current data and not what
// the card was built with. Id 0 or an id no longer listed gives an empty dictionary, which callers
// treat as "no such character". Of repeated ids the first is found, the same one that _validos
// keeps.
Dictionary Personajes::_personaje(int64_t id) const {
    if (Session* s = sesion())
        for (const auto& v : s->personajes()) {
            Dictionary pj = record::map(v);
            if (id != 0 && record::integer(pj, "id") == id) return pj;
        }
    return Dictionary();
}

// Brings the screen in line with the session. The order matters: a finished creation leaves early,
// the cards come next because they refill _ids, and the selection, the limit and the choice of
// view all read _ids after that.
void Personajes::_refrescar() {
    Session* s = sesion();
    // Needs both the data and the widgets.
    if (!s || !_estado) return;
    const engine::Array& lista = s->personajes();

    // A creation is under way. There is no separate success event here: the new name turning up in
    // the list is the success.
    if (!_creando.empty())
        for (const auto& v : lista) {
            Dictionary pj = record::map(v);
            if (record::integer(pj, "id") == 0 || !mismo_nombre(record::text(pj, "name"), _creando))
                continue;
            // Cleared before entering, so that a further list change does not take the same
            // character for a new one and enter again.
            _creando.clear();
            _btn_crear->set_disabled(false);
            _seleccionado = record::integer(pj, "id");
            entrar();
            // The screen is on its way out, so the cards are not rebuilt.
            return;
        }

    _tarjetas_personajes();
    // The chosen character may be gone after a deletion. The first card takes its place, or 0 when
    // no card is left.
    if (_personaje(_seleccionado).empty()) _seleccionado = _ids.empty() ? 0 : _ids.front();

    const int64_t maximo = s->max_personajes();
    // Counts the cards shown, not the raw entries. With a maximum of 4 and 4 cards the button is
    // disabled and its text states the limit.
    const bool lleno = int64_t(_ids.size()) >= maximo;
    _btn_nuevo->set_disabled(lleno);
    _btn_nuevo->set_text(lleno ? engine::vformat(t(TXT_MAXIMO), int(maximo)) : t(TXT_NUEVO));

    // The class cards are made once, on the first refresh that finds classes; later refreshes keep
    // them.
    if (_tarjetas.empty() && !s->clases().empty()) _clases();
    // The first class becomes the default. This also puts that class's figure in the backdrop;
    // when a character is selected, the reselection further down replaces it.
    if (_clase.empty() && !s->clases().empty()) elegir_clase(record::text(s->clases()[0]));
    // Lasts only when the user has the create view open; in the other cases mostrar_crear sets the
    // button again just below.
    _btn_volver->set_visible(!_ids.empty());

    // Without characters the create view is forced, and the flag remembers that nobody asked for
    // it. Once a character exists, a forced create view gives way to the list, while one the user
    // opened stays, so a refresh cannot close it in the middle of typing.
    if (_ids.empty()) {
        _crear_por_vacio = true;
        mostrar_crear(true);
    } else if (!_crear_activo || _crear_por_vacio) {
        _crear_por_vacio = false;
        mostrar_crear(false);
    }
    if (_seleccionado != 0) start_flow(_reseleccionar());

    GameConfig* config = GameConfig::get();
    // --auto acts once per screen, and not at all together with --quieto.
    if (_auto_enviado || !config || config->arg("auto").empty() || !config->arg("quieto").empty())
        return;
    if (_ids.empty()) {
        // Leaves before the flag is set, so the next refresh tries again once the classes have
        // come.
        if (s->clases().empty()) return;
        _auto_enviado = true;
        // substr accepts a user name shorter than AUTO_USUARIO and then takes all of it.
        _campo->set_text("Pj" + s->username().substr(0, AUTO_USUARIO));
        std::string clase = record::text(s->clases()[0]);
        const std::string pedida = config->arg("clase");
        // The class asked for counts only if the session lists it; otherwise the first one stays.
        for (const auto& c : s->clases())
            if (record::text(c) == pedida) clase = pedida;
        // Class and name must be in place before the creation, which reads _clase and _campo. When
        // the new name shows up in the list, the block at the top of this method enters with it.
        elegir_clase(clase);
        crear_personaje();
    } else {
        _auto_enviado = true;
        entrar();
    }
}

Flow Personajes::_reseleccionar() {
    // The old cards are still in the tree until the frame's removals.
    co_await engine::after_removals();
    // Tested again after the wait, since the selection may have been cleared meanwhile; the member
    // is read now, so a newer choice wins.
    if (_seleccionado != 0) seleccionar(_seleccionado);
}

// Replaces all the cards. _tarjetas_pj, _papeleras and _ids run in parallel: index i means the
// same character in all three, and seleccionar depends on it.
void Personajes::_tarjetas_personajes() {
    // The nodes go at the end of the frame, so the pointers are dropped here at once and the new
    // cards share the tree with the old ones until then.
    for (engine::Button* b : _tarjetas_pj) b->queue_free();
    _tarjetas_pj.clear();
    _papeleras.clear();
    _ids.clear();
    Estilo* estilo = Estilo::get();
    const Medidas& m = _movil ? MEDIDAS_MOVIL : MEDIDAS_ESCRITORIO;
    for (const Dictionary& pj : _validos()) {
        const int64_t id = record::integer(pj, "id");
        const std::string clase = record::text(pj, "class");
        auto* tarjeta = _columna_tarjetas->add_child<engine::Button>();
        tarjeta->set_toggle_mode(true);
        tarjeta->set_custom_minimum_size({0.0f, m.alto_tarjeta});
        tarjeta->set_h_size_flags(SIZE_EXPAND_FILL);
        // Holds the id and not the data, so a click works on the character as the session has it
        // then.
        tarjeta->pressed.connect(this, [this, id] { seleccionar(id); });
        tarjeta->double_clicked.connect(this, [this, id] {
            // entrar takes no argument and uses _seleccionado, so the selection comes first.
            seleccionar(id);
            entrar();
        });
        auto* fila = tarjeta->add_child<engine::HBoxContainer>();
        fila->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
        // The card is a button and its content lies on top of it; parts that took the mouse would
        // swallow the click. The trash button is left out on purpose and handles its own.
        fila->set_mouse_filter(MOUSE_FILTER_IGNORE);
        fila->add_theme_constant_override("separation", 10);
        auto* borde = fila->add_child<engine::ColorRect>(color_de(clase));
        // seleccionar finds the parts by the names "Borde", "Nombre" and "Nivel". It skips a part
        // it does not find, so a renamed one would quietly stop changing colour.
        borde->set_name("Borde");
        borde->set_custom_minimum_size({BARRA_TARJETA, 0.0f});
        borde->set_mouse_filter(MOUSE_FILTER_IGNORE);
        // Leaves 16 units of the card's height free around the icon. A card 80 high gives an icon
        // of 64 and a trash icon of 64 * 0.6 = 38.4.
        const double lado = m.alto_tarjeta - 16.0f;
        if (estilo) {
            std::unique_ptr<engine::PanelContainer> icono = estilo->icono_clase(clase, lado);
            fila->add_child(std::move(icono));
        }
        auto* textos = fila->add_child<engine::VBoxContainer>();
        textos->set_h_size_flags(SIZE_EXPAND_FILL);
        textos->set_alignment(engine::BoxContainer::ALIGNMENT_CENTER);
        textos->set_mouse_filter(MOUSE_FILTER_IGNORE);
        // Clipped, so that a long name never pushes the trash button out of the card.
        auto* nombre = textos->add_child<engine::Label>(acortar(record::text(pj, "name")));
        nombre->set_name("Nombre");
        nombre->set_clip_text(true);
        nombre->add_theme_color_override("font_color", Estilo::PERGAMINO);
        if (estilo && estilo->fuente_titulo)
            nombre->add_theme_font_override("font", estilo->fuente_titulo);
        auto* nivel = textos->add_child<engine::Label>(linea_nivel(pj));
        nivel->set_name("Nivel");
        nivel->set_clip_text(true);
        if (m.fuente_linea > 0) nivel->add_theme_font_size_override("font_size", m.fuente_linea);
        nivel->add_theme_color_override("font_color", color_de(clase));
        auto* papelera = fila->add_child<BotonIcono>("trash", lado * 0.6, t(TXT_BORRAR_PJ));
        papelera->set_v_size_flags(SIZE_SHRINK_CENTER);
        if (estilo) estilo->peligro(papelera);
        papelera->pressed.connect(this, [this, id] { borrar(id); });
        // An empty strip that keeps the trash button off the card's right edge.
        fila->add_child<engine::Control>()->set_custom_minimum_size({4.0f, 0.0f});
        _tarjetas_pj.push_back(tarjeta);
        _papeleras.push_back(papelera);
        _ids.push_back(id);
    }
}

// Must be called with a Session present and only while _tarjetas is empty, as it adds cards
// without removing old ones. _refrescar sees to both.
void Personajes::_clases() {
    Session* s = sesion();
    Estilo* estilo = Estilo::get();
    const Medidas& m = _movil ? MEDIDAS_MOVIL : MEDIDAS_ESCRITORIO;
    for (const auto& v : s->clases()) {
        const std::string clave = record::text(v);
        auto* tarjeta = _rejilla->add_child<engine::Button>();
        tarjeta->set_toggle_mode(true);
        tarjeta->set_custom_minimum_size({0.0f, m.alto_clase});
        tarjeta->set_h_size_flags(SIZE_EXPAND_FILL);
        // Moves the class colour 55 percent of the way to white, so the tint stays pale: a channel
        // of 0.2 becomes 0.2 + 0.8 * 0.55 = 0.64.
        tarjeta->set_self_modulate(color_de(clave).lerp(engine::Color(1, 1, 1), 0.55f));
        tarjeta->pressed.connect(this, [this, clave] { elegir_clase(clave); });
        auto* col = tarjeta->add_child<engine::VBoxContainer>();
        col->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
        col->set_mouse_filter(MOUSE_FILTER_IGNORE);
        // Without a style or a picture the card carries its two labels alone.
        if (estilo)
            if (engine::TextureRef tex = estilo->textura_clase(clave)) {
                auto* imagen = col->add_child<engine::TextureRect>();
                imagen->set_texture(tex);
                imagen->set_expand_mode(engine::TextureRect::EXPAND_IGNORE_SIZE);
                imagen->set_stretch_mode(engine::TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
                imagen->set_v_size_flags(SIZE_EXPAND_FILL);
                imagen->set_mouse_filter(MOUSE_FILTER_IGNORE);
            }
        // Light text: the pressed card's box is drawn in the class colour.
        auto* nombre = col->add_child<engine::Label>(t(GameConfig::nombre_clase(clave)));
        nombre->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
        nombre->add_theme_color_override("font_color", Estilo::PERGAMINO);
        nombre->set_clip_text(true);
        auto* rol = col->add_child<engine::Label>(t(Estilo::rol_clase(clave)));
        rol->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
        rol->add_theme_color_override("font_color", Estilo::TENUE);
        rol->set_autowrap_mode(engine::AUTOWRAP_WORD);
        if (m.fuente_linea > 0) rol->add_theme_font_size_override("font_size", m.fuente_linea);
        // Kept with its key, so elegir_clase can find the card to press.
        _tarjetas.emplace_back(clave, tarjeta);
    }
}

// Called freely, even for a figure already on show: Fondo keeps the figure when class, gender and
// equipment are the same.
void Personajes::_mostrar_figura(const std::string& clase, const Dictionary& equipo, int genero) {
    _figura = Figura{clase, equipo, genero};
    if (Fondo* fondo = Fondo::get()) fondo->personaje(clase, equipo, genero);
}

// Marks the card, then shows the character in the backdrop and in the middle column. An id that is
// not in the session changes nothing, not even the current selection.
void Personajes::seleccionar(int64_t id) {
    const Dictionary pj = _personaje(id);
    if (pj.empty()) return;
    _seleccionado = id;
    for (size_t i = 0; i < _tarjetas_pj.size(); ++i) {
        const int64_t suyo = _ids[i];
        // The cards are toggle buttons without a group, so the single choice is kept by hand.
        // Clicking the chosen card releases it, and this presses it again. No signal is sent, as
        // the handler would call back into this method.
        _tarjetas_pj[i]->set_pressed_no_signal(suyo == id);
        // Worked out for the unselected cards too, because the card chosen before has to get its
        // own colours back.
        const engine::Color propio = color_de(record::text(_personaje(suyo), "class"));
        if (auto* borde =
                dynamic_cast<engine::ColorRect*>(_tarjetas_pj[i]->find_child("Borde", true)))
            borde->set_color(suyo == id ? Estilo::ORO_CLARO : propio);
        // The pressed card is drawn in gold: light text and a gold class colour would vanish.
        if (auto* l = dynamic_cast<engine::Label*>(_tarjetas_pj[i]->find_child("Nombre", true)))
            l->add_theme_color_override("font_color",
                                        suyo == id ? TEXTO_ELEGIDA : Estilo::PERGAMINO);
        if (auto* l = dynamic_cast<engine::Label*>(_tarjetas_pj[i]->find_child("Nivel", true)))
            l->add_theme_color_override(
                "font_color", suyo == id ? propio.lerp(TEXTO_ELEGIDA, OSCURECER_ELEGIDA) : propio);
    }
    const std::string clase = record::text(pj, "class");
    // The equipment and the gender come from the character's record, not from _genero, which
    // belongs to the create view.
    _mostrar_figura(clase, record::map(pj, "equip"),
                    int(record::integer(record::map(pj, "look"), "genero")));
    _nombre->set_text(acortar(record::text(pj, "name")));
    _sub->set_text(linea_nivel(pj));
    _sub->add_theme_color_override("font_color", color_de(clase));
}

// Also serves to redraw the current class: elegir_genero and mostrar_crear call it with the class
// already chosen to get the figure remade.
void Personajes::elegir_clase(const std::string& clave) {
    _clase = clave;
    for (const auto& [k, b] : _tarjetas) b->set_pressed_no_signal(k == clave);
    _clase_nombre->set_text(t(GameConfig::nombre_clase(clave)));
    _clase_nombre->add_theme_color_override("font_color", color_de(clave));
    _clase_rol->set_text(t(Estilo::rol_clase(clave)));
    _clase_texto->set_text(t(GameConfig::descripcion_clase(clave)));
    Session* s = sesion();
    // A new character is previewed in the starting equipment the session gives for its class, or
    // in none without a session.
    _mostrar_figura(clave, s ? record::map(s->iniciales(), clave) : Dictionary(), _genero);
}

void Personajes::elegir_genero(int genero) {
    // The code is about to select a button and travel to the server, so only the two known values
    // pass.
    if (genero != 0 && genero != 1) {
        engine::log_warning(
            engine::vformat("[Personajes] Género desconocido %d; se ignora.", genero));
        return;
    }
    _genero = genero;
    for (int g = 0; g < 2; ++g) _btn_generos[size_t(g)]->set_pressed_no_signal(g == genero);
    // The class is chosen again to remake the figure. With no class yet the gender is just
    // remembered.
    if (!_clase.empty()) elegir_clase(_clase);
}

// Visibility is set on every call, but the status line and the figure are touched only on a real
// change of view. A refresh can therefore call this repeatedly without wiping a message the user
// is still reading.
void Personajes::mostrar_crear(bool crear) {
    const bool cambia = crear != _crear_activo;
    _crear_activo = crear;
    _lista->set_visible(!crear);
    _nombre->set_visible(!crear);
    _sub->set_visible(!crear);
    _btn_jugar->set_visible(!crear);
    _crear_col->set_visible(crear);
    _fila_generos->set_visible(crear);
    _campo->set_visible(crear);
    _btn_crear->set_visible(crear);
    _derecha->set_visible(crear);
    Session* s = sesion();
    // There is a way back only when the list view has a character to show.
    _btn_volver->set_visible(crear && !_ids.empty());
    if (!cambia) return;
    _poner_estado("");
    // The two views share one figure, so a change of view puts the right one back: the class being
    // created, the first class if none was chosen yet, or the selected character.
    if (crear) {
        if (_clase.empty() && s && !s->clases().empty())
            elegir_clase(record::text(s->clases()[0]));
        else if (!_clase.empty())
            elegir_clase(_clase);
    } else if (_seleccionado != 0) {
        seleccionar(_seleccionado);
    }
}

void Personajes::abrir_crear() {
    _campo->set_text("");
    // Marks the view as the user's own choice, so that _refrescar leaves it open although
    // characters exist.
    _crear_por_vacio = false;
    mostrar_crear(true);
}

void Personajes::entrar() {
    const Dictionary pj = _personaje(_seleccionado);
    if (pj.empty()) {
        _poner_estado(t(TXT_ELIGE_PJ));
        return;
    }
    // Set before the flow starts, so a connection lost while the loading screen is still appearing
    // is already handled by _on_perdida.
    _entrando = true;
    start_flow(_entrar(_seleccionado, acortar(record::text(pj, "name"))));
}

// The parameters are copies because the coroutine outlives the call; a reference would point to a
// string that is gone after the wait. The loading screen is up before the request leaves, so the
// answer never finds the list in view.
Flow Personajes::_entrar(int64_t id, std::string nombre) {
    if (Carga* carga = Carga::get()) co_await carga->mostrar(nombre, t(TXT_ENTRANDO));
    enviar(Protocol::CHAR_ENTER, Dictionary{{"id", id}});
}

void Personajes::crear_personaje() {
    // _creando is also the lock against a second request. The disabled button alone would not do,
    // since Enter in the name field calls this too.
    if (_clase.empty() || !_creando.empty()) return;
    const std::string nombre = sin_espacios(_campo->get_text());
    if (nombre.size() < size_t(MIN_NOMBRE)) {
        _poner_estado(t(TXT_NOMBRE_CORTO));
        return;
    }
    // Stored before sending, because _refrescar recognises the new character by this name.
    _creando = nombre;
    _btn_crear->set_disabled(true);
    _poner_estado(engine::vformat(t(TXT_CREANDO), nombre));
    enviar(Protocol::CHAR_CREATE, Dictionary{{"name", nombre},
                                             {"class", _clase},
                                             {"look", Dictionary{{"genero", int64_t(_genero)}}}});
}

// Asks first and sends only from the dialog's confirm button. The question shows the shortened
// name, while the request carries the full one together with the id.
void Personajes::borrar(int64_t id) {
    const Dictionary pj = _personaje(id);
    Estilo* estilo = Estilo::get();
    if (pj.empty() || !estilo) return;
    const std::string nombre = record::text(pj, "name");
    const std::string texto = engine::vformat(
        t(TXT_PREGUNTA_BORRAR), acortar(nombre),
        t(GameConfig::nombre_clase(record::text(pj, "class"))), int(record::integer(pj, "level")));
    estilo->preguntar(
        t(TXT_BORRAR_PJ), texto,
        {{t(TXT_BORRAR),
          Estilo::Accion(
              this,
              [this, id, nombre](const engine::Variant&) {
                  // Clears the selection only if it is the deleted character. The card stays until
                  // the session's list changes, and the refresh then selects the first one left.
                  if (_seleccionado == id) _seleccionado = 0;
                  enviar(Protocol::CHAR_DELETE, Dictionary{{"id", id}, {"name", nombre}});
              }),
          "peligro"},
         {t(TXT_CANCELAR), {}, ""}});
}

// The token has to be forgotten before the login screen opens, or that screen would find it and
// sign the user straight back in. The connection stays open.
void Personajes::cerrar_sesion() {
    enviar(Protocol::LOGOUT, Dictionary());
    if (Session* s = sesion()) s->olvidar();
    if (engine::SceneTree* tree = get_tree()) tree->change_scene(LOGIN);
}

// One handler for a refused creation, entry or deletion, so it undoes whatever was waiting: the
// creation lock is released, the button works again and the loading screen goes away.
void Personajes::_on_error(const std::string& razon) {
    _creando.clear();
    _btn_crear->set_disabled(false);
    _entrando = false;
    if (Carga* carga = Carga::get()) carga->ocultar();
    const std::string texto = texto_error(razon);
    _poner_estado(texto.empty() ? t(TXT_ERROR) + razon : t(texto));
}

void Personajes::_on_enter_zone(const Dictionary& d) {
    if (record::text(d, "zone").empty()) {
        // Nothing to load: the screen comes back rather than a loading screen that never ends.
        engine::log_warning("[Personajes] El registro de la zona llegó vacío.");
        _entrando = false;
        if (Carga* carga = Carga::get()) carga->ocultar();
        _poner_estado(t(TXT_SIN_ZONA));
        return;
    }
    // The client starts holding before the flow's first wait, so it already holds while the zone
    // loads. On success it is still holding when the scene changes; _on_perdida releases it if the
    // connection drops first.
    if (GameClient* client = GameClient::get()) client->retener();
    start_flow(_entrada(d));
}

// Takes the record by value, since it is read again after the waits.
Flow Personajes::_entrada(Dictionary d) {
    const std::string zona = acortar(record::text(d, "name"));
    Carga* carga = Carga::get();
    // Entering from this screen has already brought the loading screen up; it is shown here only
    // when the zone arrives without that step.
    if (carga && !carga->visible_ya()) co_await carga->mostrar(zona, t(TXT_ENTRANDO));
    // Replaces the character's name, which the title has shown since _entrar, with the zone's.
    if (carga && carga->titulo()) carga->titulo()->set_text(zona);
    if (carga) co_await carga->precargar(record::text(d, "zone"));
    engine::SceneTree* tree = get_tree();
    // The screen may have left the tree during the waits, and then there is no scene to change.
    if (!tree) co_return;
    if (engine::SceneRegistry::has(MUNDO)) {
        // From here on a lost connection is no longer a failed entry, so _on_perdida must not act
        // on it.
        _entrando = false;
        if (Fondo* fondo = Fondo::get()) fondo->quitar();
        tree->change_scene(MUNDO);
    } else {
        // A build without the world scene stops here, under the loading screen.
        engine::log("[Personajes] No hay escena del mundo; la carga queda a la vista.");
    }
}

// Matters only while entering: it takes the user back from the loading screen to the list with a
// message. At other times the loss passes without a change on this screen.
void Personajes::_on_perdida() {
    if (!_entrando) return;
    _entrando = false;
    // The connection can drop before ENTER_ZONE has made the client hold, so it is released only
    // if it does.
    if (GameClient* client = GameClient::get(); client && client->reteniendo()) client->soltar();
    if (Carga* carga = Carga::get()) carga->ocultar();
    _poner_estado(t(TXT_SIN_CONEXION));
}

void Personajes::_poner_estado(const std::string& texto) {
    // Has no effect until the form is built.
    if (_estado) _estado->set_text(texto);
}

}  // namespace tolvane
