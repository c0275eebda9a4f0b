#include "engine/gui/control.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "engine/gui/canvas_layer.h"
#include "engine/gui/canvas_tessellator.h"
#include "engine/gui/container.h"
#include "engine/gui/font.h"
#include "engine/gui/gui.h"
#include "engine/gui/style_box.h"
#include "engine/gui/theme.h"

namespace engine {

struct Control::Overrides {
    std::map<std::string, std::shared_ptr<const StyleBox>, std::less<>> styleboxes;
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, int, std::less<>> constants;
    std::map<std::string, std::shared_ptr<Font>, std::less<>> fonts;
    std::map<std::string, int, std::less<>> font_sizes;
    std::map<std::string, TextureRef, std::less<>> icons;
};

// Items this control looked up (by name, for its own types), valid for one theme generation.
struct Control::ThemeCache {
    uint64_t generation = 0;
    template <typename T>
    using List = std::vector<std::pair<std::string, T>>;
    List<std::shared_ptr<const StyleBox>> styleboxes;
    List<Color> colors;
    List<int> constants;
    List<std::shared_ptr<Font>> fonts;
    List<int> font_sizes;
    List<TextureRef> icons;
    std::vector<std::string> types;
    bool types_valid = false;

    template <typename T>
    static const T* find(const List<T>& l, const std::string& name) {
        for (auto& [n, v] : l)
            if (n == name) return &v;
        return nullptr;
    }
};

Control::ThemeCache& Control::_cache() const {
    if (!_theme_cache) _theme_cache = std::make_unique<ThemeCache>();
    if (_theme_cache->generation != Theme::generation()) {
        *_theme_cache = ThemeCache();
        _theme_cache->generation = Theme::generation();
    }
    return *_theme_cache;
}

Control::Control() : Control("Control") {}

Control::Control(std::string name) : Node(std::move(name)) {}

Control::~Control() = default;

Gui* Control::get_gui() const {
    if (is_inside_tree()) return Gui::_of(this);
    const Node* top = this;
    while (top->get_parent()) top = top->get_parent();
    const Control* c = top->as<Control>();
    return c ? c->_held_by : nullptr;
}

Control* Control::get_parent_control() const {
    Node* p = get_parent();
    return p ? p->as<Control>() : nullptr;
}

void Control::_mark_redraw() const {
    if (Gui* g = get_gui()) g->_redraw_pending = true;
}

void Control::_mark_layout_dirty() const {
    const_cast<Control*>(this)->_layout_self = true;
    // The walk stops at the first ancestor already marked: the ones above it are marked too.
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (Control* c = n->as<Control>()) {
            if (c->_layout_below) break;
            c->_layout_below = true;
        }
    if (Gui* g = get_gui()) g->_layout_pending = true;
}

// --- placement ----------------------------------------------------------------------------------

Vector2 Control::get_parent_area_size() const {
    if (!_top_level)
        if (Control* p = get_parent_control()) return p->get_size();
    if (Gui* g = get_gui()) return g->get_canvas_size();
    return {0.0f, 0.0f};
}

void Control::set_anchor(Side side, float anchor, bool keep_offset) {
    const Vector2 ps = get_parent_area_size();
    const float extent = (side == SIDE_LEFT || side == SIDE_RIGHT) ? ps.x : ps.y;
    if (!keep_offset) _offset[side] -= (anchor - _anchor[side]) * extent;
    _anchor[side] = anchor;
    _mark_layout_dirty();
}

void Control::set_offset(Side side, float offset) {
    _offset[side] = offset;
    _mark_layout_dirty();
}

namespace {

// Anchors of each preset: left, top, right, bottom.
constexpr float PRESET_ANCHORS[16][4] = {
    {0, 0, 0, 0},       {1, 0, 1, 0},       {0, 1, 0, 1},
    {1, 1, 1, 1},       {0, 0.5f, 0, 0.5f}, {0.5f, 0, 0.5f, 0},
    {1, 0.5f, 1, 0.5f}, {0.5f, 1, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f},
    {0, 0, 0, 1},       {0, 0, 1, 0},       {1, 0, 1, 1},
    {0, 1, 1, 1},       {0, 0.5f, 1, 0.5f}, {0.5f, 0, 0.5f, 1},
    {0, 0, 1, 1},
};

}  // namespace

void Control::set_anchors_preset(LayoutPreset preset, bool keep_offsets) {
    const auto& a = PRESET_ANCHORS[std::clamp(int(preset), 0, 15)];
    for (int s = 0; s < 4; ++s) set_anchor(Side(s), a[s], keep_offsets);
}

void Control::set_offsets_preset(LayoutPreset preset, float margin) {
    const auto& a = PRESET_ANCHORS[std::clamp(int(preset), 0, 15)];
    const Vector2 size = glm::max(_rect.size, get_combined_minimum_size());
    for (int axis = 0; axis < 2; ++axis) {
        const float b = a[axis], e = a[axis + 2], len = size[axis];
        float& ob = _offset[axis];
        float& oe = _offset[axis + 2];
        if (b == e && b == 0.0f) {
            ob = margin;
            oe = margin + len;
        } else if (b == e && b == 1.0f) {
            ob = -margin - len;
            oe = -margin;
        } else if (b == e) {
            ob = -std::floor(len / 2.0f);
            oe = ob + len;
        } else {
            ob = margin;
            oe = -margin;
        }
    }
    _mark_layout_dirty();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, float margin) {
    set_anchors_preset(preset, true);
    set_offsets_preset(preset, margin);
}

void Control::set_h_grow_direction(GrowDirection d) {
    _h_grow = d;
    _mark_layout_dirty();
}
void Control::set_v_grow_direction(GrowDirection d) {
    _v_grow = d;
    _mark_layout_dirty();
}

void Control::_compute_from_anchors(Vector2 ps) {
    float edge[4];
    for (int s = 0; s < 4; ++s) edge[s] = _anchor[s] * ps[s % 2] + _offset[s];
    const Vector2 min = get_combined_minimum_size();
    const GrowDirection grow[2] = {_h_grow, _v_grow};
    for (int axis = 0; axis < 2; ++axis) {
        float& b = edge[axis];
        float& e = edge[axis + 2];
        if (e - b < min[axis]) {
            if (grow[axis] == GROW_DIRECTION_BEGIN) {
                b = e - min[axis];
            } else if (grow[axis] == GROW_DIRECTION_BOTH) {
                b = (b + e - min[axis]) / 2.0f;
                e = b + min[axis];
            } else {
                e = b + min[axis];
            }
        }
    }
    _set_rect_internal({{edge[0], edge[1]}, {edge[2] - edge[0], edge[3] - edge[1]}});
}

void Control::_set_rect_internal(const Rect2& r) {
    const bool resized_now = r.size != _rect.size;
    const bool moved = r.position != _rect.position;
    _rect = r;
    if (resized_now) {
        queue_redraw();
        _resized();
        notification(NOTIFICATION_RESIZED);
        resized.emit();
        // Children follow in the same layout pass; only user code outside layout needs a new
        // one, and set_size()/set_position() ask for it themselves.
    } else if (moved) {
        _mark_redraw();
    }
}

void Control::set_position(Vector2 p) {
    const Vector2 ps = get_parent_area_size();
    _offset[SIDE_LEFT] = p.x - _anchor[SIDE_LEFT] * ps.x;
    _offset[SIDE_TOP] = p.y - _anchor[SIDE_TOP] * ps.y;
    _offset[SIDE_RIGHT] = p.x + _rect.size.x - _anchor[SIDE_RIGHT] * ps.x;
    _offset[SIDE_BOTTOM] = p.y + _rect.size.y - _anchor[SIDE_BOTTOM] * ps.y;
    _set_rect_internal({p, _rect.size});
    _mark_layout_dirty();
}

void Control::set_size(Vector2 s) {
    s = glm::max(s, get_combined_minimum_size());
    const Vector2 ps = get_parent_area_size();
    _offset[SIDE_RIGHT] = _rect.position.x + s.x - _anchor[SIDE_RIGHT] * ps.x;
    _offset[SIDE_BOTTOM] = _rect.position.y + s.y - _anchor[SIDE_BOTTOM] * ps.y;
    _set_rect_internal({_rect.position, s});
    _mark_layout_dirty();
}

void Control::set_rect(const Rect2& r) {
    set_position(r.position);
    set_size(r.size);
}

Vector2 Control::get_global_position() const {
    Vector2 p = _rect.position;
    if (_top_level) return p;
    for (const Control* c = get_parent_control(); c; c = c->get_parent_control()) {
        p += c->_rect.position;
        if (c->_top_level) break;
    }
    return p;
}

void Control::set_global_position(Vector2 p) {
    set_position(get_position() + (p - get_global_position()));
}

void Control::set_custom_minimum_size(Vector2 size) {
    if (size == _custom_min) return;
    _custom_min = size;
    update_minimum_size();
}

Vector2 Control::get_combined_minimum_size() const {
    if (_min_dirty) {
        _min_cache = glm::max(_custom_min, _get_minimum_size());
        _min_dirty = false;
    }
    return _min_cache;
}

void Control::update_minimum_size() {
    // Invariant: a control with a stale minimum has stale ancestors, so the walk may stop at
    // the first one already marked.
    for (Control* c = this; c; c = c->_top_level ? nullptr : c->get_parent_control()) {
        const bool was = c->_min_dirty;
        c->_min_dirty = true;
        if (was && c != this) break;
    }
    minimum_size_changed.emit();
    _mark_layout_dirty();
}

void Control::_content_changed() {
    update_minimum_size();
    queue_redraw();
}

void Control::set_h_size_flags(int flags) {
    _h_flags = flags;
    if (Control* p = get_parent_control()) p->update_minimum_size();
    _mark_layout_dirty();
}
void Control::set_v_size_flags(int flags) {
    _v_flags = flags;
    if (Control* p = get_parent_control()) p->update_minimum_size();
    _mark_layout_dirty();
}
void Control::set_stretch_ratio(float ratio) {
    _stretch_ratio = ratio;
    if (Control* p = get_parent_control()) p->_mark_layout_dirty();
    _mark_layout_dirty();
}

void Control::set_as_top_level(bool on) {
    if (_top_level == on) return;
    _top_level = on;
    if (Control* p = get_parent_control()) p->update_minimum_size();
    _mark_layout_dirty();
}

void Control::set_clip_contents(bool on) {
    _clip_contents = on;
    _mark_redraw();
}

// --- visibility ---------------------------------------------------------------------------------

void Control::set_visible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    if (!visible)
        if (Gui* g = get_gui();
            g && g->get_focus_owner() &&
            (g->get_focus_owner() == this || is_ancestor_of(g->get_focus_owner())))
            g->_set_focus(nullptr);
    if (Control* p = get_parent_control()) p->update_minimum_size();
    _mark_layout_dirty();
    queue_redraw();
    notification(NOTIFICATION_VISIBILITY_CHANGED);
    visibility_changed.emit();
}

bool Control::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    for (const Node* n = this; n; n = n->get_parent()) {
        if (auto* c = n->as<Control>()) {
            if (!c->_visible) return false;
        } else if (auto* l = n->as<CanvasLayer>()) {
            if (!l->is_visible()) return false;
        }
    }
    return true;
}

void Control::set_modulate(const Color& c) {
    _modulate = c;
    _mark_redraw();
}
void Control::set_self_modulate(const Color& c) {
    _self_modulate = c;
    _mark_redraw();
}

// --- focus --------------------------------------------------------------------------------------

void Control::set_focus_mode(FocusMode mode) {
    _focus_mode = mode;
    if (mode == FOCUS_NONE && has_focus()) release_focus();
}

void Control::grab_focus() {
    if (_focus_mode == FOCUS_NONE || !is_inside_tree()) return;
    if (Gui* g = get_gui()) g->_set_focus(this);
}

void Control::release_focus() {
    if (Gui* g = get_gui(); g && g->get_focus_owner() == this) g->_set_focus(nullptr);
}

bool Control::has_focus() const {
    Gui* g = get_gui();
    return g && g->get_focus_owner() == this;
}

void Control::set_focus_neighbor(Side side, const std::string& path) {
    _focus_neighbor[side] = path;
}

namespace {

// The controls keyboard focus moves among: those under the same top-level ancestor.
const Control* focus_scope(const Control* c) {
    const Control* scope = c;
    while (!scope->is_set_as_top_level()) {
        auto* p = scope->get_parent_control();
        if (!p) break;
        scope = p;
    }
    return scope;
}

void collect_focusable(const Node* n, std::vector<Control*>& out) {
    for (Node* child : n->get_children()) {
        auto* c = child->as<Control>();
        if (c && !c->is_visible()) continue;
        if (c && c->get_focus_mode() == Control::FOCUS_ALL) out.push_back(c);
        collect_focusable(child, out);
    }
}

std::vector<Control*> focus_candidates(const Control* from) {
    std::vector<Control*> out;
    const Control* scope = focus_scope(from);
    if (scope->get_focus_mode() == Control::FOCUS_ALL && scope->is_visible())
        out.push_back(const_cast<Control*>(scope));
    collect_focusable(scope, out);
    return out;
}

}  // namespace

Control* Control::find_next_valid_focus() const {
    if (!_focus_next.empty())
        if (auto* c = get_node_or_null<Control>(_focus_next)) return c;
    auto list = focus_candidates(this);
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return list.front();
    ++it;
    return it == list.end() ? list.front() : *it;
}

Control* Control::find_prev_valid_focus() const {
    if (!_focus_prev.empty())
        if (auto* c = get_node_or_null<Control>(_focus_prev)) return c;
    auto list = focus_candidates(this);
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end() || it == list.begin()) return list.back();
    return *(it - 1);
}

Control* Control::find_valid_focus_neighbor(Side side) const {
    if (!_focus_neighbor[side].empty())
        if (auto* c = get_node_or_null<Control>(_focus_neighbor[side])) return c;
    static const Vector2 DIRS[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    const Vector2 dir = DIRS[side];
    const Rect2 me = get_global_rect();
    const Vector2 from = me.position + me.size * 0.5f;
    Control* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (Control* c : focus_candidates(this)) {
        if (c == this) continue;
        const Rect2 r = c->get_global_rect();
        const Vector2 d = r.position + r.size * 0.5f - from;
        const float along = glm::dot(d, dir);
        if (along <= 0.5f) continue;
        const float across = std::abs(dir.x != 0 ? d.y : d.x);
        const float score = along + across * 2.0f;
        if (score < best_score) {
            best_score = score;
            best = c;
        }
    }
    return best;
}

// --- mouse and input ----------------------------------------------------------------------------

std::string Control::get_tooltip(Vector2) const {
    return _tooltip;
}

bool Control::is_hovered() const {
    Gui* g = get_gui();
    return g && g->get_hovered() == this;
}

void Control::accept_event() {
    if (Gui* g = get_gui()) g->_event_accepted = true;
}

bool Control::has_point(Vector2 p) const {
    return Rect2({0, 0}, _rect.size).has_point(p);
}

void Control::set_drag_forwarding(std::function<Variant(Vector2)> get_drag_data,
                                  std::function<bool(Vector2, const Variant&)> can_drop_data,
                                  std::function<void(Vector2, const Variant&)> drop_data) {
    _fwd_get_drag = std::move(get_drag_data);
    _fwd_can_drop = std::move(can_drop_data);
    _fwd_drop = std::move(drop_data);
}

Variant Control::_get_drag_data(Vector2 at) {
    return _fwd_get_drag ? _fwd_get_drag(at) : Variant();
}
bool Control::_can_drop_data(Vector2 at, const Variant& data) const {
    return _fwd_can_drop ? _fwd_can_drop(at, data) : false;
}
void Control::_drop_data(Vector2 at, const Variant& data) {
    if (_fwd_drop) _fwd_drop(at, data);
}

void Control::set_drag_preview(std::unique_ptr<Control> preview) {
    if (Gui* g = get_gui()) g->_set_drag_preview(std::move(preview));
}

void Control::force_drag(const Variant& data, std::unique_ptr<Control> preview) {
    if (Gui* g = get_gui()) g->_start_drag(this, data, std::move(preview));
}

bool Control::is_drag_successful() const {
    Gui* g = get_gui();
    return g && g->_drag_successful();
}

void Control::_notification(int what) {
    switch (what) {
        case NOTIFICATION_ENTER_TREE:
            // New ancestors may bring other themes; every control below hears this too, and
            // the caches of controls elsewhere stay good.
            _theme_cache.reset();
            _mark_layout_dirty();
            queue_redraw();
            if (Control* p = get_parent_control()) p->update_minimum_size();
            break;
        case NOTIFICATION_EXIT_TREE:
            if (Control* p = get_parent_control()) p->update_minimum_size();
            // Still inside: the Gui lets go of focus, hover and popups within it.
            if (Gui* g = get_gui()) g->_control_exiting(this);
            break;
        default:
            break;
    }
}
void Control::_enter_tree() {}
void Control::_exit_tree() {}

// --- theme --------------------------------------------------------------------------------------

void Control::set_theme(std::shared_ptr<Theme> theme) {
    _theme = std::move(theme);
    Theme::bump_generation();
    // Everything below may look different now.
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* c = n->as<Control>()) {
            c->_min_dirty = true;
            c->_mark_layout_dirty();  // margins and separations may differ
            c->queue_redraw();
            c->notification(NOTIFICATION_THEME_CHANGED);
        }
        for (Node* ch : n->get_children()) stack.push_back(ch);
    }
    update_minimum_size();
}

void Control::set_theme_type_variation(const std::string& type) {
    _type_variation = type;
    Theme::bump_generation();
    _content_changed();
}

void Control::add_theme_stylebox_override(const std::string& name,
                                          std::shared_ptr<const StyleBox> sb) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->styleboxes[name] = std::move(sb);
    _content_changed();
}
void Control::add_theme_color_override(const std::string& name, const Color& color) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->colors[name] = color;
    queue_redraw();
}
void Control::add_theme_constant_override(const std::string& name, int value) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->constants[name] = value;
    _content_changed();
}
void Control::add_theme_font_override(const std::string& name, std::shared_ptr<Font> font) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->fonts[name] = std::move(font);
    _content_changed();
}
void Control::add_theme_font_size_override(const std::string& name, int size) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->font_sizes[name] = size;
    _content_changed();
}
void Control::add_theme_icon_override(const std::string& name, TextureRef icon) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->icons[name] = std::move(icon);
    _content_changed();
}
void Control::remove_theme_override(const std::string& name) {
    if (!_overrides) return;
    Theme::bump_generation();
    _overrides->styleboxes.erase(name);
    _overrides->colors.erase(name);
    _overrides->constants.erase(name);
    _overrides->fonts.erase(name);
    _overrides->font_sizes.erase(name);
    _overrides->icons.erase(name);
    _content_changed();
}

namespace {

// Themes a lookup visits: those set on the control and its ancestors, then the default.
void theme_chain(const Control* from, std::vector<const Theme*>& out) {
    for (const Node* n = from; n; n = n->get_parent())
        if (auto* c = n->as<Control>())
            if (c->get_theme()) out.push_back(c->get_theme().get());
    out.push_back(Theme::get_default().get());
}

}  // namespace

std::vector<std::string> Control::get_theme_type_list() const {
    ThemeCache& cache = _cache();
    if (cache.types_valid) return cache.types;
    std::vector<const Theme*> themes;
    theme_chain(this, themes);
    std::vector<std::string> types;
    std::string t = _type_variation;
    while (!t.empty() && std::find(types.begin(), types.end(), t) == types.end()) {
        types.push_back(t);
        std::string base;
        for (const Theme* th : themes)
            if (!(base = th->get_type_variation_base(t)).empty()) break;
        t = base;
    }
    std::vector<std::string> own;
    _theme_types(own);
    for (auto& o : own)
        if (std::find(types.begin(), types.end(), o) == types.end()) types.push_back(o);
    cache.types = types;
    cache.types_valid = true;
    return types;
}

template <typename T, typename F>
T Control::_lookup(const std::string& name, const std::string& type, T def, F&& getter) const {
    std::vector<const Theme*> themes;
    theme_chain(this, themes);
    std::vector<std::string> types;
    if (type.empty()) {
        types = get_theme_type_list();
    } else {
        for (const Theme* th : themes) {
            auto chain = th->get_type_variation_chain(type);
            if (chain.size() > 1) {
                types = chain;
                break;
            }
        }
        if (types.empty()) types.push_back(type);
    }
    for (const Theme* th : themes)
        for (const auto& t : types)
            if (auto* v = getter(*th, name, t)) return *v;
    return def;
}

std::shared_ptr<const StyleBox> Control::get_theme_stylebox(const std::string& name,
                                                            const std::string& type) const {
    ThemeCache* cache = type.empty() ? &_cache() : nullptr;
    if (cache)
        if (auto* hit = ThemeCache::find(cache->styleboxes, name)) return *hit;
    const std::shared_ptr<const StyleBox> found = [&]() -> std::shared_ptr<const StyleBox> {
        if (type.empty() && _overrides)
            if (auto it = _overrides->styleboxes.find(name); it != _overrides->styleboxes.end())
                return it->second;
        static const std::shared_ptr<const StyleBox> empty = StyleBoxEmpty::create();
        return _lookup(name, type, empty,
                       [](const Theme& th, const std::string& n, const std::string& t) {
                           return th.find_stylebox(n, t);
                       });
    }();
    if (cache) cache->styleboxes.emplace_back(name, found);
    return found;
}

Color Control::get_theme_color(const std::string& name, const std::string& type) const {
    ThemeCache* cache = type.empty() ? &_cache() : nullptr;
    if (cache)
        if (auto* hit = ThemeCache::find(cache->colors, name)) return *hit;
    const Color found = [&]() -> Color {
        if (type.empty() && _overrides)
            if (auto it = _overrides->colors.find(name); it != _overrides->colors.end())
                return it->second;
        return _lookup(name, type, Color(1, 1, 1, 1),
                       [](const Theme& th, const std::string& n, const std::string& t) {
                           return th.find_color(n, t);
                       });
    }();
    if (cache) cache->colors.emplace_back(name, found);
    return found;
}

int Control::get_theme_constant(const std::string& name, const std::string& type) const {
    ThemeCache* cache = type.empty() ? &_cache() : nullptr;
    if (cache)
        if (auto* hit = ThemeCache::find(cache->constants, name)) return *hit;
    const int found = [&]() -> int {
        if (type.empty() && _overrides)
            if (auto it = _overrides->constants.find(name); it != _overrides->constants.end())
                return it->second;
        return _lookup(name, type, 0,
                       [](const Theme& th, const std::string& n, const std::string& t) {
                           return th.find_constant(n, t);
                       });
    }();
    if (cache) cache->constants.emplace_back(name, found);
    return found;
}

std::shared_ptr<Font> Control::get_theme_font(const std::string& name,
                                              const std::string& type) const {
    ThemeCache* cache = type.empty() ? &_cache() : nullptr;
    if (cache)
        if (auto* hit = ThemeCache::find(cache->fonts, name)) return *hit;
    const std::shared_ptr<Font> found = [&]() -> std::shared_ptr<Font> {
        if (type.empty() && _overrides)
            if (auto it = _overrides->fonts.find(name); it != _overrides->fonts.end() && it->second)
                return it->second;
        auto f = _lookup(name, type, std::shared_ptr<Font>(),
                         [](const Theme& th, const std::string& n, const std::string& t) {
                             return th.find_font(n, t);
                         });
        if (f) return f;
        std::vector<const Theme*> themes;
        theme_chain(this, themes);
        for (const Theme* th : themes)
            if (th->default_font) return th->default_font;
        return Font::get_default();
    }();
    if (cache) cache->fonts.emplace_back(name, found);
    return found;
}

int Control::get_theme_font_size(const std::string& name, const std::string& type) const {
    ThemeCache* cache = type.empty() ? &_cache() : nullptr;
    if (cache)
        if (auto* hit = ThemeCache::find(cache->font_sizes, name)) return *hit;
    const int found = [&]() -> int {
        if (type.empty() && _overrides)
            if (auto it = _overrides->font_sizes.find(name); it != _overrides->font_sizes.end())
                return it->second;
        int size = _lookup(name, type, -1,
                           [](const Theme& th, const std::string& n, const std::string& t) {
                               return th.find_font_size(n, t);
                           });
        if (size > 0) return size;
        std::vector<const Theme*> themes;
        theme_chain(this, themes);
        for (const Theme* th : themes)
            if (th->default_font_size > 0) return th->default_font_size;
        return 16;
    }();
    if (cache) cache->font_sizes.emplace_back(name, found);
    return found;
}

TextureRef Control::get_theme_icon(const std::string& name, const std::string& type) const {
    ThemeCache* cache = type.empty() ? &_cache() : nullptr;
    if (cache)
        if (auto* hit = ThemeCache::find(cache->icons, name)) return *hit;
    const TextureRef found = [&]() -> TextureRef {
        if (type.empty() && _overrides)
            if (auto it = _overrides->icons.find(name); it != _overrides->icons.end())
                return it->second;
        return _lookup(name, type, TextureRef(),
                       [](const Theme& th, const std::string& n, const std::string& t) {
                           return th.find_icon(n, t);
                       });
    }();
    if (cache) cache->icons.emplace_back(name, found);
    return found;
}

bool Control::has_theme_color(const std::string& name, const std::string& type) const {
    if (type.empty() && _overrides && _overrides->colors.count(name)) return true;
    return _lookup(name, type, false,
                   [](const Theme& th, const std::string& n, const std::string& t) -> const bool* {
                       static const bool yes = true;
                       return th.find_color(n, t) ? &yes : nullptr;
                   });
}

bool Control::has_theme_stylebox(const std::string& name, const std::string& type) const {
    if (type.empty() && _overrides && _overrides->styleboxes.count(name)) return true;
    return _lookup(name, type, false,
                   [](const Theme& th, const std::string& n, const std::string& t) -> const bool* {
                       static const bool yes = true;
                       return th.find_stylebox(n, t) ? &yes : nullptr;
                   });
}

bool Control::has_theme_constant(const std::string& name, const std::string& type) const {
    if (type.empty() && _overrides && _overrides->constants.count(name)) return true;
    return _lookup(name, type, false,
                   [](const Theme& th, const std::string& n, const std::string& t) -> const bool* {
                       static const bool yes = true;
                       return th.find_constant(n, t) ? &yes : nullptr;
                   });
}

// --- drawing ------------------------------------------------------------------------------------

void Control::queue_redraw() {
    _redraw = true;
    _mark_redraw();
}

void Control::set_material(CanvasMaterialRef material) {
    _material = std::move(material);
    _mark_redraw();
}

void Control::_record(DrawRecord rec) {
    _records.push_back(std::move(rec));
}

void Control::draw_line(Vector2 from, Vector2 to, const Color& color, float width,
                        bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::LINE;
    r.points = {from, to};
    r.color = color;
    r.width = width;
    r.antialiased = antialiased;
    _record(std::move(r));
}

void Control::draw_polyline(const std::vector<Vector2>& points, const Color& color, float width,
                            bool antialiased, bool closed) {
    DrawRecord r;
    r.kind = DrawRecord::POLYLINE;
    r.points = points;
    r.color = color;
    r.width = width;
    r.antialiased = antialiased;
    r.closed = closed;
    _record(std::move(r));
}

void Control::draw_arc(Vector2 center, float radius, float start_angle, float end_angle,
                       int point_count, const Color& color, float width, bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::ARC;
    r.center = center;
    r.radius = radius;
    r.start_angle = start_angle;
    r.end_angle = end_angle;
    r.color = color;
    r.width = width;
    r.antialiased = antialiased;
    point_count = std::clamp(point_count, 2, 4096);
    for (int i = 0; i < point_count; ++i) {
        const float a = start_angle + (end_angle - start_angle) * float(i) / float(point_count - 1);
        r.points.push_back(center + Vector2(std::cos(a), std::sin(a)) * radius);
    }
    _record(std::move(r));
}

void Control::draw_colored_polygon(const std::vector<Vector2>& points, const Color& color,
                                   bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::POLYGON;
    r.points = points;
    r.color = color;
    r.antialiased = antialiased;
    _record(std::move(r));
}

void Control::draw_circle(Vector2 center, float radius, const Color& color, bool filled,
                          float width, bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::CIRCLE;
    r.center = center;
    r.radius = radius;
    r.color = color;
    r.filled = filled;
    r.width = width;
    r.antialiased = antialiased;
    _record(std::move(r));
}

void Control::draw_rect(const Rect2& rect, const Color& color, bool filled, float width,
                        bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::RECT;
    r.rect = rect;
    r.color = color;
    r.filled = filled;
    r.width = width;
    r.antialiased = antialiased;
    _record(std::move(r));
}

void Control::draw_style_box(const std::shared_ptr<const StyleBox>& style_box, const Rect2& rect) {
    if (!style_box) return;
    DrawRecord r;
    r.kind = DrawRecord::STYLE_BOX;
    r.style_box = style_box;
    r.rect = rect;
    _record(std::move(r));
}

void Control::draw_string(const std::shared_ptr<Font>& font, Vector2 position,
                          std::string_view text, int font_size, const Color& color,
                          int outline_size, const Color& outline_color) {
    if (text.empty()) return;
    DrawRecord r;
    r.kind = DrawRecord::TEXT;
    r.font = font ? font : Font::get_default();
    r.position = position;
    r.text = std::string(text);
    r.font_size = font_size;
    r.color = color;
    r.outline_size = outline_size;
    r.outline_color = outline_color;
    _record(std::move(r));
}

void Control::draw_texture_rect(const TextureRef& texture, const Rect2& rect, bool tile,
                                const Color& modulate) {
    if (!texture) return;
    DrawRecord r;
    r.kind = DrawRecord::TEXTURE_RECT;
    r.texture = texture;
    r.rect = rect;
    r.tile = tile;
    r.color = modulate;
    _record(std::move(r));
}

void Control::draw_texture_rect_region(const TextureRef& texture, const Rect2& rect,
                                       const Rect2& src_region, const Color& modulate) {
    if (!texture) return;
    DrawRecord r;
    r.kind = DrawRecord::TEXTURE_RECT;
    r.texture = texture;
    r.rect = rect;
    r.region = src_region;
    r.color = modulate;
    _record(std::move(r));
}

}  // namespace engine
