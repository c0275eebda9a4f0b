#pragma once
// Gui: the interface of one scene tree. It lays out the controls, routes input to them before
// the scene sees it (mouse to the control under the pointer, keys to the focused one), keeps
// focus, hover, tooltips, popups and drag and drop, and turns the drawing records of every
// visible control into one DrawList per frame for the backend. Layout is in gui_layout.cpp,
// input routing with focus and popups in gui_input.cpp, tooltips and drag and drop in
// gui_tooltip_drag.cpp; the frame kept between frames is a FrameCache.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/gfx/draw_list.h"
#include "engine/gui/control.h"
#include "engine/gui/frame_cache.h"
#include "engine/gui/gui_host.h"
#include "engine/scene/scene_tree.h"

namespace engine {

struct CanvasMesh;
class CanvasLayer;

class Gui : public Object, public InterfaceStage {
public:
    // Registers itself as the tree's interface input stage; one Gui per tree. Whoever draws
    // the window takes frame() each frame (engine/platform/gui_window.h wires both sides).
    explicit Gui(SceneTree& tree);
    ~Gui() override;
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    SceneTree& get_tree() const { return _tree; }

    // The window the interface is shown in; nullptr (the default) keeps size, scale and
    // clipboard here. The host outlives the Gui or is reset before it goes.
    void set_host(GuiHost* host) { _host = host; }
    GuiHost* get_host() const { return _host; }

    // The window in pixels (the host's when there is one) and the content scale: the canvas
    // every control lives in is the window divided by the scale.
    void set_window_size(Vector2i size) { _window_size = size; }
    Vector2i get_window_size() const;
    void set_content_scale(float scale);
    float get_content_scale() const;
    Vector2 get_canvas_size() const;
    // A fixed interface aspect (width over height): the canvas keeps it and sits centred in the
    // window, bars on the two sides that are too long. 0 (the default) fills the window; not
    // finite or negative: ignored with a warning.
    void set_canvas_aspect(float aspect);
    float get_canvas_aspect() const { return _aspect; }
    // Where the canvas' top-left corner lies in the window, in pixels: zero unless letterboxed.
    Vector2 get_canvas_origin() const;
    // Canvas units to window pixels and back: the one conversion input, drawing and synthetic
    // events share.
    Vector2 canvas_to_window(Vector2 canvas_point) const;
    Vector2 window_to_canvas(Vector2 window_point) const;

    // Lays out what changed and rebuilds the drawing records that are out of date.
    void update();
    // update() and then every visible control's drawing, layer by layer, as triangles.
    void fill(DrawList& list);
    // The same frame, kept by the Gui: what the backend draws. Valid until the next call.
    const DrawList& frame();
    // The interface's input stage: true when the event was used by a control.
    bool input(const InputEvent& event);

    Control* get_focus_owner() const { return _focus.get(); }
    Control* get_hovered() const { return _hovered.get(); }
    // The topmost control that takes the mouse at a canvas point, or nullptr.
    Control* find_control_at(Vector2 canvas_point) const;
    Vector2 get_mouse_position() const { return _mouse; }

    // Drag and drop: whether a drag is under way and what it carries.
    bool is_dragging() const { return _drag.active; }
    const Variant& get_drag_data() const { return _drag.data; }
    // Every drag that ends: its data, and whether a control took the drop (false also for a drop
    // on no control, so the game can act on drops outside every window).
    Signal<const Variant&, bool> drag_ended;

    // Tooltips show after the pointer rests this long on a control that has one.
    void set_tooltip_delay(double seconds) { _tooltip_delay = seconds; }
    // The control showing the current tooltip, or nullptr.
    Control* get_tooltip() const { return _tooltip.get(); }

    // Popups are drawn above every layer and take the mouse first. A click outside closes a
    // plain one (the click goes no further); an exclusive one keeps everything else from the
    // mouse until it closes.
    void push_popup(Control* popup, bool exclusive);
    void remove_popup(Control* popup);
    bool has_exclusive_popup() const;
    Control* get_top_popup() const;

    // The clipboard: the host's when there is one, else kept here.
    std::string get_clipboard() const;
    void set_clipboard(const std::string& text);

    // Draw order of visible controls: layers by number, then tree order (top-level controls
    // after the rest of their layer), then popups, tooltip and drag preview.
    std::vector<Control*> draw_order() const;

private:
    // What controls and canvas layers tell their Gui; no game code calls these.
    friend class CanvasLayer;
    friend class Control;
    // The Gui of the node's tree, or nullptr.
    static Gui* _of(const Node* n);
    void _set_focus(Control* c);
    void _control_exiting(Control* c);
    void _start_drag(Control* source, const Variant& data, std::unique_ptr<Control> preview);
    void _set_drag_preview(std::unique_ptr<Control> preview);
    bool _drag_successful() const { return _drag.successful; }

    struct Drag {
        bool active = false;
        bool successful = false;
        Variant data;
        Weak<Control> source;
        std::unique_ptr<Control> preview;
    };
    struct Popup {
        Weak<Control> control;
        bool exclusive = false;
    };
    void _layout_all();
    // Layout, drawing records and meshes brought up to date; what each visible control adds.
    void _frame_keys(std::vector<FrameCache::Key>& key);
    // placed_by_parent: a container set its rectangle. visit: look at it even unmarked (its
    // parent's size changed, or it was placed anew); full: redo everything below.
    void _layout(Control* c, Vector2 parent_size, bool placed_by_parent, bool visit, bool full);
    void _redraw(const std::vector<Control*>& controls);
    // The control's records made again by its drawing code.
    static void _draw_records(Control* c);
    std::vector<Control*> _roots() const;
    bool _mouse_event(const InputEvent& ev, Vector2 canvas_pos, MouseButton button, bool pressed,
                      bool is_motion);
    // To target, then up its parents until a control uses it (mouse events also stop at a
    // control whose filter is STOP).
    bool _deliver(Control* target, const InputEvent& ev, Vector2 canvas_pos, bool mouse);
    bool _key_event(const InputEvent& ev);
    void _set_hovered(Control* c);
    void _on_frame();
    void _show_tooltip();
    void _hide_tooltip();
    void _end_drag(Vector2 canvas_pos);
    void _close_popups_outside(Vector2 p);

    SceneTree& _tree;
    GuiHost* _host = nullptr;
    Vector2i _window_size{1280, 720};
    Vector2 _last_canvas{-1.0f};
    float _scale = 1.0f;
    float _aspect = 0.0f;
    Weak<Control> _focus;
    Weak<Control> _hovered;
    Weak<Control> _mouse_capture;  // received the press; gets motion and release
    MouseButton _capture_button = MouseButton::NONE;
    Vector2 _press_pos{0.0f};
    bool _drag_checked = false;
    Vector2 _mouse{-1.0f, -1.0f};
    Drag _drag;
    std::vector<Popup> _popups;
    double _tooltip_delay = 0.5;
    double _hover_since = 0.0;
    Weak<Control> _tooltip_for;
    std::unique_ptr<Control> _tooltip;
    std::string _tooltip_text;  // what the shown tooltip says
    std::string _clipboard;
    FrameCache _frames;
    mutable size_t _expected_items = 0;  // controls in the last walk, to reserve the next
    // What changed since the last frame. _layout_dirty lays out every control again; a control
    // that changed marks itself and its ancestors and sets _layout_pending, so only what it can
    // move is redone. Controls outside the tree mark nothing: entering marks them anew.
    bool _layout_dirty = true;
    bool _layout_pending = true;
    bool _redraw_pending = true;
    // Set by Control::accept_event() while an event is delivered.
    bool _event_accepted = false;
    uint64_t _theme_contents = 0;  // Theme::contents_generation() at the last layout
};

}  // namespace engine
