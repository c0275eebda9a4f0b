#pragma once
// Arranque: the program's first screen. It shows the title, a status line, the download bar and
// a button over a flat background, and draws whatever its update flow (Actualizacion) reports;
// the flow ends by switching to the scene the program names.

#include <string>

#include "core/actualizacion.h"
#include "engine/core/math.h"
#include "engine/gui/control.h"

namespace engine {
class Button;
class ColorRect;
class Label;
class ProgressBar;
}  // namespace engine

namespace tolvane {

class Arranque : public engine::Control {
public:
    static constexpr const char* ESCENA = "scenes/ui/Arranque";
    static constexpr const char* TITULO = "TOLVANE WORLD";
    static constexpr engine::Color FONDO{0.06f, 0.07f, 0.10f};
    static constexpr engine::Color COLOR_TITULO{1.0f, 0.82f, 0.40f};
    static constexpr int TAMANO_TITULO = 44;
    static constexpr float ANCHO_COLUMNA = 460.0f;
    static constexpr int SEPARACION = 14;
    static constexpr float ALTO_BARRA = 18.0f;
    static constexpr engine::Vector2 TAMANO_BOTON{260.0f, 52.0f};
    // The footer's top-left corner, from the window's bottom-right one.
    static constexpr engine::Vector2 ESQUINA_PIE{200.0f, 32.0f};
    static constexpr float OPACIDAD_PIE = 0.4f;

    // siguiente: the scene the flow opens when it is done.
    explicit Arranque(std::string siguiente);

    // Registers the screen under ESCENA, each instance going on to siguiente.
    static void registrar(std::string siguiente);

    // The flow it shows; set it up (restart launcher, time limit) before the screen is shown.
    Actualizacion* actualizacion() const { return _act; }
    engine::Label* estado() const { return _estado; }
    engine::ProgressBar* barra() const { return _barra; }
    engine::Button* boton() const { return _reintentar; }
    engine::Label* pie() const { return _pie; }

protected:
    void _enter_tree() override;

private:
    void _construir();
    // Copies the flow's state into the controls.
    void _mostrar();

    Actualizacion* _act = nullptr;
    engine::ColorRect* _fondo = nullptr;
    engine::Label* _titulo = nullptr;
    engine::Label* _estado = nullptr;
    engine::ProgressBar* _barra = nullptr;
    engine::Button* _reintentar = nullptr;
    engine::Label* _pie = nullptr;
};

}  // namespace tolvane
