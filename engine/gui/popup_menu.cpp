/*
 * Keeps items by index, lays them out as rows and turns mouse and key input into one highlighted
 * row and two choice signals. _hover links input to drawing: pointer motion and arrow keys set it,
 * _draw() lights that row, Enter activates it. Drawing and hit testing both take their rows from
 * get_item_rect(), so a change to the row geometry belongs there. Clicks and keys both end in
 * activate_item(), which refuses separators and disabled items.
 */
#include "engine/gui/popup_menu.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/gui/font.h"
#include "engine/gui/gui.h"
#include "engine/gui/style_box.h"

namespace engine {

PopupMenu::PopupMenu() {
    set_name("PopupMenu");
    set_focus_mode(FOCUS_ALL);
}

// A negative id becomes the item's index at the time of adding: the third item gets id 2. Ids are
// not checked for duplicates, so an explicit 2 added earlier would share it.
void PopupMenu::add_item(const std::string& text, int id) {
    Item it;
    it.text = text;
    it.id = id < 0 ? int(_items.size()) : id;
    _items.push_back(std::move(it));
    _content_changed();
}

void PopupMenu::add_check_item(const std::string& text, int id) {
    add_item(text, id);
    _items.back().checkable = true;
}

void PopupMenu::add_separator(const std::string& label) {
    Item it;
    it.text = label;
    it.id = -1;
    it.separator = true;
    _items.push_back(std::move(it));
    _content_changed();
}

void PopupMenu::clear() {
    _items.clear();
    _hover = -1;
    _content_changed();
}

void PopupMenu::popup_at(Vector2 point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        log_warning("[PopupMenu] Point is not finite: menu not opened.");
        return;
    }
    const Vector2 size = get_combined_minimum_size();
    Vector2 at = point;
    if (Gui* g = get_gui()) {
        const Vector2 canvas = g->get_canvas_size();
        // The inner min pulls the menu back from the right and bottom edges; the outer max wins
        // when the menu is larger than the canvas, so its top-left corner stays visible. On a
        // canvas 800 wide, a menu 200 wide asked for at x = 700 opens at 600.
        at = glm::max(glm::min(at, canvas - size), Vector2(0.0f));
    }
    popup({glm::floor(at), size});
}

std::string PopupMenu::get_item_text(int i) const {
    return _valid(i) ? _items[size_t(i)].text : "";
}
void PopupMenu::set_item_text(int i, const std::string& text) {
    if (!_valid(i)) return;
    _items[size_t(i)].text = text;
    _content_changed();
}
int PopupMenu::get_item_id(int i) const {
    return _valid(i) ? _items[size_t(i)].id : -1;
}
// Returns the first match when ids repeat, and passes over separators, whose id of -1 would
// otherwise answer a search for -1.
int PopupMenu::get_item_index(int id) const {
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].id == id && !_items[i].separator) return int(i);
    return -1;
}
void PopupMenu::set_item_checked(int i, bool c) {
    if (!_valid(i)) return;
    _items[size_t(i)].checked = c;
    queue_redraw();
}
bool PopupMenu::is_item_checked(int i) const {
    return _valid(i) && _items[size_t(i)].checked;
}
void PopupMenu::set_item_disabled(int i, bool d) {
    if (!_valid(i)) return;
    _items[size_t(i)].disabled = d;
    queue_redraw();
}
bool PopupMenu::is_item_disabled(int i) const {
    return _valid(i) && _items[size_t(i)].disabled;
}
bool PopupMenu::is_item_separator(int i) const {
    return _valid(i) && _items[size_t(i)].separator;
}
void PopupMenu::set_item_metadata(int i, const Variant& v) {
    if (_valid(i)) _items[size_t(i)].metadata = v;
}
Variant PopupMenu::get_item_metadata(int i) const {
    return _valid(i) ? _items[size_t(i)].metadata : Variant();
}

float PopupMenu::_row_height() const {
    auto font = get_theme_font("font");
    return std::ceil(font->get_height(get_theme_font_size("font_size"))) +
           float(get_theme_constant("v_separation"));
}

// Rows have one height, separators included, so a row's top follows from its index alone: with
// rows 20 high, item 3 starts 60 below the top of the content.
Rect2 PopupMenu::get_item_rect(int i) const {
    const Rect2 inner = get_theme_stylebox("panel")->content_rect({{0, 0}, get_size()});
    const float h = _row_height();
    return {{inner.position.x, inner.position.y + h * float(i)}, {inner.size.x, h}};
}

int PopupMenu::_item_at(Vector2 p) const {
    for (int i = 0; i < int(_items.size()); ++i)
        if (get_item_rect(i).has_point(p)) return i;
    return -1;
}

Vector2 PopupMenu::_get_minimum_size() const {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    float w = 0.0f;
    bool checks = false;
    for (auto& it : _items) {
        w = std::max(w, font->get_string_size(it.text, size).x);
        checks = checks || it.checkable;
    }
    const float hs = float(get_theme_constant("h_separation"));
    // One checkable item is enough to set a font height aside in all rows, so that the texts line
    // up. _draw() computes the same room and must stay in step.
    const float check_room = checks ? font->get_height(size) : 0.0f;
    return Vector2(std::ceil(w + 2 * hs + check_room), _row_height() * float(_items.size())) +
           get_theme_stylebox("panel")->get_minimum_size();
}

void PopupMenu::_draw() {
    draw_style_box(get_theme_stylebox("panel"), {{0, 0}, get_size()});
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    const float hs = float(get_theme_constant("h_separation"));
    bool checks = false;
    for (auto& it : _items) checks = checks || it.checkable;
    const float check_room = checks ? font->get_height(size) : 0.0f;
    for (int i = 0; i < int(_items.size()); ++i) {
        const Item& it = _items[size_t(i)];
        const Rect2 r = get_item_rect(i);
        if (it.separator) {
            const float y = std::floor(r.position.y + r.size.y / 2);
            draw_line({r.position.x + 2, y}, {r.end().x - 2, y},
                      get_theme_color("font_separator_color"), 1.0f, false);
            continue;
        }
        // _hover may rest on a disabled row, as pointer motion does not skip it, so the highlight
        // is withheld here.
        const bool lit = i == _hover && !it.disabled;
        if (lit) draw_style_box(get_theme_stylebox("hover"), r);
        const Color color = it.disabled ? get_theme_color("font_disabled_color")
                            : lit       ? get_theme_color("font_hover_color")
                                        : get_theme_color("font_color");
        const float baseline = r.position.y + std::floor((r.size.y - font->get_height(size)) / 2) +
                               font->get_ascent(size);
        if (it.checkable) {
            const float s = std::floor(check_room * 0.6f);
            const Rect2 box({r.position.x + hs, r.position.y + std::floor((r.size.y - s) / 2)},
                            {s, s});
            draw_rect(box, color, false, 1.0f);
            if (it.checked) draw_rect(box.grown(-3), color);
        }
        draw_string(font, {r.position.x + hs + check_room, baseline}, it.text, size, color);
    }
}

void PopupMenu::set_focused_item(int index) {
    _hover = _valid(index) ? index : -1;
    queue_redraw();
}

// Hiding the menu or an id_pressed handler may destroy it, so the id is copied out first and the
// weak reference is tested before this object is used again. The check mark flips before the
// signals, so handlers read the new state. An index of -1, as when nothing is highlighted, does
// nothing.
void PopupMenu::activate_item(int i) {
    if (!_valid(i) || _items[size_t(i)].separator || _items[size_t(i)].disabled) return;
    if (_items[size_t(i)].checkable) _items[size_t(i)].checked = !_items[size_t(i)].checked;
    const int id = _items[size_t(i)].id;
    Weak<PopupMenu> alive(this);
    if (_hide_on_select) hide();
    if (!alive) return;
    id_pressed.emit(id);
    if (alive) index_pressed.emit(i);
}

void PopupMenu::_notification(int what) {
    if (what == NOTIFICATION_MOUSE_EXIT) set_focused_item(-1);
    if (what == NOTIFICATION_VISIBILITY_CHANGED && is_visible()) _hover = -1;
    Popup::_notification(what);
}

void PopupMenu::_gui_input(const InputEvent& event) {
    switch (event.kind()) {
        case InputEvent::MOUSE_MOTION: {
            const int i = _item_at(static_cast<const InputEventMouseMotion&>(event).position);
            if (i != _hover) set_focused_item(i);
            accept_event();
            return;
        }
        case InputEvent::MOUSE_BUTTON: {
            auto& mb = static_cast<const InputEventMouseButton&>(event);
            accept_event();
            // The choice falls on release, not on press, so the button can be held and moved to
            // another row first. A release outside the rows gives -1, which activate_item()
            // ignores.
            if (!mb.pressed && mb.button == MouseButton::LEFT) activate_item(_item_at(mb.position));
            return;
        }
        case InputEvent::KEY: {
            auto& k = static_cast<const InputEventKey&>(event);
            if (!k.pressed) return;
            const int n = int(_items.size());
            // Tries each row once, wrapping at the ends, and stops at the first that can be
            // chosen; if none can, the highlight stays. With no highlight and n = 4, Down first
            // tries (-1 + 1 + 8) % 4 = 0 and Up (0 - 1 + 8) % 4 = 3. Adding 2n keeps the left side
            // of % from going negative.
            auto step = [&](int dir) {
                for (int j = 1; j <= n; ++j) {
                    const int i =
                        ((_hover < 0 ? (dir > 0 ? -1 : 0) : _hover) + dir * j + n * 2) % n;
                    if (!_items[size_t(i)].separator && !_items[size_t(i)].disabled) {
                        set_focused_item(i);
                        return;
                    }
                }
            };
            if (k.physical_key == Key::DOWN && n)
                step(1);
            else if (k.physical_key == Key::UP && n)
                step(-1);
            else if (k.physical_key == Key::ENTER || k.physical_key == Key::KP_ENTER ||
                     k.physical_key == Key::SPACE)
                activate_item(_hover);
            else
                return;
            accept_event();
            return;
        }
        default:
            return;
    }
}

}  // namespace engine
