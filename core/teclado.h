#pragma once
// Teclado: on touch devices the system keyboard hides the lower half of the screen, often the
// very field being typed in. This bar across the top mirrors the focused one-line field (its
// hint, its text with a blinking caret) and submits it with "OK". It hooks every field by itself;
// no screen calls it. Outside the touch layout it does nothing.

#include <functional>
#include <string>

#include "core/service.h"
#include "engine/core/object.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/panel_container.h"

namespace tolvane {

class Teclado : public engine::CanvasLayer, public Service<Teclado> {
public:
    static constexpr int CAPA = 120;
    // Fields in this group are never mirrored.
    static constexpr const char* GRUPO_IGNORAR = "teclado_ignorar";

    Teclado();

    // The system keyboard's height in pixels on a phone build, as the platform reports it; none
    // set counts as 0 (closed). Other builds always count the keyboard as open.
    std::function<double()> altura_teclado;

    // The field being mirrored, or nullptr.
    engine::LineEdit* campo() const { return _campo.get(); }
    bool visible() const;
    engine::PanelContainer* panel() const { return _panel.get(); }
    engine::Label* pista() const { return _pista.get(); }
    engine::Label* texto() const { return _texto.get(); }
    engine::Button* boton_ok() const { return _ok.get(); }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void _construir();
    void _enganchar(engine::Node* nodo);
    void _mostrar(engine::LineEdit* campo);
    void _ocultar(engine::LineEdit* campo);
    void _dejar();
    void _refrescar();
    void _ok_pulsado();

    engine::Weak<engine::LineEdit> _campo;
    bool _teclado_visto = false;
    engine::Weak<engine::PanelContainer> _panel;
    engine::Weak<engine::Label> _pista;
    engine::Weak<engine::Label> _texto;
    engine::Weak<engine::Button> _ok;
};

}  // namespace tolvane
