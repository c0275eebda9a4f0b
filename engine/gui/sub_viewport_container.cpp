#include "engine/gui/sub_viewport_container.h"

#include <cmath>

#include "engine/3d/sub_viewport.h"
#include "engine/gui/gui.h"

namespace engine {

SubViewportContainer::SubViewportContainer() : SubViewportContainer("SubViewportContainer") {}

SubViewportContainer::SubViewportContainer(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MOUSE_FILTER_STOP);
    set_material(premultiplied_material());
    set_process(true);
}

SubViewport* SubViewportContainer::get_sub_viewport() const {
    for (int i = 0, n = get_child_count(); i < n; ++i)
        if (auto* sv = get_child(i)->as<SubViewport>()) return sv;
    return nullptr;
}

const CanvasMaterialRef& SubViewportContainer::premultiplied_material() {
    // The picture's rows run bottom up (as GL draws them). Dividing by coverage gives the
    // surface's own colour, which the straight-alpha blend multiplies by coverage again: the
    // premultiplied colour plus what is behind times one minus coverage.
    static const CanvasMaterialRef material = CanvasMaterial::create("sub_viewport", R"(
void fragment() {
    vec4 t = texture(TEXTURE, vec2(UV.x, 1.0 - UV.y));
    COLOR = t.a > 0.0 ? vec4(t.rgb / t.a, t.a) : vec4(0.0);
}
)");
    return material;
}

// The sub-viewport's size and visibility follow the control's, every frame (a layout or a
// hidden parent may change them at any point).
void SubViewportContainer::_follow() {
    SubViewport* sv = get_sub_viewport();
    if (!sv) return;
    // In window pixels, so that a scaled interface gets a picture as sharp as its screen.
    const Gui* gui = get_gui();
    const Vector2 s = get_size() * (gui ? gui->get_content_scale() : 1.0f);
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return;
    const Vector2i px{int(std::lround(s.x)), int(std::lround(s.y))};
    if (px != sv->get_size()) sv->set_size(px);
    sv->set_visible(is_visible_in_tree());
}

void SubViewportContainer::_process(double delta) {
    (void)delta;
    _follow();
}

void SubViewportContainer::_draw() {
    SubViewport* sv = get_sub_viewport();
    if (!sv) return;
    draw_texture_rect(sv->get_texture(), Rect2(Vector2(0.0f), get_size()));
}

void SubViewportContainer::_input(const InputEvent& event) {
    if (event.kind() != InputEvent::SCREEN_TOUCH && event.kind() != InputEvent::SCREEN_DRAG) return;
    Gui* gui = get_gui();
    if (!gui || !is_visible_in_tree()) return;
    const float scale = gui->get_content_scale();
    if (event.kind() == InputEvent::SCREEN_TOUCH) {
        auto& t = static_cast<const InputEventScreenTouch&>(event);
        if (t.pressed && _finger < 0 &&
            gui->find_control_at(gui->window_to_canvas(t.position)) == this) {
            _finger = t.index;
            event.handled = true;
        } else if (!t.pressed && t.index == _finger) {
            _finger = -1;
            event.handled = true;
        }
        return;
    }
    auto& d = static_cast<const InputEventScreenDrag&>(event);
    if (d.index != _finger) return;
    event.handled = true;
    _touch_dragged(d.relative / scale);
}

void SubViewportContainer::_notification(int what) {
    Control::_notification(what);
    if (what == NOTIFICATION_EXIT_TREE ||
        (what == NOTIFICATION_VISIBILITY_CHANGED && !is_visible()))
        _finger = -1;
    if (what == NOTIFICATION_VISIBILITY_CHANGED) _follow();
}

}  // namespace engine
