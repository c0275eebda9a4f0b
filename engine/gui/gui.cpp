#include "engine/gui/gui.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "engine/core/clock.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/canvas_tessellator.h"
#include "engine/gui/container.h"
#include "engine/gui/frame_cache.h"
#include "engine/gui/glyph_atlas.h"
#include "engine/gui/label.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/texture_loader.h"
#include "engine/gui/theme.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {

// How far (in units) the pointer moves with a button held before a drag starts.
constexpr float DRAG_THRESHOLD = 8.0f;

// One control in draw order, with what its ancestors impose on it.
struct Item {
    Control* control;
    Rect2 clip;
    bool clipped;
    Color modulate;
    int bucket;
    Vector2 origin;  // global position
};

struct Bucket {
    int layer;
    int order;
    bool popup = false;
    bool exclusive = false;
    std::vector<Item> items;
    std::vector<Control*> pending_top;
};

struct Ctx {
    Rect2 clip;
    bool clipped = false;
    Color modulate{1, 1, 1, 1};
    Vector2 origin{0.0f};  // the parent control's global position
};

Color mul(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

class Gatherer {
public:
    explicit Gatherer(const std::vector<Control*>& popups) : _popups(popups) {}

    void node(Node* n, int b, const Ctx& ctx) {
        for (int i = 0, count = n->get_child_count(); i < count; ++i) {
            Node* child = n->get_child(i);
            if (auto* c = child->as<Control>()) {
                if (!c->is_visible() || is_popup(c)) continue;
                if (c->is_set_as_top_level()) {
                    buckets[size_t(b)].pending_top.push_back(c);
                    continue;
                }
                control(c, b, ctx);
            } else if (auto* layer = child->as<CanvasLayer>()) {
                if (!layer->is_visible()) continue;
                const int nb = new_bucket(layer->get_layer());
                node(layer, nb, Ctx{});
                finish(nb);
            } else {
                // Controls below a plain node sit on the canvas, like get_global_position says.
                Ctx through = ctx;
                through.origin = Vector2(0.0f);
                node(child, b, through);
            }
        }
    }

    void control(Control* c, int b, const Ctx& ctx) {
        const Color mod = mul(ctx.modulate, c->get_modulate());
        Ctx inner = ctx;
        inner.modulate = mod;
        inner.origin = (c->is_set_as_top_level() ? Vector2(0.0f) : ctx.origin) + c->get_position();
        if (c->is_clipping_contents()) {
            const Rect2 r(inner.origin, c->get_size());
            inner.clip = ctx.clipped ? ctx.clip.intersection(r) : r;
            inner.clipped = true;
        }
        buckets[size_t(b)].items.push_back(
            {c, inner.clip, inner.clipped, mul(mod, c->get_self_modulate()), b, inner.origin});
        node(c, b, inner);
    }

    // Top-level controls of the bucket, after the rest of it, in the order they were met.
    void finish(int b) {
        for (size_t i = 0; i < buckets[size_t(b)].pending_top.size(); ++i)
            control(buckets[size_t(b)].pending_top[i], b, Ctx{});
        buckets[size_t(b)].pending_top.clear();
    }

    int new_bucket(int layer) {
        Bucket b;
        b.layer = layer;
        b.order = int(buckets.size());
        buckets.push_back(std::move(b));
        return int(buckets.size()) - 1;
    }

    bool is_popup(Control* c) const {
        return !_popups.empty() && std::find(_popups.begin(), _popups.end(), c) != _popups.end();
    }

    std::deque<Bucket> buckets;

private:
    const std::vector<Control*>& _popups;
};

}  // namespace

Gui::Gui(SceneTree& tree) : _tree(tree) {
    _tree.set_interface_stage(this);
    _tree.set_gui_input_handler([this](const InputEvent& e) { return input(e); });
    _tree.process_frame.connect(this, [this] { _on_frame(); });
    TextureLoader::register_formats();
}

Gui::~Gui() {
    _tree.set_gui_input_handler(nullptr);
    if (_tree.get_interface_stage() == this) _tree.set_interface_stage(nullptr);
}

Gui* Gui::_of(const Node* n) {
    SceneTree* t = n->get_tree();
    return t ? static_cast<Gui*>(t->get_interface_stage()) : nullptr;
}

Vector2i Gui::get_window_size() const {
    if (_host) return _host->window_size();
    return _window_size;
}

void Gui::set_content_scale(float scale) {
    if (_host)
        _host->set_content_scale(scale);
    else if (scale > 0.0f && std::isfinite(scale))
        _scale = scale;
    _layout_dirty = true;
}

float Gui::get_content_scale() const {
    if (_host) return _host->content_scale();
    return _scale;
}

Vector2 Gui::get_canvas_size() const {
    const Vector2i w = get_window_size();
    return Vector2(float(w.x), float(w.y)) / get_content_scale();
}

std::string Gui::get_clipboard() const {
    if (_host) return _host->clipboard_get();
    return _clipboard;
}

void Gui::set_clipboard(const std::string& text) {
    if (_host)
        _host->clipboard_set(text);
    else
        _clipboard = text;
}

// --- layout -------------------------------------------------------------------------------------

void Gui::_layout(Control* c, Vector2 parent_size, bool placed_by_parent, bool visit, bool full) {
    if (!full && !visit && !c->_layout_self && !c->_layout_below) return;
    if (!placed_by_parent) c->_compute_from_anchors(parent_size);
    // Marks left on a hidden control stay until it shows (showing marks it again anyway).
    if (!c->is_visible()) return;
    const bool container = c->is<Container>();
    bool sort = full || c->_layout_self || c->get_size() != c->_laid_size;
    const int count = c->get_child_count();
    if (!sort && container)
        for (int i = 0; i < count && !sort; ++i)
            if (Control* child = c->get_child(i)->as<Control>())
                sort =
                    child->_layout_self || (child->_layout_below &&
                                            child->get_combined_minimum_size() != child->_laid_min);
    // Cleared before the children run: what they mark while laid out (a wrapping label that
    // found its height) marks this control again for the next pass.
    c->_layout_self = false;
    c->_layout_below = false;
    const bool resized = c->get_size() != c->_laid_size;
    if (sort) {
        if (container)
            for (int i = 0; i < count; ++i)
                if (Control* child = c->get_child(i)->as<Control>())
                    child->_laid_min = child->get_combined_minimum_size();
        c->_sort_children();
        if (container) static_cast<Container*>(c)->sort_children.emit();
        c->_laid_size = c->get_size();
    }
    // Counted again: code run by the sort may have added or removed children.
    for (int i = 0; i < c->get_child_count(); ++i) {
        Node* n = c->get_child(i);
        if (auto* child = n->as<Control>()) {
            if (child->is_set_as_top_level())
                _layout(child, get_canvas_size(), false, false, full);
            else
                _layout(child, c->get_size(), container, container ? sort : resized, full);
        } else {
            std::vector<Node*> stack{n};
            while (!stack.empty()) {
                Node* m = stack.back();
                stack.pop_back();
                for (int k = 0; k < m->get_child_count(); ++k) {
                    Node* kn = m->get_child(k);
                    if (auto* kc = kn->as<Control>())
                        _layout(kc, get_canvas_size(), false, false, full);
                    else
                        stack.push_back(kn);
                }
            }
        }
    }
    // A child whose minimum moved while it was laid out needs this container once more.
    if (container)
        for (int i = 0; i < c->get_child_count(); ++i)
            if (Control* child = c->get_child(i)->as<Control>();
                child && child->is_visible() && !child->is_set_as_top_level() &&
                child->get_combined_minimum_size() != child->_laid_min) {
                c->_mark_layout_dirty();
                break;
            }
}

std::vector<Control*> Gui::_roots() const {
    std::vector<Control*> out;
    std::vector<Node*> stack{_tree.root()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        auto children = n->get_children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (auto* c = (*it)->as<Control>())
                out.push_back(c);
            else
                stack.push_back(*it);
        }
    }
    return out;
}

void Gui::_layout_all() {
    const Vector2 canvas = get_canvas_size();
    if (canvas != _last_canvas) {
        _last_canvas = canvas;
        _layout_dirty = true;
    }
    if (_theme_contents != Theme::contents_generation()) {
        _theme_contents = Theme::contents_generation();
        _layout_dirty = true;
    }
    // Text that wraps changes its minimum height with its width: a few passes let that settle.
    for (int pass = 0; pass < 4 && (_layout_dirty || _layout_pending); ++pass) {
        const bool full = _layout_dirty;
        _layout_dirty = false;
        _layout_pending = false;
        for (Control* c : _roots()) _layout(c, canvas, false, false, full);
        if (_tooltip) _layout(_tooltip.get(), canvas, false, false, full);
        if (_drag.preview) _layout(_drag.preview.get(), canvas, false, false, full);
    }
    _layout_dirty = false;
    _layout_pending = false;
}

namespace {

// Items in draw order; popup buckets last (flagged), then tooltip and preview.
std::vector<Item> gather_items(SceneTree& tree, const std::vector<Control*>& popups,
                               Control* tooltip, Control* preview) {
    // About as many as last time: the walk does not grow the list item by item.
    static size_t expected = 0;
    Gatherer g(popups);
    const int base = g.new_bucket(0);
    g.buckets[size_t(base)].items.reserve(expected);
    g.node(tree.root(), base, Ctx{});
    g.finish(base);
    std::stable_sort(g.buckets.begin(), g.buckets.end(),
                     [](const Bucket& a, const Bucket& b) { return a.layer < b.layer; });
    std::vector<Item> out;
    if (g.buckets.size() == 1) {
        out = std::move(g.buckets[0].items);
        for (auto& it : out) it.bucket = -1;
    } else {
        for (auto& b : g.buckets)
            for (auto& it : b.items) {
                it.bucket = -1;
                out.push_back(it);
            }
    }
    expected = out.size() + 16;
    for (size_t i = 0; i < popups.size(); ++i) {
        if (!popups[i]->is_visible_in_tree()) continue;
        Gatherer pg(popups);
        const int pb = pg.new_bucket(0);
        pg.control(popups[i], pb, Ctx{});
        pg.finish(pb);
        for (auto& it : pg.buckets[0].items) {
            it.bucket = int(i);
            out.push_back(it);
        }
    }
    for (Control* extra : {tooltip, preview}) {
        if (!extra || !extra->is_visible()) continue;
        Gatherer eg(popups);
        const int eb = eg.new_bucket(0);
        eg.control(extra, eb, Ctx{});
        for (auto& it : eg.buckets[0].items) {
            it.bucket = -2;
            out.push_back(it);
        }
    }
    return out;
}

}  // namespace

std::vector<Control*> Gui::draw_order() const {
    std::vector<Control*> popups;
    for (auto& p : _popups)
        if (Control* c = p.control.get()) popups.push_back(c);
    std::vector<Control*> out;
    for (auto& it : gather_items(_tree, popups, _tooltip.get(), _drag.preview.get()))
        out.push_back(it.control);
    return out;
}

void Gui::_redraw(const std::vector<Control*>& controls) {
    for (Control* c : controls) {
        if (!c->_redraw) continue;
        c->_records.clear();
        c->_draw();
        c->draw.emit();
        c->_redraw = false;
        c->_mesh_serial = 0;
    }
}

void Gui::update() {
    _layout_all();
    if (_redraw_pending) {
        std::vector<Control*> popups;
        for (auto& p : _popups)
            if (Control* c = p.control.get()) popups.push_back(c);
        auto items = gather_items(_tree, popups, _tooltip.get(), _drag.preview.get());
        std::vector<Control*> controls;
        controls.reserve(items.size());
        for (auto& it : items) controls.push_back(it.control);
        _redraw(controls);
    }
    _redraw_pending = false;
}

void Gui::_frame_keys(std::vector<FrameCache::Key>& key) {
    _layout_all();
    const float scale = get_content_scale();
    std::vector<Control*> popups;
    for (auto& p : _popups)
        if (Control* c = p.control.get()) popups.push_back(c);
    auto items = gather_items(_tree, popups, _tooltip.get(), _drag.preview.get());
    key.clear();
    key.reserve(items.size());
    const uint64_t gen = GlyphAtlas::get().generation();
    static uint64_t mesh_serial = 0;
    for (auto& it : items) {
        Control* c = it.control;
        if (c->_redraw) {
            c->_records.clear();
            c->_draw();
            c->draw.emit();
            c->_redraw = false;
            c->_mesh_serial = 0;
        }
        if (it.clipped && !it.clip.has_area()) continue;
        if (c->_records.empty()) continue;
        // Whether the mesh is current is kept on the control: a steady frame need not touch
        // two thousand meshes to learn that they are.
        if (!c->_mesh_serial || c->_mesh_scale != scale || c->_mesh_generation != gen) {
            if (!c->_mesh) c->_mesh = std::make_unique<CanvasMesh>();
            CanvasMesh& m = *c->_mesh;
            CanvasTessellator::build(c->_records, scale, m);
            m.scale = scale;
            m.atlas_generation = gen;
            m.valid = true;
            m.serial = ++mesh_serial;
            c->_mesh_serial = m.serial;
            c->_mesh_scale = scale;
            c->_mesh_generation = gen;
        }
        FrameCache::Key k;
        k.mesh = c->_mesh.get();
        k.serial = c->_mesh_serial;
        if (it.clipped)
            k.clip = {it.clip.position.x * scale, it.clip.position.y * scale,
                      it.clip.size.x * scale, it.clip.size.y * scale};
        k.origin = glm::round(it.origin * scale);
        k.modulate = it.modulate;
        if ((k.material = c->get_material())) {
            const Vector2 sz = c->get_size() * scale;
            k.material_rect = {k.origin.x, k.origin.y, sz.x, sz.y};
        }
        key.push_back(std::move(k));
    }
    _redraw_pending = false;
}

void Gui::fill(DrawList& list) {
    if (list.commands.empty()) {
        list = frame();
        return;
    }
    // Appended to what the list already holds: nothing of the last frame can be reused.
    std::vector<FrameCache::Key> key;
    _frame_keys(key);
    for (FrameCache::Key& k : key)
        CanvasTessellator::emit(*k.mesh, k.origin, k.modulate, k.clip, list, k.material,
                                k.material_rect);
    GlyphAtlas::get().flush();
    _frames.reset();
}

const DrawList& Gui::frame() {
    _frame_keys(_frames.next_keys());
    return _frames.build();
}

// --- hit testing --------------------------------------------------------------------------------

Control* Gui::find_control_at(Vector2 p) const {
    std::vector<Control*> popups;
    int exclusive_from = -1;
    for (size_t i = 0; i < _popups.size(); ++i)
        if (Control* c = _popups[i].control.get()) {
            if (_popups[i].exclusive) exclusive_from = int(popups.size());
            popups.push_back(c);
        }
    auto items = gather_items(_tree, popups, nullptr, nullptr);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (exclusive_from >= 0 && it->bucket < exclusive_from) return nullptr;
        Control* c = it->control;
        if (c->get_mouse_filter() == Control::MOUSE_FILTER_IGNORE) continue;
        if (it->clipped && !it->clip.has_point(p)) continue;
        if (c->has_point(p - it->origin)) return c;
    }
    return nullptr;
}

// --- focus, hover, popups -----------------------------------------------------------------------

void Gui::_set_focus(Control* c) {
    Control* old = _focus.get();
    if (old == c) return;
    _focus = Weak<Control>(c);
    if (old) {
        old->notification(Control::NOTIFICATION_FOCUS_EXIT);
        old->focus_exited.emit();
        old->queue_redraw();
    }
    if (c && _focus.get() == c) {
        c->notification(Control::NOTIFICATION_FOCUS_ENTER);
        c->focus_entered.emit();
        c->queue_redraw();
    }
}

void Gui::_set_hovered(Control* c) {
    Control* old = _hovered.get();
    if (old == c) return;
    _hovered = Weak<Control>(c);
    if (old) {
        old->notification(Control::NOTIFICATION_MOUSE_EXIT);
        old->mouse_exited.emit();
    }
    if (c) {
        c->notification(Control::NOTIFICATION_MOUSE_ENTER);
        c->mouse_entered.emit();
    }
    _hide_tooltip();
    _hover_since = Clock::seconds();
}

void Gui::_control_exiting(Control* c) {
    auto inside = [c](Control* x) { return x && (x == c || c->is_ancestor_of(x)); };
    if (inside(_focus.get())) _set_focus(nullptr);
    if (inside(_hovered.get())) _hovered.reset();
    if (inside(_mouse_capture.get())) _mouse_capture.reset();
    if (inside(_tooltip_for.get())) _hide_tooltip();
    std::erase_if(_popups,
                  [&](const Popup& p) { return !p.control.get() || inside(p.control.get()); });
}

void Gui::push_popup(Control* popup, bool exclusive) {
    remove_popup(popup);
    _popups.push_back({Weak<Control>(popup), exclusive});
    _hide_tooltip();
    if (popup) popup->_mark_layout_dirty();
}

void Gui::remove_popup(Control* popup) {
    std::erase_if(_popups,
                  [&](const Popup& p) { return !p.control.get() || p.control.get() == popup; });
}

bool Gui::has_exclusive_popup() const {
    for (auto& p : _popups)
        if (p.exclusive && p.control.get()) return true;
    return false;
}

Control* Gui::get_top_popup() const {
    for (auto it = _popups.rbegin(); it != _popups.rend(); ++it)
        if (Control* c = it->control.get()) return c;
    return nullptr;
}

void Gui::_close_popups_outside(Vector2 p) {
    // Plain popups above the topmost exclusive one close unless the click is inside them.
    while (!_popups.empty()) {
        Popup& top = _popups.back();
        Control* c = top.control.get();
        if (!c) {
            _popups.pop_back();
            continue;
        }
        if (top.exclusive || c->get_global_rect().has_point(p)) break;
        _popups.pop_back();
        c->hide();
    }
}

// --- tooltips -----------------------------------------------------------------------------------

void Gui::_on_frame() {
    Control* h = _hovered.get();
    if (!h || _tooltip || _drag.active || _mouse_capture.get()) return;
    if (Clock::seconds() - _hover_since < _tooltip_delay) return;
    _show_tooltip();
}

void Gui::_show_tooltip() {
    Control* h = _hovered.get();
    if (!h) return;
    const std::string text = h->get_tooltip(_mouse - h->get_global_position());
    if (text.empty()) return;
    std::unique_ptr<Control> tip;
    if (h->make_custom_tooltip) tip = h->make_custom_tooltip(text);
    if (!tip) {
        auto panel = std::make_unique<PanelContainer>();
        panel->set_name("Tooltip");
        panel->set_theme_type_variation("TooltipPanel");
        auto* label = panel->add_child<Label>(text);
        label->set_theme_type_variation("TooltipLabel");
        tip = std::move(panel);
    }
    tip->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    tip->_held_by = this;
    _tooltip_text = text;
    _tooltip = std::move(tip);
    _tooltip_for = Weak<Control>(h);
    // Placed after its size is known: below-right of the pointer, kept on the canvas.
    _tooltip->_mark_layout_dirty();
    _layout_all();
    const Vector2 canvas = get_canvas_size();
    const Vector2 size = _tooltip->get_size();
    Vector2 pos = _mouse + Vector2(12.0f, 16.0f);
    if (pos.x + size.x > canvas.x) pos.x = std::max(0.0f, canvas.x - size.x);
    if (pos.y + size.y > canvas.y) pos.y = std::max(0.0f, _mouse.y - size.y - 4.0f);
    _tooltip->set_position(pos);
    _redraw_pending = true;
}

void Gui::_hide_tooltip() {
    _tooltip.reset();
    _tooltip_text.clear();
    _tooltip_for.reset();
}

// --- drag and drop ------------------------------------------------------------------------------

void Gui::_start_drag(Control* source, const Variant& data, std::unique_ptr<Control> preview) {
    _drag.active = true;
    _drag.successful = false;
    _drag.data = data;
    _drag.source = Weak<Control>(source);
    if (preview) _set_drag_preview(std::move(preview));
    _hide_tooltip();
    if (source) source->notification(Control::NOTIFICATION_DRAG_BEGIN);
}

void Gui::_set_drag_preview(std::unique_ptr<Control> preview) {
    if (!preview) return;
    preview->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    preview->_held_by = this;
    _drag.preview = std::move(preview);
    _drag.preview->set_position(_mouse);
    _drag.preview->_mark_layout_dirty();
}

void Gui::_end_drag(Vector2 p) {
    bool ok = false;
    for (Control* c = find_control_at(p); c && !ok;
         c = c->is_set_as_top_level() ? nullptr : c->get_parent_control()) {
        const Vector2 local = p - c->get_global_position();
        if (c->_can_drop_data(local, _drag.data)) {
            c->_drop_data(local, _drag.data);
            ok = true;
        }
    }
    _drag.successful = ok;
    const Variant data = _drag.data;
    if (Control* s = _drag.source.get()) s->notification(Control::NOTIFICATION_DRAG_END);
    _drag.active = false;
    _drag.preview.reset();
    _drag.data = Variant();
    _drag.source.reset();
    drag_ended.emit(data, ok);
}

// --- input --------------------------------------------------------------------------------------

namespace {

std::unique_ptr<InputEvent> localized(const InputEvent& ev, Vector2 local) {
    if (ev.kind() == InputEvent::MOUSE_BUTTON) {
        auto e =
            std::make_unique<InputEventMouseButton>(static_cast<const InputEventMouseButton&>(ev));
        e->position = local;
        e->handled = false;
        return e;
    }
    if (ev.kind() == InputEvent::MOUSE_MOTION) {
        auto e =
            std::make_unique<InputEventMouseMotion>(static_cast<const InputEventMouseMotion&>(ev));
        e->position = local;
        e->handled = false;
        return e;
    }
    return nullptr;
}

}  // namespace

bool Gui::_deliver(Control* target, const InputEvent& ev, Vector2 canvas_pos, bool mouse) {
    for (Control* c = target; c;) {
        if (!c->is_visible_in_tree()) break;
        const bool skip = mouse && c->get_mouse_filter() == Control::MOUSE_FILTER_IGNORE;
        if (!skip) {
            Weak<Control> alive(c);
            _event_accepted = false;
            if (mouse) {
                auto local = localized(ev, canvas_pos - c->get_global_position());
                c->gui_input.emit(*local);
                if (alive.get()) c->_gui_input(*local);
                if (local->handled) _event_accepted = true;
            } else {
                c->gui_input.emit(ev);
                if (alive.get()) c->_gui_input(ev);
                if (ev.handled) _event_accepted = true;
            }
            if (_event_accepted) return true;
            if (!alive.get()) return true;
            if (mouse && c->get_mouse_filter() == Control::MOUSE_FILTER_STOP) return true;
        }
        if (c->is_set_as_top_level()) break;
        c = c->get_parent_control();
    }
    return false;
}

bool Gui::input(const InputEvent& event) {
    update();
    const float scale = get_content_scale();
    bool used = false;
    switch (event.kind()) {
        case InputEvent::MOUSE_BUTTON: {
            auto& mb = static_cast<const InputEventMouseButton&>(event);
            used = _mouse_event(event, mb.position / scale, mb.button, mb.pressed, false);
            break;
        }
        case InputEvent::MOUSE_MOTION: {
            auto& mm = static_cast<const InputEventMouseMotion&>(event);
            used = _mouse_event(event, mm.position / scale, MouseButton::NONE, false, true);
            break;
        }
        case InputEvent::KEY:
        case InputEvent::TEXT:
        case InputEvent::ACTION:
        case InputEvent::BACK:
            used = _key_event(event);
            break;
        default:
            break;
    }
    if (used) event.handled = true;
    return used;
}

bool Gui::_mouse_event(const InputEvent& ev, Vector2 p, MouseButton button, bool pressed,
                       bool is_motion) {
    _mouse = p;
    if (is_motion) {
        Control* cap = _mouse_capture.get();
        if (cap && !_drag.active && !_drag_checked &&
            glm::distance(p, _press_pos) > DRAG_THRESHOLD) {
            _drag_checked = true;
            for (Control* c = cap; c;) {
                Variant data = c->_get_drag_data(_press_pos - c->get_global_position());
                if (!data.is_nil()) {
                    _start_drag(c, data, nullptr);
                    break;
                }
                if (c->get_mouse_filter() == Control::MOUSE_FILTER_STOP || c->is_set_as_top_level())
                    break;
                c = c->get_parent_control();
            }
        }
        if (_drag.active) {
            if (_drag.preview) _drag.preview->set_position(p);
            _set_hovered(find_control_at(p));
            _hide_tooltip();
            return true;
        }
        if (cap) return _deliver(cap, ev, p, true);
        Control* target = find_control_at(p);
        if (target != _hovered.get()) {
            _set_hovered(target);
        } else if (target && _tooltip) {
            // A control with parts (rich text, lists) tells another tip for another part: the
            // old one goes and the delay starts again.
            if (target->get_tooltip(p - target->get_global_position()) != _tooltip_text) {
                _hide_tooltip();
                _hover_since = Clock::seconds();
            }
        }
        return target ? _deliver(target, ev, p, true) : false;
    }

    const bool wheel = button >= MouseButton::WHEEL_UP;
    if (pressed) {
        _hide_tooltip();
        if (_drag.active && !wheel) {
            _end_drag(p);
            return true;
        }
        if (!_popups.empty() && !wheel) {
            Control* under = find_control_at(p);
            bool in_popup = false;
            for (auto& pp : _popups)
                if (Control* pc = pp.control.get();
                    pc && under && (pc == under || pc->is_ancestor_of(under)))
                    in_popup = true;
            if (!in_popup) {
                const size_t before = _popups.size();
                _close_popups_outside(p);
                if (_popups.size() != before || has_exclusive_popup()) return true;
            }
        }
        Control* target = find_control_at(p);
        if (!wheel) {
            _mouse_capture = Weak<Control>(target);
            _capture_button = button;
            _press_pos = p;
            _drag_checked = false;
            if (target && target->get_focus_mode() != Control::FOCUS_NONE) target->grab_focus();
        }
        return target ? _deliver(target, ev, p, true) : false;
    }
    // Release.
    if (_drag.active) {
        if (button == _capture_button || !_mouse_capture.get()) {
            _end_drag(p);
            _mouse_capture.reset();
        }
        return true;
    }
    Control* target = _mouse_capture.get();
    const bool captured = target != nullptr;
    if (!target) target = find_control_at(p);
    bool used = target ? _deliver(target, ev, p, true) : false;
    if (button == _capture_button) {
        _mouse_capture.reset();
        _capture_button = MouseButton::NONE;
        Control* now = find_control_at(p);
        if (now != _hovered.get()) _set_hovered(now);
    }
    return used || captured;
}

bool Gui::_key_event(const InputEvent& ev) {
    Control* focus = _focus.get();
    // Under a modal window only the popups from it up may take keys: a field behind it must
    // not be typed into.
    if (focus && has_exclusive_popup()) {
        size_t from = _popups.size();
        while (from > 0 && !_popups[from - 1].exclusive) --from;
        bool inside = false;
        for (size_t i = from - 1; i < _popups.size() && !inside; ++i)
            if (Control* p = _popups[i].control.get())
                inside = p == focus || p->is_ancestor_of(focus);
        if (!inside) focus = nullptr;
    }
    if (focus && focus->is_visible_in_tree() && _deliver(focus, ev, {}, false)) return true;
    const bool modal = has_exclusive_popup();
    if (ev.kind() != InputEvent::KEY) return modal && ev.kind() == InputEvent::TEXT;
    auto& k = static_cast<const InputEventKey&>(ev);
    if (!k.pressed) return modal;
    if (k.physical_key == Key::ESCAPE && !_popups.empty()) {
        if (Control* top = get_top_popup()) {
            top->hide();
            return true;
        }
    }
    if (!focus) return modal;
    Control* next = nullptr;
    switch (k.physical_key) {
        case Key::TAB:
            next = k.mods.shift ? focus->find_prev_valid_focus() : focus->find_next_valid_focus();
            break;
        case Key::LEFT:
            next = focus->find_valid_focus_neighbor(Control::SIDE_LEFT);
            break;
        case Key::RIGHT:
            next = focus->find_valid_focus_neighbor(Control::SIDE_RIGHT);
            break;
        case Key::UP:
            next = focus->find_valid_focus_neighbor(Control::SIDE_TOP);
            break;
        case Key::DOWN:
            next = focus->find_valid_focus_neighbor(Control::SIDE_BOTTOM);
            break;
        default:
            return modal;
    }
    if (next) next->grab_focus();
    return next != nullptr || k.physical_key == Key::TAB || modal;
}

}  // namespace engine
