/*
 * Stores theme items in one table per kind, each keyed by control type and then by item name, and
 * builds the default theme. Methods that change a theme call _contents_changed, which moves the
 * generation counters. Lookups return a pointer into the table, or nullptr when the item is not
 * set, and do not fall back to another type; get_type_variation_chain lists the types a caller can
 * try in turn. The default theme is one object, made on first use and refilled in place by
 * reset_default.
 */
#include "engine/gui/theme.h"

#include <algorithm>

#include "engine/gui/font.h"
#include "engine/gui/style_box.h"

namespace engine {

// Items changed under controls that already read them: the caches go, and every container
// places its children again by the new margins and separations.
void Theme::_contents_changed() {
    bump_generation();
    ++_s_contents_generation;
}

// The box is shared, not copied, so one box can serve many types. A null box is stored like any
// other value: find_stylebox then returns a pointer to a null shared_ptr, not nullptr.
void Theme::set_stylebox(const std::string& name, const std::string& type,
                         std::shared_ptr<const StyleBox> sb) {
    _contents_changed();
    _styleboxes[type][name] = std::move(sb);
}
void Theme::set_color(const std::string& name, const std::string& type, const Color& c) {
    _contents_changed();
    _colors[type][name] = c;
}
void Theme::set_constant(const std::string& name, const std::string& type, int v) {
    _contents_changed();
    _constants[type][name] = v;
}
void Theme::set_font(const std::string& name, const std::string& type, std::shared_ptr<Font> f) {
    _contents_changed();
    _fonts[type][name] = std::move(f);
}
void Theme::set_font_size(const std::string& name, const std::string& type, int size) {
    _contents_changed();
    _font_sizes[type][name] = size;
}
void Theme::set_icon(const std::string& name, const std::string& type, TextureRef icon) {
    _contents_changed();
    _icons[type][name] = std::move(icon);
}

// Uses find, not operator[], so a lookup adds no empty tables. The pointer leads to the stored
// value itself, so a constant set to 0 differs from one that is not set, and it must not be kept
// over clear.
template <typename T>
const T* Theme::find_in(const Table<T>& t, const std::string& name, const std::string& type) {
    auto it = t.find(type);
    if (it == t.end()) return nullptr;
    auto jt = it->second.find(name);
    return jt == it->second.end() ? nullptr : &jt->second;
}

const std::shared_ptr<const StyleBox>* Theme::find_stylebox(const std::string& name,
                                                            const std::string& type) const {
    return find_in(_styleboxes, name, type);
}
const Color* Theme::find_color(const std::string& name, const std::string& type) const {
    return find_in(_colors, name, type);
}
const int* Theme::find_constant(const std::string& name, const std::string& type) const {
    return find_in(_constants, name, type);
}
const std::shared_ptr<Font>* Theme::find_font(const std::string& name,
                                              const std::string& type) const {
    return find_in(_fonts, name, type);
}
const int* Theme::find_font_size(const std::string& name, const std::string& type) const {
    return find_in(_font_sizes, name, type);
}
const TextureRef* Theme::find_icon(const std::string& name, const std::string& type) const {
    return find_in(_icons, name, type);
}

// An empty base removes the variation. Loops are accepted here, and get_type_variation_chain copes
// with them.
void Theme::set_type_variation(const std::string& variation, const std::string& base_type) {
    _contents_changed();
    if (base_type.empty())
        _variations.erase(variation);
    else
        _variations[variation] = base_type;
}

std::string Theme::get_type_variation_base(const std::string& variation) const {
    auto it = _variations.find(variation);
    return it == _variations.end() ? std::string() : it->second;
}

// Starts with the name given and follows the bases: with A on B and B on Button the result is A,
// B, Button. A name already in the chain ends it, so A on B and B on A gives A, B instead of
// running forever. An unknown name gives just itself, an empty one an empty chain.
std::vector<std::string> Theme::get_type_variation_chain(const std::string& variation) const {
    std::vector<std::string> chain;
    std::string t = variation;
    while (!t.empty() && std::find(chain.begin(), chain.end(), t) == chain.end()) {
        chain.push_back(t);
        t = get_type_variation_base(t);
    }
    return chain;
}

// Items of other win over items with the same type and name; the rest of this theme stays. Style
// boxes and fonts are shared with other afterwards, not cloned.
void Theme::merge_with(const Theme& other) {
    _contents_changed();
    auto merge = [](auto& into, const auto& from) {
        for (const auto& [type, items] : from)
            for (const auto& [name, v] : items) into[type][name] = v;
    };
    merge(_styleboxes, other._styleboxes);
    merge(_colors, other._colors);
    merge(_constants, other._constants);
    merge(_fonts, other._fonts);
    merge(_font_sizes, other._font_sizes);
    merge(_icons, other._icons);
    for (const auto& [v, base] : other._variations) _variations[v] = base;
    // An unset font (null) or size (0 or less) in other leaves this theme's own in place.
    if (other.default_font) default_font = other.default_font;
    if (other.default_font_size > 0) default_font_size = other.default_font_size;
}

void Theme::clear() {
    *this = Theme();
    // Comes after the assignment, which replaces the members, so the counters move on the state
    // that remains.
    _contents_changed();
}

namespace {

// Makes a new box on each call, with the same border, radius and content margin on every side;
// callers may still adjust it before handing it to a theme as const.
std::shared_ptr<StyleBoxFlat> flat(const Color& bg, const Color& border, int bw, int radius,
                                   float margin) {
    auto s = StyleBoxFlat::create(bg);
    s->border_color = border;
    s->set_border_width_all(bw);
    s->set_corner_radius_all(radius);
    s->set_content_margin_all(margin);
    return s;
}

// Only sets items and removes none, so reset_default has to clear the theme first. Order matters
// where a loop gives several types a common value and a later line replaces it for one of them.
void build_builtin(Theme& t) {
    const Color text(0.875f, 0.875f, 0.875f), text_hover(0.95f, 0.95f, 0.95f),
        text_disabled(0.875f, 0.875f, 0.875f, 0.5f), accent(0.44f, 0.73f, 0.98f);
    t.default_font = Font::get_default();
    t.default_font_size = 16;

    // One box serves these three types and PopupMenu further down, so changing it would change
    // them all.
    auto panel = flat(Color(0.13f, 0.14f, 0.16f), Color(0.3f, 0.3f, 0.33f), 1, 3, 6);
    for (const char* type : {"Panel", "PanelContainer", "AcceptDialog"})
        t.set_stylebox("panel", type, panel);
    t.set_stylebox("panel", "TooltipPanel", flat(Color(0.1f, 0.1f, 0.12f), accent, 1, 3, 6));
    t.set_color("font_color", "TooltipLabel", text);

    for (const char* type : {"Label", "RichTextLabel"}) {
        t.set_color("font_color", type, text);
        t.set_color("default_color", type, text);
        t.set_color("font_outline_color", type, Color(0, 0, 0, 1));
        t.set_constant("outline_size", type, 0);
        t.set_constant("line_spacing", type, 3);
    }
    t.set_color("font_shadow_color", "Label", Color(0, 0, 0, 0));
    t.set_font("bold_font", "RichTextLabel", Font::get_default_bold());
    t.set_font("italics_font", "RichTextLabel", Font::get_default_italic());
    t.set_constant("line_separation", "RichTextLabel", 2);

    // The margin of 0 does not last: the loop below sets 8 and 4 on these four. Border width and
    // margins are the same in all four states, so a change of state does not change the space they
    // ask for.
    auto normal = flat(Color(0.2f, 0.21f, 0.24f), Color(0.32f, 0.33f, 0.36f), 1, 3, 0);
    auto hover = flat(Color(0.25f, 0.26f, 0.3f), Color(0.4f, 0.41f, 0.45f), 1, 3, 0);
    auto pressed = flat(Color(0.1f, 0.11f, 0.13f), Color(0.32f, 0.33f, 0.36f), 1, 3, 0);
    auto disabled = flat(Color(0.2f, 0.21f, 0.24f, 0.5f), Color(0.3f, 0.3f, 0.3f, 0.5f), 1, 3, 0);
    auto focus = flat(Color(0, 0, 0, 0), accent, 2, 3, 0);
    // Leaves just the 2 pixel border, so the focus box can lie over another without hiding it.
    focus->draw_center = false;
    for (auto* s : {normal.get(), hover.get(), pressed.get(), disabled.get()}) {
        s->content_margin[0] = s->content_margin[2] = 8;
        s->content_margin[1] = s->content_margin[3] = 4;
    }
    std::shared_ptr<const StyleBox> empty = StyleBoxEmpty::create();
    std::shared_ptr<const StyleBox> normal_c = normal, hover_c = hover, pressed_c = pressed,
                                    disabled_c = disabled;
    for (const char* type :
         {"Button", "OptionButton", "MenuButton", "CheckBox", "CheckButton", "LinkButton"}) {
        // Made into strings because == on two const char pointers compares addresses, not letters.
        const bool boxed = std::string(type) == "Button" || std::string(type) == "OptionButton";
        t.set_stylebox("normal", type, boxed ? normal_c : empty);
        t.set_stylebox("hover", type, boxed ? hover_c : empty);
        t.set_stylebox("pressed", type, boxed ? pressed_c : empty);
        t.set_stylebox("hover_pressed", type, boxed ? pressed_c : empty);
        t.set_stylebox("disabled", type, boxed ? disabled_c : empty);
        t.set_stylebox("focus", type, focus);
        t.set_color("font_color", type, text);
        t.set_color("font_hover_color", type, text_hover);
        t.set_color("font_pressed_color", type, accent);
        t.set_color("font_hover_pressed_color", type, accent);
        t.set_color("font_focus_color", type, text_hover);
        t.set_color("font_disabled_color", type, text_disabled);
        t.set_color("font_outline_color", type, Color(0, 0, 0, 1));
        t.set_constant("outline_size", type, 0);
        t.set_constant("h_separation", type, 4);
    }
    // Has to follow the loop, which has just stored the plain text colour for LinkButton.
    t.set_color("font_color", "LinkButton", accent);
    t.set_constant("underline_spacing", "LinkButton", 2);
    t.set_color("check_color", "CheckBox", accent);
    t.set_color("frame_color", "CheckBox", text);
    t.set_color("track_on_color", "CheckButton", accent);
    t.set_color("track_off_color", "CheckButton", Color(0.35f, 0.36f, 0.4f));
    t.set_color("knob_color", "CheckButton", text_hover);
    t.set_constant("check_size", "CheckBox", 16);
    t.set_constant("arrow_margin", "OptionButton", 4);

    auto field = flat(Color(0.1f, 0.11f, 0.13f), Color(0.32f, 0.33f, 0.36f), 1, 3, 6);
    // Differs from field in the border colour alone, so gaining focus moves nothing.
    auto field_focus = flat(Color(0.1f, 0.11f, 0.13f), accent, 1, 3, 6);
    t.set_stylebox("normal", "LineEdit", field);
    t.set_stylebox("read_only", "LineEdit", field);
    t.set_stylebox("focus", "LineEdit", field_focus);
    t.set_color("font_color", "LineEdit", text);
    t.set_color("font_uneditable_color", "LineEdit", text_disabled);
    t.set_color("font_placeholder_color", "LineEdit", Color(0.875f, 0.875f, 0.875f, 0.5f));
    t.set_color("caret_color", "LineEdit", text_hover);
    t.set_color("selection_color", "LineEdit", accent.with_alpha(0.4f));
    t.set_constant("minimum_character_width", "LineEdit", 4);
    t.set_constant("caret_width", "LineEdit", 1);

    for (const char* type : {"BoxContainer", "HBoxContainer", "VBoxContainer"})
        t.set_constant("separation", type, 4);
    for (const char* type :
         {"GridContainer", "FlowContainer", "HFlowContainer", "VFlowContainer"}) {
        t.set_constant("h_separation", type, 4);
        t.set_constant("v_separation", type, 4);
    }
    for (const char* side : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        t.set_constant(side, "MarginContainer", 0);

    t.set_stylebox("panel", "PopupMenu", panel);
    t.set_stylebox("hover", "PopupMenu", flat(accent.with_alpha(0.3f), accent, 0, 2, 2));
    t.set_color("font_color", "PopupMenu", text);
    t.set_color("font_hover_color", "PopupMenu", text_hover);
    t.set_color("font_disabled_color", "PopupMenu", text_disabled);
    t.set_color("font_separator_color", "PopupMenu", Color(0.5f, 0.5f, 0.5f));
    t.set_constant("v_separation", "PopupMenu", 4);
    t.set_constant("h_separation", "PopupMenu", 8);

    for (const char* type : {"HScrollBar", "VScrollBar"}) {
        t.set_stylebox("scroll", type, flat(Color(0, 0, 0, 0.3f), Color(0, 0, 0, 0), 0, 4, 4));
        auto grab = flat(Color(0.4f, 0.41f, 0.45f), Color(0, 0, 0, 0), 0, 4, 4);
        t.set_stylebox("grabber", type, grab);
        // Highlight and press share this brighter box. Unlike the panel above, these boxes are
        // made anew for each of the two types.
        auto lit = flat(Color(0.55f, 0.56f, 0.6f), Color(0, 0, 0, 0), 0, 4, 4);
        t.set_stylebox("grabber_highlight", type, lit);
        t.set_stylebox("grabber_pressed", type, lit);
    }
    for (const char* type : {"HSlider", "VSlider"}) {
        t.set_stylebox("slider", type, flat(Color(0.3f, 0.31f, 0.35f), Color(0, 0, 0, 0), 0, 2, 2));
        t.set_stylebox("grabber_area", type, flat(accent, Color(0, 0, 0, 0), 0, 2, 2));
        t.set_color("grabber_color", type, text_hover);
        t.set_constant("grabber_radius", type, 8);
    }
    // Its margins give an empty bar its height.
    t.set_stylebox("background", "ProgressBar",
                   flat(Color(0.1f, 0.11f, 0.13f), Color(0, 0, 0, 0), 0, 3, 4));
    t.set_stylebox("fill", "ProgressBar", flat(accent, Color(0, 0, 0, 0), 0, 3, 0));
    t.set_color("font_color", "ProgressBar", text);

    // Looks like panel but must be its own box: the expand margin set next would otherwise apply
    // to every user of panel.
    auto border = flat(Color(0.13f, 0.14f, 0.16f), Color(0.3f, 0.3f, 0.33f), 1, 3, 6);
    // The same 28 as title_height below; change the two together.
    border->expand_margin[1] = 28;
    t.set_stylebox("embedded_border", "Window", border);
    t.set_stylebox("embedded_unfocused_border", "Window", border);
    t.set_color("title_color", "Window", text);
    t.set_constant("title_height", "Window", 28);
    t.set_color("close_color", "Window", text);
    t.set_constant("buttons_separation", "AcceptDialog", 10);
}

// Kept in a function so it exists on first use, whatever the order in which other statics start.
// Returns a reference, so callers can fill the slot.
std::shared_ptr<Theme>& default_slot() {
    static std::shared_ptr<Theme> t;
    return t;
}

}  // namespace

// The slot is filled before build_builtin runs, so a call made from inside the building would find
// the theme instead of starting again.
const std::shared_ptr<Theme>& Theme::get_default() {
    if (!default_slot()) {
        default_slot() = std::make_shared<Theme>();
        build_builtin(*default_slot());
    }
    return default_slot();
}

// Refills the same object, so whoever holds it keeps a valid pointer and sees the new contents. An
// empty slot is filled here and not through get_default, which would build the items twice.
void Theme::reset_default() {
    if (!default_slot()) default_slot() = std::make_shared<Theme>();
    default_slot()->clear();
    build_builtin(*default_slot());
}

}  // namespace engine
