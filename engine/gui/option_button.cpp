/*
 * Keeps its items in a child PopupMenu and holds just the chosen index, whose text the button
 * shows. Indices are the popup's own, so separators count. A choice in the popup comes back
 * through index_pressed, which selects the item and then emits item_selected; calling select from
 * code emits nothing.
 */
#include "engine/gui/option_button.h"

#include <cmath>

#include "engine/gui/font.h"
#include "engine/gui/popup_menu.h"
#include "engine/gui/style_box.h"

namespace engine {

OptionButton::OptionButton() {
    set_name("OptionButton");
    set_toggle_mode(true);
    set_text_alignment(HORIZONTAL_ALIGNMENT_LEFT);
    _popup = add_child<PopupMenu>();
    _popup->index_pressed.connect(this, [this](int i) {
        // Selected before the signal, so handlers already read the new choice from get_selected.
        select(i);
        item_selected.emit(i);
    });
    _popup->popup_hide.connect(this, [this] { set_pressed_no_signal(false); });
}

void OptionButton::add_item(const std::string& text, int id) {
    _popup->add_item(text, id);
    // With nothing chosen, the new item becomes the choice, so the first item added to an empty
    // list is shown at once.
    if (_selected < 0) select(_popup->get_item_count() - 1);
    update_minimum_size();
}
void OptionButton::add_separator() {
    _popup->add_separator();
}
void OptionButton::clear() {
    _popup->clear();
    select(-1);
}
int OptionButton::get_item_count() const {
    return _popup->get_item_count();
}
std::string OptionButton::get_item_text(int i) const {
    return _popup->get_item_text(i);
}
int OptionButton::get_item_id(int i) const {
    return _popup->get_item_id(i);
}
void OptionButton::set_item_metadata(int i, const Variant& v) {
    _popup->set_item_metadata(i, v);
}
Variant OptionButton::get_item_metadata(int i) const {
    return _popup->get_item_metadata(i);
}

void OptionButton::select(int index) {
    // A separator or an index out of range clears the choice, which is how clear gets its empty
    // state from -1.
    if (index < 0 || index >= _popup->get_item_count() || _popup->is_item_separator(index)) {
        _selected = -1;
        set_text("");
        return;
    }
    _selected = index;
    set_text(_popup->get_item_text(index));
}

int OptionButton::get_selected_id() const {
    return _selected < 0 ? -1 : _popup->get_item_id(_selected);
}

void OptionButton::show_popup() {
    const Rect2 r = get_global_rect();
    const Vector2 min = _popup->get_combined_minimum_size();
    // The list is at least as wide as the button and opens at its lower left corner.
    _popup->popup({{r.position.x, r.end().y}, {std::max(r.size.x, min.x), min.y}});
    _popup->set_focused_item(_selected);
    set_pressed_no_signal(true);
}

void OptionButton::_pressed() {
    show_popup();
}

float OptionButton::_right_room() const {
    auto font = get_theme_font("font");
    // A font height of 16 gives an arrow 10 wide, as 9.6 is rounded up; _draw takes the margin off
    // again to get this width back.
    return std::ceil(font->get_height(get_theme_font_size("font_size")) * 0.6f) +
           float(get_theme_constant("arrow_margin"));
}

Vector2 OptionButton::_get_minimum_size() const {
    Vector2 m = Button::_get_minimum_size();
    // Wide enough for the widest item, whichever is shown.
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    const float shown = font->get_string_size(get_text(), size).x;
    float widest = 0.0f;
    for (int i = 0; i < _popup->get_item_count(); ++i)
        widest = std::max(widest, font->get_string_size(_popup->get_item_text(i), size).x);
    // Adds just the difference: with 30 shown and 50 the widest, 20 more.
    m.x += std::ceil(std::max(0.0f, widest - shown));
    return m;
}

void OptionButton::_draw() {
    Button::_draw();
    const Rect2 inner = _state_box()->content_rect({{0, 0}, get_size()});
    const float s = _right_room() - float(get_theme_constant("arrow_margin"));
    const float x = inner.end().x - s,
                y = inner.position.y + std::floor((inner.size.y - s / 2) / 2);
    draw_colored_polygon({{x, y}, {x + s, y}, {x + s / 2, y + s / 2}}, get_state_font_color());
}

}  // namespace engine
