#pragma once
// BotonIcono: a square button that shows one vector icon (Estilo::icono), light gold under the
// mouse, with an optional shortcut text in its lower right corner.

#include <string>

#include "core/estilo.h"
#include "engine/gui/button.h"

namespace tolvane {

class BotonIcono : public engine::Button {
public:
    BotonIcono();
    explicit BotonIcono(const std::string& id, double lado = 48.0, const std::string& pista = "");

    std::string icono_id;
    // Shown in the corner when not empty.
    std::string atajo;
    // The icon's colour while the mouse is not over the button.
    engine::Color color_icono = Estilo::PERGAMINO;

protected:
    void _draw() override;
};

}  // namespace tolvane
