#pragma once
// Estilo: the one look of every screen and window. The dark-wood, bronze and gold palette, the
// theme the whole interface inherits, the builders of the pieces every window repeats, the modal
// question dialog and the vector icons.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/service.h"
#include "engine/core/callback.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "engine/gfx/texture.h"
#include "engine/scene/node.h"

namespace engine {
class Button;
class CheckBox;
class Control;
class Font;
class Image;
class Label;
class PanelContainer;
class StyleBoxFlat;
class Theme;
}  // namespace engine

namespace tolvane {

class BotonIcono;

class Estilo : public engine::Node, public Service<Estilo> {
public:
    using Color = engine::Color;

    static constexpr Color MADERA{0.17f, 0.12f, 0.085f, 0.97f};
    static constexpr Color MADERA_CLARA{0.25f, 0.18f, 0.12f, 0.97f};
    static constexpr Color HUNDIDO{0.1f, 0.075f, 0.055f, 0.95f};
    static constexpr Color ORO{0.93f, 0.74f, 0.38f};
    static constexpr Color ORO_CLARO{1.0f, 0.88f, 0.58f};
    static constexpr Color ORO_OSCURO{0.55f, 0.4f, 0.2f};
    static constexpr Color PERGAMINO{0.96f, 0.91f, 0.8f};
    static constexpr Color TENUE{0.82f, 0.74f, 0.62f};
    static constexpr Color BRONCE{0.5f, 0.32f, 0.15f};
    static constexpr Color BRONCE_CLARO{0.64f, 0.42f, 0.2f};
    static constexpr Color BRONCE_OSCURO{0.34f, 0.21f, 0.1f};
    static constexpr Color PELIGRO{0.62f, 0.18f, 0.14f};
    static constexpr Color VELO{0.03f, 0.02f, 0.015f, 0.62f};

    // Class key → interface accent colour and one-line role (shown through t()).
    static constexpr auto COLOR_CLASE = std::to_array<std::pair<const char*, Color>>({
        {"guardian", {0.86f, 0.36f, 0.26f}},
        {"tirador", {0.42f, 0.78f, 0.36f}},
        {"arcanista", {0.5f, 0.52f, 1.0f}},
        {"clerigo", {1.0f, 0.86f, 0.45f}},
    });
    static constexpr auto ROL_CLASE = std::to_array<std::pair<const char*, const char*>>({
        {"guardian", "Cuerpo a cuerpo · aguante"},
        {"tirador", "A distancia · rapidez"},
        {"arcanista", "Magia de área · daño"},
        {"clerigo", "Apoyo · curación"},
    });
    // The class's colour, or otro for a key outside the table.
    static Color color_clase(const std::string& clase, const Color& otro = ORO_OSCURO);
    // The class's role text (untranslated), or "" for a key outside the table.
    static std::string rol_clase(const std::string& clase);

    static constexpr const char* RUTA_FUENTE_TITULO = "res://fuentes/Cinzel.ttf";
    static constexpr const char* CARPETA_CLASES = "res://iconos/clases/";
    static constexpr int CAPA_PREGUNTA = 110;
    static constexpr int TAMANO_FUENTE = 17;

    // What a question's button does when pressed. It receives the text field's text, else the
    // check box's state (bool), else nil. Bound to an owner: once that is gone it is skipped.
    using Accion = engine::Callback<void(const engine::Variant&)>;
    struct BotonPregunta {
        engine::Variant etiqueta;  // shown as text
        Accion accion;             // may be empty: the button only closes the dialog
        std::string estilo;        // "principal", "peligro", anything else: plain
    };

    Estilo();
    ~Estilo() override;

    // Touch layout, copied once at start from GameConfig::es_movil.
    bool movil = false;
    // The title font; the default face when the file is not packaged.
    std::shared_ptr<engine::Font> fuente_titulo;
    std::shared_ptr<engine::Theme> tema;

    // --- builders (each result is new and belongs to the caller) --------------------------------
    std::shared_ptr<engine::StyleBoxFlat> caja(const Color& fondo, const Color& borde = ORO_OSCURO,
                                               int grosor = 2, int radio = 8,
                                               double relleno = 10.0) const;
    // A window's panel: the wood box with a gold border and a drop shadow.
    std::shared_ptr<engine::StyleBoxFlat> ventana() const;
    std::unique_ptr<engine::Label> titulo(const std::string& texto, int tam = 22,
                                          const Color& color = ORO) const;
    // Give the very button the main-action or danger look, so calls chain in an expression.
    engine::Button* principal(engine::Button* boton) const;
    engine::Button* peligro(engine::Button* boton) const;
    template <typename B>
    std::unique_ptr<B> principal(std::unique_ptr<B> boton) const {
        principal(static_cast<engine::Button*>(boton.get()));
        return boton;
    }
    template <typename B>
    std::unique_ptr<B> peligro(std::unique_ptr<B> boton) const {
        peligro(static_cast<engine::Button*>(boton.get()));
        return boton;
    }
    // The close button every window carries, named "Cerrar" (the tutorial looks it up).
    std::unique_ptr<BotonIcono> boton_cerrar(engine::Callback<void()> cerrar) const;
    double alto_boton() const { return movil ? 58.0 : 42.0; }
    // The class icon, or nullptr when it is not packaged; looked up once per key.
    engine::TextureRef textura_clase(const std::string& clase);
    // A square framed picture of the class, lado by lado.
    std::unique_ptr<engine::PanelContainer> icono_clase(const std::string& clase, double lado);

    // --- modal question --------------------------------------------------------------------------
    // A centred window over a veil on its own layer under the tree's root; each button closes
    // it and runs its action. pista: a one-line field with that placeholder (starting with
    // inicial); casilla: a check box with that label.
    void preguntar(const std::string& titulo, const std::string& texto,
                   const std::vector<BotonPregunta>& botones, const std::string& pista = "",
                   const std::string& inicial = "", const std::string& casilla = "");
    // The styled check box of the dialog and of any window.
    std::unique_ptr<engine::CheckBox> casilla_marcar(const std::string& texto) const;

    // --- vector icons ----------------------------------------------------------------------------
    // Draws icon id centred at centro, tam pixels across, onto the control's drawing; an unknown
    // id draws nothing. Accents keep their own colours.
    static void icono(engine::Control* lienzo, const std::string& id, engine::Vector2 centro,
                      float tam, const Color& color = PERGAMINO);
    // The ids icono draws.
    static const std::vector<std::string>& iconos();

protected:
    void _enter_tree() override;

private:
    std::shared_ptr<engine::Theme> _construir_tema() const;
    engine::Image _icono_casilla(int lado, bool marcada, float opacidad) const;

    bool _iniciado = false;
    std::map<std::string, engine::TextureRef> _texturas_clase;
};

}  // namespace tolvane
