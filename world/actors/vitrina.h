#pragma once
// Vitrina: an interface control that shows one player character, dressed, on a lit pedestal
// turning slowly, in a small 3D world of its own drawn off-screen into the control (a
// transparent background, so the interface behind shows through; 4x multisampling). Dragging
// across it with the mouse or a finger turns the character; the control takes those events,
// so nothing behind it gets them. The body is rebuilt only when the class, the gender or the
// equipment changes, so a screen may call mostrar at every refresh of its selection.

#include <string>
#include <string_view>

#include "engine/core/variant.h"
#include "engine/gui/sub_viewport_container.h"

namespace engine {
class Node3D;
class SubViewport;
}  // namespace engine

namespace tolvane {

class Cuerpo;

class Vitrina : public engine::SubViewportContainer {
public:
    static constexpr double GIRO_POR_SEGUNDO = 0.35;  // free spin, rad/s (a turn in ~18 s)
    static constexpr double GIRO_POR_PIXEL = 0.012;   // drag, rad per interface pixel rightward
    static constexpr int MUESTRAS = 4;

    Vitrina();

    // Shows that character (class key, {slot: [visual, rarity]}, gender), or nothing when
    // `clase` is empty. The same class, gender and equipment keep the body shown.
    void mostrar(std::string_view clase, const engine::Dictionary& equip, int64_t genero = 0);

    // The rebuild key of a character: class, gender and the equipment as compact JSON with its
    // keys sorted, so the order the slots are listed in does not matter.
    static std::string clave(std::string_view clase, const engine::Dictionary& equip,
                             int64_t genero);

    // Read by tests and the development view.
    Cuerpo* cuerpo() const;
    engine::SubViewport* vista() const { return _vista; }
    engine::Node3D* soporte() const { return _soporte; }
    double giro() const { return _giro; }
    bool arrastrando() const { return _arrastrando; }
    const std::string& clave_actual() const { return _clave; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _gui_input(const engine::InputEvent& event) override;
    void _touch_dragged(engine::Vector2 relative) override;
    void _notification(int what) override;

private:
    void _construir();
    void _girar(double rad);

    engine::SubViewport* _vista = nullptr;
    engine::Node3D* _soporte = nullptr;
    engine::Weak<Cuerpo> _cuerpo;
    double _giro = 0.0;
    bool _arrastrando = false;
    std::string _clave;
};

}  // namespace tolvane
