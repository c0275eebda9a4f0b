/*
 * Builds the interface's look once, when the node first enters the tree, and merges it into the
 * engine's fallback theme. The touch flag and the title font are settled first, because the theme
 * builder reads both. Boxes come from one helper that returns a new object per call, which the
 * callers then adjust. Buttons get their gold or red look by naming a theme variation that the
 * builder defines, so the two strings must match. Class pictures are loaded on demand and kept by
 * key.
 */
#include "core/estilo.h"

#include "core/boton_icono.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "engine/core/log.h"
#include "engine/gui/button.h"
#include "engine/gui/font.h"
#include "engine/gui/label.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "engine/gui/texture_rect.h"
#include "engine/gui/theme.h"
#include "engine/io/file_access.h"
#include "engine/io/image.h"

namespace tolvane {

using engine::Color;
using engine::StyleBoxFlat;

// Keys match exactly, case included, so "Guardian" gets otro while "guardian" gets its red.
Estilo::Color Estilo::color_clase(const std::string& clase, const Color& otro) {
    for (const auto& [clave, color] : COLOR_CLASE)
        if (clase == clave) return color;
    return otro;
}

std::string Estilo::rol_clase(const std::string& clase) {
    for (const auto& [clave, rol] : ROL_CLASE)
        if (clase == clave) return rol;
    return "";
}

Estilo::Estilo() : engine::Node("Estilo") {}
Estilo::~Estilo() = default;

void Estilo::_enter_tree() {
    // Built once: a service restarted in place keeps the look it started with.
    if (_iniciado) return;
    _iniciado = true;
    // Must be set before the theme is built, since paddings, font sizes and scroll bar widths
    // depend on it. Without a GameConfig instance the desktop layout is used.
    movil = GameConfig::get() && GameConfig::get()->es_movil();
    // A file that is there but unreadable is reported by the font loader itself.
    if (engine::FileAccess::exists(RUTA_FUENTE_TITULO)) {
        fuente_titulo = engine::Font::load(RUTA_FUENTE_TITULO);
    } else {
        engine::log_warning(std::string("[Estilo] Falta ") + RUTA_FUENTE_TITULO +
                            "; los títulos usan la fuente predeterminada.");
        fuente_titulo = engine::Font::get_default();
    }
    // Needs movil and fuente_titulo already set; the theme copies their effect, so changing either
    // later does not alter it.
    tema = _construir_tema();
    // No control sits at the root of this tree, so the theme goes where every lookup ends: the
    // fallback theme. Pop-ups and tooltips, which inherit nothing, get it too.
    const auto& base = engine::Theme::get_default();
    base->merge_with(*tema);
    base->default_font_size = tema->default_font_size;
}

// The same border width, radius and padding go on all sides; callers that need uneven sides
// overwrite single entries afterwards. That is harmless to other users because the box is new.
std::shared_ptr<StyleBoxFlat> Estilo::caja(const Color& fondo, const Color& borde, int grosor,
                                           int radio, double relleno) const {
    auto s = StyleBoxFlat::create(fondo);
    s->border_color = borde;
    s->set_border_width_all(grosor);
    s->set_corner_radius_all(radio);
    s->set_content_margin_all(float(relleno));
    s->anti_aliased = true;
    return s;
}

std::shared_ptr<StyleBoxFlat> Estilo::ventana() const {
    auto s = caja(MADERA, ORO, 2, 10, 14.0);
    s->shadow_color = Color(0, 0, 0, 0.45f);
    s->shadow_size = 10;
    s->shadow_offset = {0.0f, 4.0f};
    return s;
}

std::unique_ptr<engine::Label> Estilo::titulo(const std::string& texto, int tam,
                                              const Color& color) const {
    auto l = std::make_unique<engine::Label>(texto);
    // Before _enter_tree has run there is no title font, and the label then keeps the font its
    // theme gives it.
    if (fuente_titulo) l->add_theme_font_override("font", fuente_titulo);
    l->add_theme_font_size_override("font_size", tam);
    l->add_theme_color_override("font_color", color);
    l->add_theme_color_override("font_outline_color", Color(0.08f, 0.05f, 0.02f, 0.9f));
    l->add_theme_constant_override("outline_size", 4);
    return l;
}

// Only the variation name is set here; colours, boxes and font come from the entries
// _construir_tema stores under that same name. A null button is passed straight back, so chained
// calls need no check of their own.
engine::Button* Estilo::principal(engine::Button* boton) const {
    if (boton) boton->set_theme_type_variation("BotonPrincipal");
    return boton;
}

engine::Button* Estilo::peligro(engine::Button* boton) const {
    if (boton) boton->set_theme_type_variation("BotonPeligro");
    return boton;
}

// The caller owns the button. The callback is captured by value, so the caller's copy may go away
// before the button is pressed.
std::unique_ptr<BotonIcono> Estilo::boton_cerrar(engine::Callback<void()> cerrar) const {
    auto b = std::make_unique<BotonIcono>("close", movil ? 60.0 : 38.0, t("Cerrar"));
    b->set_name("Cerrar");
    peligro(b.get());
    b->set_v_size_flags(engine::Control::SIZE_SHRINK_BEGIN);
    b->pressed.connect(b.get(), [cerrar] { cerrar.call(); });
    return b;
}

// The result is remembered even when it is null, so a missing picture costs one file check per
// key. A picture that appears later under a key already asked for is therefore not picked up.
engine::TextureRef Estilo::textura_clase(const std::string& clase) {
    if (auto it = _texturas_clase.find(clase); it != _texturas_clase.end()) return it->second;
    engine::TextureRef tex;
    // The key becomes part of a path: only plain names, never a way out of the folder.
    const bool nombre_limpio = !clase.empty() && clase.find_first_of("/\\.") == std::string::npos;
    const std::string ruta = std::string(CARPETA_CLASES) + clase + ".png";
    if (nombre_limpio && engine::FileAccess::exists(ruta)) {
        engine::Image img;
        if (img.load_png(ruta)) tex = engine::Texture::create(std::move(img));
    }
    _texturas_clase[clase] = tex;
    return tex;
}

std::unique_ptr<engine::PanelContainer> Estilo::icono_clase(const std::string& clase, double lado) {
    // Small icons get a thinner frame: lado 20 gives a border of 1, lado 24 gives 2. The same
    // number is used as padding so the picture keeps clear of the frame.
    const int borde = lado >= 24.0 ? 2 : 1;
    auto panel = std::make_unique<engine::PanelContainer>();
    panel->add_theme_stylebox_override(
        "panel", caja(Color(0, 0, 0, 0.6f), color_clase(clase), borde, 4, double(borde)));
    panel->set_custom_minimum_size({float(lado), float(lado)});
    panel->set_v_size_flags(engine::Control::SIZE_SHRINK_CENTER);
    panel->set_tooltip_text(t(GameConfig::nombre_clase(clase)));
    // The panel takes the hover it needs for its tooltip and still passes mouse events to its
    // parent; the picture inside ignores the mouse so it does not get in the way.
    panel->set_mouse_filter(engine::Control::MOUSE_FILTER_PASS);
    auto* imagen = panel->add_child<engine::TextureRect>();
    imagen->set_texture(textura_clase(clase));
    // The picture's own pixel size must not count as a minimum, or a large PNG would stretch the
    // panel beyond lado.
    imagen->set_expand_mode(engine::TextureRect::EXPAND_IGNORE_SIZE);
    imagen->set_stretch_mode(engine::TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    imagen->set_mouse_filter(engine::Control::MOUSE_FILTER_IGNORE);
    return panel;
}

// Order matters throughout: the base button box is finished before the later variants copy it, and
// general entries are stored before the ones that replace them for a single type.
std::shared_ptr<engine::Theme> Estilo::_construir_tema() const {
    auto th = engine::Theme::create();
    const float pad = movil ? 14.0f : 8.0f;

    // Button boxes, shared by every kind of button.
    auto plana = caja(BRONCE, ORO_OSCURO, 2, 8, 0.0);
    // A thicker bottom edge makes the button look raised; the pressed box below thins it and
    // thickens the top, so the button appears to sink.
    plana->border_width[engine::Control::SIDE_BOTTOM] = 4;
    plana->border_color = Color(0.7f, 0.52f, 0.26f);
    // Copies the box itself, not the pointer. Boxes are shared between theme entries, so editing
    // one in place would change each entry that holds it.
    auto copia = [](const std::shared_ptr<StyleBoxFlat>& s) {
        return std::make_shared<StyleBoxFlat>(*s);
    };
    auto con_fondo = [&](const std::shared_ptr<StyleBoxFlat>& s, const Color& fondo) {
        auto c = copia(s);
        c->bg_color = fondo;
        return c;
    };
    auto encima = con_fondo(plana, BRONCE_CLARO);
    encima->border_color = ORO;
    auto pulsada = con_fondo(plana, BRONCE_OSCURO);
    pulsada->border_width[engine::Control::SIDE_BOTTOM] = 2;
    pulsada->border_width[engine::Control::SIDE_TOP] = 3;
    auto apagada = con_fondo(plana, Color(0.25f, 0.21f, 0.18f, 0.9f));
    apagada->border_color = Color(0.4f, 0.35f, 0.3f);
    auto margenes = [pad](StyleBoxFlat& s) {
        s.content_margin[0] = s.content_margin[2] = 18.0f;
        s.content_margin[1] = s.content_margin[3] = pad;
    };
    // These four were copied while the padding was still 0, so each needs its margins set. Boxes
    // derived from plana after this line, such as encendida and the gold and red ones, inherit 18
    // at the sides and pad above and below.
    for (auto* s : {plana.get(), encima.get(), pulsada.get(), apagada.get()}) margenes(*s);
    auto foco = caja(Color(0, 0, 0, 0), ORO_CLARO, 2, 8, 0.0);
    // Only the outline is drawn, so the focus box does not hide the button's face.
    foco->draw_center = false;
    auto encendida = con_fondo(plana, Color(0.86f, 0.64f, 0.3f));
    encendida->border_color = ORO_CLARO;

    th->default_font_size = TAMANO_FUENTE;

    for (const char* tipo :
         {"Label", "Button", "CheckBox", "CheckButton", "OptionButton", "LinkButton", "MenuButton"})
        th->set_color("font_color", tipo, PERGAMINO);
    th->set_color("font_outline_color", "Label", Color(0.05f, 0.03f, 0.02f, 0.85f));
    th->set_color("default_color", "RichTextLabel", PERGAMINO);

    for (const char* tipo : {"Panel", "PanelContainer"}) th->set_stylebox("panel", tipo, ventana());

    for (const char* tipo : {"Button", "OptionButton", "MenuButton"}) {
        th->set_stylebox("normal", tipo, plana);
        th->set_stylebox("hover", tipo, encima);
        th->set_stylebox("pressed", tipo, pulsada);
        th->set_stylebox("hover_pressed", tipo, pulsada);
        th->set_stylebox("disabled", tipo, apagada);
        th->set_stylebox("focus", tipo, foco);
        th->set_color("font_hover_color", tipo, Color(1, 1, 1));
        th->set_color("font_pressed_color", tipo, ORO_CLARO);
        th->set_color("font_hover_pressed_color", tipo, ORO_CLARO);
        th->set_color("font_disabled_color", tipo, Color(0.6f, 0.55f, 0.5f));
    }
    // A toggled button reads as lit gold with dark text.
    const Color texto_encendido(0.16f, 0.1f, 0.04f);
    // Has to follow the loop above, which stored the sunken box for Button too. OptionButton and
    // MenuButton keep that sunken box and the light gold text.
    th->set_stylebox("pressed", "Button", encendida);
    th->set_stylebox("hover_pressed", "Button", encendida);
    th->set_color("font_pressed_color", "Button", texto_encendido);
    th->set_color("font_hover_pressed_color", "Button", texto_encendido);

    // Main action: gold.
    th->set_type_variation("BotonPrincipal", "Button");
    auto oro = [&](const Color& fondo) {
        auto s = con_fondo(plana, fondo);
        s->border_color = Color(1.0f, 0.86f, 0.52f);
        return s;
    };
    th->set_stylebox("normal", "BotonPrincipal", oro(Color(0.86f, 0.62f, 0.24f)));
    th->set_stylebox("hover", "BotonPrincipal", oro(Color(0.95f, 0.72f, 0.32f)));
    th->set_stylebox("pressed", "BotonPrincipal", oro(Color(0.7f, 0.48f, 0.16f)));
    for (const char* item :
         {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
        th->set_color(item, "BotonPrincipal", Color(0.18f, 0.1f, 0.03f));
    // The null test covers a title font that was not obtained, so the variation still has a usable
    // face.
    th->set_font("font", "BotonPrincipal",
                 fuente_titulo ? fuente_titulo : engine::Font::get_default());
    th->set_font_size("font_size", "BotonPrincipal", movil ? 24 : 20);

    // Danger or cancel: red.
    th->set_type_variation("BotonPeligro", "Button");
    auto rojo = [&](const Color& fondo) {
        auto s = con_fondo(plana, fondo);
        s->border_color = Color(0.9f, 0.45f, 0.35f);
        return s;
    };
    // One box serves both normal and pressed. Hover moves the red 15% towards white: its red
    // channel goes from 0.62 to 0.677.
    auto rojo_normal = rojo(PELIGRO);
    th->set_stylebox("normal", "BotonPeligro", rojo_normal);
    th->set_stylebox("hover", "BotonPeligro", rojo(PELIGRO.lerp(Color(1, 1, 1), 0.15f)));
    th->set_stylebox("pressed", "BotonPeligro", rojo_normal);

    // Text fields: sunken, gold when focused.
    const double vertical = movil ? 10.0 : 6.0;
    auto campo = caja(HUNDIDO, ORO_OSCURO, 2, 6, 10.0);
    // Replaces the top and bottom padding of 10 that caja has just set: 6 on desktop, 10 on touch,
    // with the sides left at 10.
    campo->content_margin[1] = campo->content_margin[3] = float(vertical);
    // A copy that differs only in border colour, so the text does not shift when the field gains
    // focus.
    auto campo_foco = copia(campo);
    campo_foco->border_color = ORO;
    th->set_stylebox("normal", "LineEdit", campo);
    th->set_stylebox("read_only", "LineEdit", campo);
    th->set_stylebox("focus", "LineEdit", campo_foco);
    th->set_color("font_color", "LineEdit", PERGAMINO);
    th->set_color("font_placeholder_color", "LineEdit", PERGAMINO.with_alpha(0.45f));
    th->set_color("caret_color", "LineEdit", ORO_CLARO);
    th->set_color("selection_color", "LineEdit", ORO.with_alpha(0.35f));

    th->set_stylebox("panel", "PopupMenu", caja(MADERA_CLARA, ORO, 2, 6, 6.0));
    th->set_stylebox("hover", "PopupMenu", caja(BRONCE_CLARO, ORO_CLARO, 1, 4, 4.0));
    th->set_color("font_color", "PopupMenu", PERGAMINO);
    th->set_color("font_hover_color", "PopupMenu", Color(1, 1, 1));
    // Wider row spacing on touch gives a finger more room between entries.
    th->set_constant("v_separation", "PopupMenu", movil ? 18 : 8);

    // Scroll bars: the track's margin across the bar sets its thickness.
    const float ancho = movil ? 14.0f : 8.0f;
    for (const bool vertical_bar : {true, false}) {
        const char* tipo = vertical_bar ? "VScrollBar" : "HScrollBar";
        const int lado = vertical_bar ? engine::Control::SIDE_LEFT : engine::Control::SIDE_TOP;
        const int opuesto =
            vertical_bar ? engine::Control::SIDE_RIGHT : engine::Control::SIDE_BOTTOM;
        auto pista = caja(Color(0, 0, 0, 0.3f), Color(0, 0, 0, 0), 0, 6, 0.0);
        // One side carries the whole thickness and the opposite side 0, so the two add up to 14 on
        // touch or 8 on desktop. The grabber repeats the width to fill the track.
        pista->content_margin[lado] = ancho;
        pista->content_margin[opuesto] = 0.0f;
        auto agarre = caja(ORO_OSCURO, Color(0, 0, 0, 0), 0, 6, 0.0);
        agarre->content_margin[lado] = ancho;
        th->set_stylebox("scroll", tipo, pista);
        th->set_stylebox("grabber", tipo, agarre);
        // Derived after the grabber's margin is set, so highlighting changes the colour and not
        // the width.
        th->set_stylebox("grabber_highlight", tipo, con_fondo(agarre, ORO));
        th->set_stylebox("grabber_pressed", tipo, con_fondo(agarre, ORO));
    }

    th->set_stylebox("panel", "TooltipPanel", caja(MADERA_CLARA, ORO, 1, 6, 8.0));
    th->set_color("font_color", "TooltipLabel", PERGAMINO);

    // Embedded windows: the window panel grown upwards to hold the title bar.
    auto marco = ventana();
    marco->expand_margin[engine::Control::SIDE_TOP] = 34.0f;
    marco->content_margin[engine::Control::SIDE_TOP] = 8.0f;
    th->set_stylebox("embedded_border", "Window", marco);
    th->set_stylebox("embedded_unfocused_border", "Window", marco);
    th->set_font("title_font", "Window",
                 fuente_titulo ? fuente_titulo : engine::Font::get_default());
    th->set_color("title_color", "Window", ORO);

    // Transparent, because the window frame above already paints the wood; this box only adds 8 of
    // padding around the dialog's content.
    th->set_stylebox("panel", "AcceptDialog",
                     caja(Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 0, 8.0));
    return th;
}

}  // namespace tolvane
