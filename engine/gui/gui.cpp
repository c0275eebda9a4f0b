/*
 * Turns the controls of a scene tree into a draw list and finds the control under a point. Both
 * jobs start from gather_items, which flattens the tree into a back-to-front list with inherited
 * clip, colour and origin resolved. For a frame, layout runs first, then stale controls record
 * their drawing again, outdated meshes are rebuilt, and the resulting keys go to the frame cache
 * or straight into a caller's list. Hit testing walks the same kind of list backwards. Window
 * size, scale and clipboard come from the host when there is one, otherwise from the Gui's own
 * fields.
 */
#include "engine/gui/gui.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/core/log.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/canvas_tessellator.h"
#include "engine/gui/frame_cache.h"
#include "engine/gui/glyph_atlas.h"
#include "engine/gui/texture_loader.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {

// One control in draw order, with what its ancestors impose on it.
struct Item {
    Control* control;
    // In canvas units, and meaningful only when clipped is true.
    Rect2 clip;
    bool clipped;
    Color modulate;
    // The gatherer's bucket index during the walk; gather_items replaces it with -1 for the tree,
    // the popup's index for a popup, or -2 for the tooltip and preview.
    int bucket;
    Vector2 origin;  // global position
};

struct Bucket {
    int layer;
    int order;
    bool popup = false;
    bool exclusive = false;
    std::vector<Item> items;
    // Top-level controls met during the walk, held back until finish.
    std::vector<Control*> pending_top;
};

// What a parent passes down. A default one means no clip, no tint and the canvas origin.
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

    // Walks the children of n into bucket b. A hidden control or layer is skipped with its whole
    // subtree, and popups are left out because gather_items adds them later.
    void node(Node* n, int b, const Ctx& ctx) {
        for (int i = 0, count = n->get_child_count(); i < count; ++i) {
            Node* child = n->get_child(i);
            if (auto* c = child->as<Control>()) {
                if (!c->is_visible() || is_popup(c)) continue;
                if (c->is_set_as_top_level()) {
                    // Deferred so that it draws above the rest of the bucket; finish gives it a
                    // fresh context, so its parents' clip and modulate do not apply.
                    buckets[size_t(b)].pending_top.push_back(c);
                    continue;
                }
                control(c, b, ctx);
            } else if (auto* layer = child->as<CanvasLayer>()) {
                if (!layer->is_visible()) continue;
                // A layer gets its own bucket, to be sorted by layer number, and inherits nothing
                // from the nodes above it.
                const int nb = new_bucket(layer->get_layer());
                node(layer, nb, Ctx{});
                finish(nb);
            } else {
                // Controls below a plain node sit on the canvas, like get_global_position says.
                Ctx through = ctx;
                // Clip and modulate still pass through; only the origin starts over.
                through.origin = Vector2(0.0f);
                node(child, b, through);
            }
        }
    }

    // Adds the control before its children, so they draw over it. Modulate multiplies down the
    // tree, while self modulate touches this item alone: with alpha 0.5 on parent and child, the
    // child shows at 0.25, and a self modulate of 0.5 makes it 0.125 without changing its own
    // children.
    void control(Control* c, int b, const Ctx& ctx) {
        const Color mod = mul(ctx.modulate, c->get_modulate());
        Ctx inner = ctx;
        inner.modulate = mod;
        inner.origin = (c->is_set_as_top_level() ? Vector2(0.0f) : ctx.origin) + c->get_position();
        if (c->is_clipping_contents()) {
            const Rect2 r(inner.origin, c->get_size());
            // Nested clips only shrink. The control's own item takes this clip too, not just its
            // children.
            inner.clip = ctx.clipped ? ctx.clip.intersection(r) : r;
            inner.clipped = true;
        }
        buckets[size_t(b)].items.push_back(
            {c, inner.clip, inner.clipped, mul(mod, c->get_self_modulate()), b, inner.origin});
        node(c, b, inner);
    }

    // Top-level controls of the bucket, after the rest of it, in the order they were met.
    void finish(int b) {
        // The size is read again on each pass and items are reached by index, because control can
        // append further top-level controls to this same vector.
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
    // Held by reference, so the vector must outlive the gatherer.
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
    // The handler captures this, so it must not stay behind in the tree.
    _tree.set_gui_input_handler(nullptr);
    // Another Gui may have taken the stage since; its registration is left alone.
    if (_tree.get_interface_stage() == this) _tree.set_interface_stage(nullptr);
}

// Null outside a tree or when no stage is set. The cast is unchecked, so the tree's interface
// stage has to be a Gui.
Gui* Gui::_of(const Node* n) {
    SceneTree* t = n->get_tree();
    return t ? static_cast<Gui*>(t->get_interface_stage()) : nullptr;
}

Vector2i Gui::get_window_size() const {
    if (_host) return _host->window_size();
    return _window_size;
}

// Without a host, a scale that is zero, negative or not finite is ignored, because the canvas
// conversions divide by it.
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

// The largest area of the wanted aspect that fits the window, in canvas units. A 1920x1080 window
// at scale 2 is 960x540; aspect 1 narrows it to 540x540, and aspect 2 lowers it to 960x480. An
// aspect of 0 uses the whole window.
Vector2 Gui::get_canvas_size() const {
    const Vector2i w = get_window_size();
    const Vector2 full = Vector2(float(w.x), float(w.y)) / get_content_scale();
    if (!(_aspect > 0.0f) || !(full.x > 0.0f) || !(full.y > 0.0f)) return full;
    if (full.x > full.y * _aspect) return {full.y * _aspect, full.y};
    return {full.x, full.x / _aspect};
}

void Gui::set_canvas_aspect(float aspect) {
    // Zero passes and lifts the constraint.
    if (!std::isfinite(aspect) || aspect < 0.0f) {
        log_warning("[Gui] An interface aspect that is not a positive number; ignored.");
        return;
    }
    _aspect = aspect;
    _layout_dirty = true;
}

// Half of the space left over, in window pixels: 1920x1080 at scale 2 and aspect 1 leaves 840
// across, so the canvas starts at x = 420.
Vector2 Gui::get_canvas_origin() const {
    if (!(_aspect > 0.0f)) return Vector2(0.0f);
    const Vector2i w = get_window_size();
    // Whole pixels, so the letterboxed interface stays as sharp as a full one.
    return glm::floor((Vector2(float(w.x), float(w.y)) - get_canvas_size() * get_content_scale()) *
                      0.5f);
}

// With that origin of (420, 0) and scale 2, canvas point (10, 10) lands on window pixel (440, 20);
// window_to_canvas undoes it.
Vector2 Gui::canvas_to_window(Vector2 canvas_point) const {
    return get_canvas_origin() + canvas_point * get_content_scale();
}

Vector2 Gui::window_to_canvas(Vector2 window_point) const {
    return (window_point - get_canvas_origin()) / get_content_scale();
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

namespace {

// Items in draw order; popup buckets last (flagged), then tooltip and preview.
std::vector<Item> gather_items(size_t& expected, SceneTree& tree,
                               const std::vector<Control*>& popups, Control* tooltip,
                               Control* preview) {
    // About as many as last time: the walk does not grow the list item by item.
    Gatherer g(popups);
    const int base = g.new_bucket(0);
    g.buckets[size_t(base)].items.reserve(expected);
    g.node(tree.root(), base, Ctx{});
    g.finish(base);
    // The stable sort keeps layers of equal number in tree order. The base bucket was made first,
    // so it stays below other layers numbered 0, and negative layers go beneath it.
    std::stable_sort(g.buckets.begin(), g.buckets.end(),
                     [](const Bucket& a, const Bucket& b) { return a.layer < b.layer; });
    std::vector<Item> out;
    // With no visible canvas layer the list is moved out whole instead of copied.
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
    // The slack lets a few new controls appear before the next walk has to reallocate. Popups,
    // tooltip and preview are not counted.
    expected = out.size() + 16;
    for (size_t i = 0; i < popups.size(); ++i) {
        if (!popups[i]->is_visible_in_tree()) continue;
        Gatherer pg(popups);
        const int pb = pg.new_bucket(0);
        pg.control(popups[i], pb, Ctx{});
        pg.finish(pb);
        for (auto& it : pg.buckets[0].items) {
            // A hidden popup still uses up its index, so tags match positions in the popups
            // vector, which find_control_at relies on.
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
    for (auto& it :
         gather_items(_expected_items, _tree, popups, _tooltip.get(), _drag.preview.get()))
        out.push_back(it.control);
    return out;
}

void Gui::_redraw(const std::vector<Control*>& controls) {
    for (Control* c : controls)
        if (c->_redraw) _draw_records(c);
}

void Gui::_draw_records(Control* c) {
    std::vector<DrawRecord> old;
    // Leaves _records empty for the new drawing and keeps the previous ones for the comparison
    // below.
    old.swap(c->_records);
    c->_draw();
    c->draw.emit();
    c->_redraw = false;
    // Drawn as it was (a redraw that changed nothing it shows): the mesh and its place in the
    // frame stay, so a redraw of every control costs their records, not their triangles.
    if (c->_mesh_serial && c->_records == old &&
        CanvasTessellator::builds_same(*c->_mesh, c->_records))
        return;
    // Zero marks the mesh as out of date, and _frame_keys builds it again. Serials are incremented
    // before use, so a built mesh does not get zero.
    c->_mesh_serial = 0;
}

// Brings layout and draw records up to date without building meshes. Layout comes first, since
// drawing may depend on a control's size.
void Gui::update() {
    _layout_all();
    if (_redraw_pending) {
        std::vector<Control*> popups;
        for (auto& p : _popups)
            if (Control* c = p.control.get()) popups.push_back(c);
        auto items =
            gather_items(_expected_items, _tree, popups, _tooltip.get(), _drag.preview.get());
        std::vector<Control*> controls;
        controls.reserve(items.size());
        for (auto& it : items) controls.push_back(it.control);
        _redraw(controls);
    }
    _redraw_pending = false;
}

// Fills key in draw order, one entry for each control that has something to show, after refreshing
// its records and mesh where they are stale.
void Gui::_frame_keys(std::vector<FrameCache::Key>& key) {
    _layout_all();
    const float scale = get_content_scale();
    const Vector2 origin = get_canvas_origin();
    std::vector<Control*> popups;
    for (auto& p : _popups)
        if (Control* c = p.control.get()) popups.push_back(c);
    auto items = gather_items(_expected_items, _tree, popups, _tooltip.get(), _drag.preview.get());
    key.clear();
    key.reserve(items.size());
    // Resetting the atlas raises this number, so meshes built on the old glyph slots are rebuilt
    // below.
    const uint64_t gen = GlyphAtlas::get().generation();
    // Shared by every Gui, so no two builds of a mesh in any frame carry one serial.
    static uint64_t mesh_serial = 0;
    for (auto& it : items) {
        Control* c = it.control;
        if (c->_redraw) _draw_records(c);
        // Tested after the redraw above, so a control clipped away entirely still has its records
        // refreshed and its flag cleared.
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
        // A rebuilt mesh keeps its address, so the serial is what tells the cache that its content
        // changed.
        k.serial = c->_mesh_serial;
        if (it.clipped)
            k.clip = {origin.x + it.clip.position.x * scale, origin.y + it.clip.position.y * scale,
                      it.clip.size.x * scale, it.clip.size.y * scale};
        // Snapped to whole pixels after scaling: 10.3 at scale 1.5 is 15.45 and becomes 15. The
        // mesh is built without a position, so moving a control changes its key but needs no new
        // mesh.
        k.origin = origin + glm::round(it.origin * scale);
        k.modulate = it.modulate;
        // The rectangle is set only along with a material; otherwise a mere change of size would
        // make the keys differ.
        if ((k.material = c->get_material())) {
            const Vector2 sz = c->get_size() * scale;
            k.material_rect = {k.origin.x, k.origin.y, sz.x, sz.y};
        }
        key.push_back(std::move(k));
    }
    _redraw_pending = false;
}

// An empty list receives a copy of the cached frame; one with commands is appended to directly.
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
    // Building meshes may have written new glyphs, which must reach the page textures before the
    // list is drawn.
    GlyphAtlas::get().flush();
    // The next frame() after an append therefore emits everything anew.
    _frames.reset();
}

// The list belongs to _frames: a later frame() rebuilds it, and an appending fill() clears it.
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
            // The index in the compacted vector, not i, because entries whose control is gone are
            // dropped and the item tags count the same way. The last exclusive popup wins.
            if (_popups[i].exclusive) exclusive_from = int(popups.size());
            popups.push_back(c);
        }
    auto items = gather_items(_expected_items, _tree, popups, nullptr, nullptr);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // Going from front to back, everything from here on lies beneath the exclusive popup. With
        // popups A, B (exclusive) and C, the limit is 1: C and B are tested, then A with tag 0, or
        // the tree with -1, ends the search.
        if (exclusive_from >= 0 && it->bucket < exclusive_from) return nullptr;
        Control* c = it->control;
        if (c->get_mouse_filter() == Control::MOUSE_FILTER_IGNORE) continue;
        if (it->clipped && !it->clip.has_point(p)) continue;
        // has_point works in the control's own coordinates, hence the subtraction.
        if (c->has_point(p - it->origin)) return c;
    }
    return nullptr;
}

}  // namespace engine
