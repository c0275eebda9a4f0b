#pragma once
// Control: the base of every interface element. It places itself by anchors and offsets inside
// its parent (or is placed by a container), has a minimum size, takes mouse and keyboard input
// routed by the Gui, reads its look from the theme and records its drawing. Each of those has
// its own file: control_placement.cpp, control_focus.cpp, control_theme.cpp, control_drawing.cpp.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/gfx/draw_list.h"
#include "engine/gui/draw_record.h"
#include "engine/gui/gui_enums.h"
#include "engine/gui/rect2.h"
#include "engine/input/input_event.h"
#include "engine/scene/node.h"

namespace engine {

struct CanvasMesh;
class Font;
class Gui;
class StyleBox;
class Theme;

class Control : public Node {
    ENGINE_NODE_KIND(Control, CONTROL)

public:
    enum Side { SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM };
    // How a container gives a child its cell: FILL takes the cell's whole width (or height),
    // EXPAND asks for a share of the spare room; without FILL the child keeps its minimum size
    // and sits at the start, centre or end of its cell.
    enum SizeFlags {
        SIZE_SHRINK_BEGIN = 0,
        SIZE_FILL = 1,
        SIZE_EXPAND = 2,
        SIZE_EXPAND_FILL = 3,
        SIZE_SHRINK_CENTER = 4,
        SIZE_SHRINK_END = 8,
    };
    // STOP takes the mouse event; PASS takes it and lets it go on to the parent when unhandled;
    // IGNORE is invisible to the mouse (its children are not).
    enum MouseFilter { MOUSE_FILTER_STOP, MOUSE_FILTER_PASS, MOUSE_FILTER_IGNORE };
    // CLICK: focus by mouse only; ALL: by mouse and by keyboard navigation.
    enum FocusMode { FOCUS_NONE, FOCUS_CLICK, FOCUS_ALL };
    enum GrowDirection { GROW_DIRECTION_BEGIN, GROW_DIRECTION_END, GROW_DIRECTION_BOTH };
    enum LayoutPreset {
        PRESET_TOP_LEFT,
        PRESET_TOP_RIGHT,
        PRESET_BOTTOM_LEFT,
        PRESET_BOTTOM_RIGHT,
        PRESET_CENTER_LEFT,
        PRESET_CENTER_TOP,
        PRESET_CENTER_RIGHT,
        PRESET_CENTER_BOTTOM,
        PRESET_CENTER,
        PRESET_LEFT_WIDE,
        PRESET_TOP_WIDE,
        PRESET_RIGHT_WIDE,
        PRESET_BOTTOM_WIDE,
        PRESET_VCENTER_WIDE,
        PRESET_HCENTER_WIDE,
        PRESET_FULL_RECT,
    };
    enum {
        NOTIFICATION_RESIZED = NOTIFICATION_PLATFORM + 100,
        NOTIFICATION_MOUSE_ENTER,
        NOTIFICATION_MOUSE_EXIT,
        NOTIFICATION_FOCUS_ENTER,
        NOTIFICATION_FOCUS_EXIT,
        NOTIFICATION_THEME_CHANGED,
        NOTIFICATION_VISIBILITY_CHANGED,
        NOTIFICATION_DRAG_BEGIN,
        NOTIFICATION_DRAG_END,
    };

    Control();
    explicit Control(std::string name);
    ~Control() override;

    // --- placement ------------------------------------------------------------------------------
    // Anchors are fractions of the parent's size (0 = left/top edge, 1 = right/bottom edge);
    // offsets are distances from them in interface units.
    void set_anchor(Side side, float anchor, bool keep_offset = false);
    float get_anchor(Side side) const { return _anchor[side]; }
    void set_offset(Side side, float offset);
    float get_offset(Side side) const { return _offset[side]; }
    void set_anchors_preset(LayoutPreset preset, bool keep_offsets = false);
    // Offsets for the preset from the current size (minimum size at least), margin from the edges.
    void set_offsets_preset(LayoutPreset preset, float margin = 0.0f);
    void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0.0f);
    // Which way the control grows when its minimum size is larger than its offsets allow.
    void set_h_grow_direction(GrowDirection d);
    void set_v_grow_direction(GrowDirection d);

    // Relative to the parent control (to the canvas for top-level controls). Setting them moves
    // the offsets; inside a container the container decides and overrides them.
    Vector2 get_position() const { return _rect.position; }
    void set_position(Vector2 position);
    Vector2 get_size() const { return _rect.size; }
    void set_size(Vector2 size);
    Rect2 get_rect() const { return _rect; }
    void set_rect(const Rect2& rect);
    Vector2 get_global_position() const;
    void set_global_position(Vector2 position);
    Rect2 get_global_rect() const { return {get_global_position(), _rect.size}; }
    // The parent control's size, or the canvas's.
    Vector2 get_parent_area_size() const;

    void set_custom_minimum_size(Vector2 size);
    Vector2 get_custom_minimum_size() const { return _custom_min; }
    // The control's own minimum (its content), without the custom one.
    Vector2 get_minimum_size() const { return _get_minimum_size(); }
    // The larger of the custom and own minimum sizes; what containers and anchors respect.
    Vector2 get_combined_minimum_size() const;
    // Content changed: the minimum size is recomputed and the layout redone.
    void update_minimum_size();

    void set_h_size_flags(int flags);
    int get_h_size_flags() const { return _h_flags; }
    void set_v_size_flags(int flags);
    int get_v_size_flags() const { return _v_flags; }
    void set_stretch_ratio(float ratio);
    float get_stretch_ratio() const { return _stretch_ratio; }

    // A top-level control is placed on the canvas, not inside its parent, and is not clipped by
    // it (popups, tooltips, drag previews, embedded windows).
    void set_as_top_level(bool on);
    bool is_set_as_top_level() const { return _top_level; }
    // Children (and this control's own drawing) are cut to its rectangle.
    void set_clip_contents(bool on);
    bool is_clipping_contents() const { return _clip_contents; }

    // --- visibility and colour ------------------------------------------------------------------
    void set_visible(bool visible);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible itself and every control up to the canvas (a hidden canvas layer hides too).
    bool is_visible_in_tree() const;
    // Multiplies the colour of this control and its children; self_modulate only this one.
    void set_modulate(const Color& c);
    Color get_modulate() const { return _modulate; }
    void set_self_modulate(const Color& c);
    Color get_self_modulate() const { return _self_modulate; }

    // --- focus ----------------------------------------------------------------------------------
    void set_focus_mode(FocusMode mode);
    FocusMode get_focus_mode() const { return _focus_mode; }
    void grab_focus();
    void release_focus();
    bool has_focus() const;
    // Keyboard navigation targets: a neighbour set by path wins, otherwise the next focusable
    // control in tree order (or the nearest one in that direction for the arrow keys).
    void set_focus_neighbor(Side side, const std::string& path);
    std::string get_focus_neighbor(Side side) const { return _focus_neighbor[side]; }
    void set_focus_next(const std::string& path) { _focus_next = path; }
    void set_focus_previous(const std::string& path) { _focus_prev = path; }
    Control* find_next_valid_focus() const;
    Control* find_prev_valid_focus() const;
    Control* find_valid_focus_neighbor(Side side) const;

    // --- mouse ----------------------------------------------------------------------------------
    void set_mouse_filter(MouseFilter filter) { _mouse_filter = filter; }
    MouseFilter get_mouse_filter() const { return _mouse_filter; }
    void set_tooltip_text(const std::string& text) { _tooltip = text; }
    const std::string& get_tooltip_text() const { return _tooltip; }
    // The tooltip at a local point; controls with parts (lists, rich text) answer per part.
    virtual std::string get_tooltip(Vector2 local_point) const;
    // A control to show as the tooltip instead of the themed label; nullptr for the default.
    std::function<std::unique_ptr<Control>(const std::string& text)> make_custom_tooltip;
    bool is_hovered() const;

    // --- input ----------------------------------------------------------------------------------
    // Marks the event being delivered as used, so it goes no further (neither to parents nor to
    // the scene).
    void accept_event();
    // Whether a local point is inside the control for the mouse.
    virtual bool has_point(Vector2 local_point) const;
    Signal<const InputEvent&> gui_input;

    // --- drag and drop --------------------------------------------------------------------------
    // Code that is not a subclass may supply the drag hooks instead of overriding them.
    void set_drag_forwarding(std::function<Variant(Vector2)> get_drag_data,
                             std::function<bool(Vector2, const Variant&)> can_drop_data,
                             std::function<void(Vector2, const Variant&)> drop_data);
    // Shown under the mouse while the drag lasts (only from inside get_drag_data).
    void set_drag_preview(std::unique_ptr<Control> preview);
    // Starts a drag now, as if the mouse had dragged this control.
    void force_drag(const Variant& data, std::unique_ptr<Control> preview = nullptr);
    // In NOTIFICATION_DRAG_END: whether someone took the drop.
    bool is_drag_successful() const;

    // --- theme ----------------------------------------------------------------------------------
    void set_theme(std::shared_ptr<Theme> theme);
    const std::shared_ptr<Theme>& get_theme() const { return _theme; }
    // A theme type whose items are looked up before the class's own ("BotonOro" for a Button).
    void set_theme_type_variation(const std::string& type);
    const std::string& get_theme_type_variation() const { return _type_variation; }

    void add_theme_stylebox_override(const std::string& name, std::shared_ptr<const StyleBox> sb);
    void add_theme_color_override(const std::string& name, const Color& color);
    void add_theme_constant_override(const std::string& name, int value);
    void add_theme_font_override(const std::string& name, std::shared_ptr<Font> font);
    void add_theme_font_size_override(const std::string& name, int size);
    void add_theme_icon_override(const std::string& name, TextureRef icon);
    void remove_theme_override(const std::string& name);

    // Lookup order: this control's overrides, then the themes from here up the tree, then the
    // project theme, then the fallback theme; in each, the variation and its bases, then the
    // class and its bases. type names one type to look in instead.
    std::shared_ptr<const StyleBox> get_theme_stylebox(const std::string& name,
                                                       const std::string& type = "") const;
    Color get_theme_color(const std::string& name, const std::string& type = "") const;
    int get_theme_constant(const std::string& name, const std::string& type = "") const;
    std::shared_ptr<Font> get_theme_font(const std::string& name,
                                         const std::string& type = "") const;
    int get_theme_font_size(const std::string& name, const std::string& type = "") const;
    // nullptr when no theme has the icon.
    TextureRef get_theme_icon(const std::string& name, const std::string& type = "") const;
    bool has_theme_color(const std::string& name, const std::string& type = "") const;
    bool has_theme_stylebox(const std::string& name, const std::string& type = "") const;
    bool has_theme_constant(const std::string& name, const std::string& type = "") const;
    // The theme types this control reads, most specific first ("CheckBox", "Button").
    std::vector<std::string> get_theme_type_list() const;

    // --- drawing --------------------------------------------------------------------------------
    // Records are rebuilt (by _draw and the draw signal) before the next frame is drawn.
    void queue_redraw();
    // The records of the last drawing, in local coordinates. Up to date after Gui::update().
    const std::vector<DrawRecord>& get_draw_records() const { return _records; }
    // Emitted while the records are rebuilt, after _draw(): connected code draws with draw_*.
    Signal<> draw;

    void draw_line(Vector2 from, Vector2 to, const Color& color, float width = -1.0f,
                   bool antialiased = true);
    void draw_polyline(const std::vector<Vector2>& points, const Color& color, float width = -1.0f,
                       bool antialiased = true, bool closed = false);
    // Angles in radians, clockwise on screen from +x; point_count points along the arc.
    void draw_arc(Vector2 center, float radius, float start_angle, float end_angle, int point_count,
                  const Color& color, float width = -1.0f, bool antialiased = true);
    void draw_colored_polygon(const std::vector<Vector2>& points, const Color& color,
                              bool antialiased = true);
    void draw_circle(Vector2 center, float radius, const Color& color, bool filled = true,
                     float width = -1.0f, bool antialiased = true);
    void draw_rect(const Rect2& rect, const Color& color, bool filled = true, float width = -1.0f,
                   bool antialiased = false);
    void draw_style_box(const std::shared_ptr<const StyleBox>& style_box, const Rect2& rect);
    // One line of text; the baseline starts at position.
    void draw_string(const std::shared_ptr<Font>& font, Vector2 position, std::string_view text,
                     int font_size, const Color& color, int outline_size = 0,
                     const Color& outline_color = Color(0, 0, 0, 1));
    void draw_texture_rect(const TextureRef& texture, const Rect2& rect, bool tile = false,
                           const Color& modulate = Color(1, 1, 1, 1));
    void draw_texture_rect_region(const TextureRef& texture, const Rect2& rect,
                                  const Rect2& src_region,
                                  const Color& modulate = Color(1, 1, 1, 1));

    // A game shader over this control's own drawing (not its children's); nullptr for the
    // plain look. Headless runs keep it on the draw commands.
    void set_material(CanvasMaterialRef material);
    const CanvasMaterialRef& get_material() const { return _material; }

    // The Gui of the control's tree, or of the tooltip or drag preview it is part of; nullptr
    // outside both.
    Gui* get_gui() const;

    // The parent when it is a control, or nullptr.
    Control* get_parent_control() const;

    Signal<> resized;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> minimum_size_changed;
    Signal<> visibility_changed;

protected:
    virtual Vector2 _get_minimum_size() const { return {0.0f, 0.0f}; }
    virtual void _draw() {}
    virtual void _gui_input(const InputEvent& event) { (void)event; }
    virtual Variant _get_drag_data(Vector2 at);
    virtual bool _can_drop_data(Vector2 at, const Variant& data) const;
    virtual void _drop_data(Vector2 at, const Variant& data);
    // Appends this class's theme type and then its bases'. Each subclass adds its own name first.
    virtual void _theme_types(std::vector<std::string>& out) const { out.push_back("Control"); }
    // Called when the rectangle changed size (after layout).
    virtual void _resized() {}
    // A container lays out its children here; plain controls keep them on their anchors.
    virtual void _sort_children() {}
    // Entering and leaving the tree are handled here: an override calls its base's.
    void _notification(int what) override;
    void _enter_tree() override;
    void _exit_tree() override;
    // Content and look changed: minimum size, layout and drawing are all redone.
    void _content_changed();

private:
    friend class Gui;
    friend class Container;

    void _compute_from_anchors(Vector2 parent_size);
    void _set_rect_internal(const Rect2& rect);
    void _record(DrawRecord rec);
    void _mark_layout_dirty() const;
    // Something of this control's look changed that its records do not hold (place, clip,
    // colour, material): its Gui puts the frame together again.
    void _mark_redraw() const;
    // One lookup for every kind of theme item: each Item (control_theme.cpp) names its
    // overrides, its cache, its theme table and what it falls back to.
    struct StyleBoxItem;
    struct ColorItem;
    struct ConstantItem;
    struct FontItem;
    struct FontSizeItem;
    struct IconItem;
    template <typename Item>
    typename Item::Value _theme_item(const std::string& name, const std::string& type) const;
    template <typename Item>
    bool _has_theme_item(const std::string& name, const std::string& type) const;
    // In the themes from here up, for the type list (or the given type's chain); nullptr if none.
    template <typename Item>
    const typename Item::Value* _find_theme_item(const std::string& name,
                                                 const std::string& type) const;

    float _anchor[4] = {0, 0, 0, 0};
    float _offset[4] = {0, 0, 0, 0};
    GrowDirection _h_grow = GROW_DIRECTION_END, _v_grow = GROW_DIRECTION_END;
    Rect2 _rect;
    Vector2 _custom_min{0.0f};
    mutable Vector2 _min_cache{0.0f};
    mutable bool _min_dirty = true;
    // Layout bookkeeping, so a change lays out only the controls it can move: _layout_self asks
    // for this control's rectangle and children to be redone, _layout_below says a descendant
    // asked. _laid_size is the size its children were last placed for, _laid_min the minimum
    // its container last placed it by.
    bool _layout_self = true;
    bool _layout_below = true;
    Vector2 _laid_size{-1.0f};
    Vector2 _laid_min{-1.0f};
    int _h_flags = SIZE_FILL, _v_flags = SIZE_FILL;
    float _stretch_ratio = 1.0f;
    bool _top_level = false;
    bool _clip_contents = false;
    bool _visible = true;
    Color _modulate{1, 1, 1, 1}, _self_modulate{1, 1, 1, 1};

    FocusMode _focus_mode = FOCUS_NONE;
    std::string _focus_neighbor[4];
    std::string _focus_next, _focus_prev;
    MouseFilter _mouse_filter = MOUSE_FILTER_STOP;
    std::string _tooltip;

    std::function<Variant(Vector2)> _fwd_get_drag;
    std::function<bool(Vector2, const Variant&)> _fwd_can_drop;
    std::function<void(Vector2, const Variant&)> _fwd_drop;

    std::shared_ptr<Theme> _theme;
    std::string _type_variation;
    struct Overrides;
    std::unique_ptr<Overrides> _overrides;
    struct ThemeCache;
    mutable std::unique_ptr<ThemeCache> _theme_cache;
    ThemeCache& _cache() const;

    // Set by the Gui on the tooltip and drag preview it holds outside the tree.
    Gui* _held_by = nullptr;

    std::vector<DrawRecord> _records;
    bool _redraw = true;
    CanvasMaterialRef _material;
    // Tessellated records, kept between frames; rebuilt with the records or a new scale.
    std::unique_ptr<CanvasMesh> _mesh;
    uint64_t _mesh_serial = 0;  // of the mesh built from the current records; 0: none yet
    float _mesh_scale = 0.0f;
    uint64_t _mesh_generation = 0;  // the glyph atlas's, when it was built
};

}  // namespace engine
