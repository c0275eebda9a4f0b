/*
 * Builds the start screen's controls and keeps them in step with the update flow, which is a child
 * node made in the constructor. Data goes one way, from the flow to the controls, through
 * _mostrar, which runs on entering the tree and whenever the flow signals a change. The only input
 * going back is the button press, handed to the flow as it is.
 */
#include "screens/arranque.h"

#include <memory>
#include <utility>

#include "core/estilo.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/center_container.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/label.h"
#include "engine/gui/progress_bar.h"
#include "engine/scene/scene_registry.h"

namespace tolvane {

using engine::Control;

Arranque::Arranque(std::string siguiente) : engine::Control("Arranque") {
    // Made now so whoever shows the screen can set the flow up before it starts.
    _act = add_child<Actualizacion>();
    _act->siguiente = std::move(siguiente);
    // The flow can signal from here on, before any control exists; _mostrar ignores those calls,
    // and _enter_tree catches up.
    _act->cambiado.connect(this, [this] { _mostrar(); });
}

// The factory keeps its own copy of siguiente, because it may run after this call has returned. It
// copies that string into each screen rather than moving it, so it can run again.
void Arranque::registrar(std::string siguiente) {
    engine::SceneRegistry::register_scene(
        ESCENA, [siguiente] { return std::make_unique<Arranque>(siguiente); });
}

void Arranque::_enter_tree() {
    // _estado doubles as the mark that the controls are built, so entering the tree a second time
    // reuses them instead of adding another set.
    if (!_estado) _construir();
    _mostrar();
}

void Arranque::_construir() {
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);

    _fondo = add_child<engine::ColorRect>(FONDO);
    _fondo->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _fondo->set_mouse_filter(MOUSE_FILTER_IGNORE);

    auto* centro = add_child<engine::CenterContainer>();
    centro->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    centro->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* columna = centro->add_child<engine::VBoxContainer>();
    columna->set_custom_minimum_size({ANCHO_COLUMNA, 0.0f});
    columna->add_theme_constant_override("separation", SEPARACION);

    _titulo = columna->add_child<engine::Label>(TITULO);  // a name, not translated
    _titulo->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    _titulo->add_theme_font_size_override("font_size", TAMANO_TITULO);
    _titulo->add_theme_color_override("font_color", COLOR_TITULO);
    // Without a style object or a title font, the label keeps the font it would have had anyway.
    if (Estilo* estilo = Estilo::get(); estilo && estilo->fuente_titulo)
        _titulo->add_theme_font_override("font", estilo->fuente_titulo);

    _estado = columna->add_child<engine::Label>();
    _estado->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    _estado->set_autowrap_mode(engine::AUTOWRAP_WORD);

    _barra = columna->add_child<engine::ProgressBar>();
    _barra->set_custom_minimum_size({0.0f, ALTO_BARRA});
    _barra->set_min(0.0);
    // The flow's figure is passed on unscaled, so it has to be on this range: 25 fills a quarter
    // of the bar.
    _barra->set_max(100.0);
    _barra->hide();

    _reintentar = columna->add_child<engine::Button>();
    _reintentar->set_custom_minimum_size(TAMANO_BOTON);
    _reintentar->set_h_size_flags(SIZE_SHRINK_CENTER);
    _reintentar->hide();
    // What the button does (start over, or open the download page) is the flow's to decide.
    _reintentar->pressed.connect(this, [this] { _act->pulsar_boton(); });

    _pie = add_child<engine::Label>();
    _pie->set_anchors_preset(PRESET_BOTTOM_RIGHT);
    // Offsets count from the bottom-right corner, so negative ones reach back into the window: the
    // label gets a box of 200 by 32 flush with that corner.
    _pie->set_offset(SIDE_LEFT, -ESQUINA_PIE.x);
    _pie->set_offset(SIDE_TOP, -ESQUINA_PIE.y);
    _pie->set_offset(SIDE_RIGHT, 0.0f);
    _pie->set_offset(SIDE_BOTTOM, 0.0f);
    _pie->set_modulate({1.0f, 1.0f, 1.0f, OPACIDAD_PIE});
    _pie->set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void Arranque::_mostrar() {
    if (!_estado) return;
    // Called every frame while a download runs: touch only what changed.
    if (_estado->get_text() != _act->estado()) _estado->set_text(_act->estado());
    if (_pie->get_text() != _act->pie()) _pie->set_text(_act->pie());
    _barra->set_visible(_act->barra_visible());
    _barra->set_value(_act->barra());
    const bool boton = _act->boton() != Actualizacion::Boton::NINGUNO;
    if (boton) {
        // The text is asked for only when there is a button to show; otherwise the hidden button
        // keeps its old one.
        const std::string texto = _act->texto_boton();
        if (_reintentar->get_text() != texto) _reintentar->set_text(texto);
    }
    _reintentar->set_visible(boton);
}

}  // namespace tolvane
