#pragma once
// Node: the building block of the scene tree. A node owns its children, takes part in each frame
// through virtual hooks, and owns the tweens and flows it starts: they end when it is freed.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/scene/flow.h"
#include "engine/scene/node_kind.h"

namespace engine {

class InputEvent;
class SceneTree;
class Tween;

class Node : public Object {
public:
    using KindClass = Node;
    static constexpr NodeKind KIND = NodeKind::NODE;

    // Who runs while the tree is paused. INHERIT takes the parent's mode (PAUSABLE at the root).
    enum ProcessMode {
        PROCESS_MODE_INHERIT,
        PROCESS_MODE_PAUSABLE,
        PROCESS_MODE_WHEN_PAUSED,
        PROCESS_MODE_ALWAYS,
        PROCESS_MODE_DISABLED,
    };

    // Sent to _notification(); the platform adds its own from NOTIFICATION_PLATFORM on.
    enum {
        NOTIFICATION_ENTER_TREE = 1,
        NOTIFICATION_EXIT_TREE = 2,
        NOTIFICATION_READY = 3,
        NOTIFICATION_PAUSED = 4,
        NOTIFICATION_UNPAUSED = 5,
        NOTIFICATION_PLATFORM = 1000,
    };

    Node();
    explicit Node(std::string name);
    ~Node() override;

    // Names never hold '/', ':', '.', '@', '%' or '"' (they would break paths); such characters
    // become '_'. A clash with a sibling gets a number: "Name", "Name2", "Name3".
    const std::string& get_name() const { return _name; }
    void set_name(std::string name);

    // --- children -------------------------------------------------------------------------------
    Node* get_parent() const { return _parent; }
    // Takes the child; returns it, or nullptr (with a warning) for a null child.
    Node* add_child(std::unique_ptr<Node> child);
    template <std::derived_from<Node> T, typename... Args>
    T* add_child(Args&&... args) {
        return static_cast<T*>(add_child(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // Takes the child now and adds it at the end of the frame, in the order of the deferred
    // calls; it is dropped with this node if this node is freed first. Outside a tree: at once.
    void add_child_deferred(std::unique_ptr<Node> child);
    // Gives the child back, out of the tree; nullptr when it is not a child of this node.
    std::unique_ptr<Node> remove_child(Node* child);
    void move_child(Node* child, int index);
    // The position among its siblings (-1 without a parent).
    int get_index() const;
    // A negative index counts from the end; out of range gives nullptr.
    Node* get_child(int index) const;
    int get_child_count() const { return int(_children.size()); }
    std::vector<Node*> get_children() const;
    bool is_ancestor_of(const Node* node) const;

    // Paths: "A/B" below this node, ".." for the parent, "." for itself, "/root/A" from the
    // tree's root. get_node() warns when nothing is there; get_node_or_null() does not.
    Node* get_node(std::string_view path) const;
    Node* get_node_or_null(std::string_view path) const;
    bool has_node(std::string_view path) const { return get_node_or_null(path) != nullptr; }
    template <typename T>
    T* get_node(std::string_view path) const {
        T* t = dynamic_cast<T*>(get_node(path));
        if (!t && get_node_or_null(path)) _warn_wrong_type(path);
        return t;
    }
    template <typename T>
    T* get_node_or_null(std::string_view path) const {
        return dynamic_cast<T*>(get_node_or_null(path));
    }
    // The first descendant (depth first, in child order) whose name matches; '*' and '?' are
    // wildcards. Only the direct children when recursive is false.
    Node* find_child(std::string_view pattern, bool recursive = true) const;
    // "/root/A/B" inside the tree; outside it, the path from the topmost ancestor ("A/B").
    std::string get_path() const;

    // --- kind -----------------------------------------------------------------------------------
    // Whether the node is a T, for the engine classes that name a kind (ENGINE_NODE_KIND); other
    // classes are asked with dynamic_cast.
    template <typename T>
    bool is() const {
        static_assert(std::is_same_v<typename T::KindClass, T>, "T names no kind of its own");
        return (_kinds & kind_bit(T::KIND)) != 0;
    }
    template <typename T>
    T* as() {
        return is<T>() ? static_cast<T*>(this) : nullptr;
    }
    template <typename T>
    const T* as() const {
        return is<T>() ? static_cast<const T*>(this) : nullptr;
    }
    uint32_t kind_mask() const { return _kinds; }

    // --- tree -----------------------------------------------------------------------------------
    bool is_inside_tree() const { return _inside; }
    SceneTree* get_tree() const { return _tree; }
    bool is_node_ready() const { return _ready_done; }

    // Groups are kept while out of the tree; the tree lists the members inside it.
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;
    const std::vector<std::string>& get_groups() const { return _groups; }

    // Free-form values attached to the node (e.g. marks that other code reads).
    void set_meta(const std::string& key, Variant value);
    Variant get_meta(const std::string& key, const Variant& def = Variant()) const;
    bool has_meta(const std::string& key) const;
    void remove_meta(const std::string& key);

    // Frees the node and its subtree at the end of the frame. Safe from inside its own hooks.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }
    // Runs fn at the end of the frame, unless the node is gone by then.
    void call_deferred(std::function<void()> fn);

    // --- processing -----------------------------------------------------------------------------
    void set_process_mode(ProcessMode mode);
    ProcessMode get_process_mode() const { return _process_mode; }
    // Whether the hooks run now (inside the tree, and allowed by pause and process mode).
    bool can_process() const;
    // Lower runs first in the frame; equal priorities keep tree order.
    void set_process_priority(int priority);
    int get_process_priority() const { return _priority; }
    // All on by default: a hook the class does not override costs one empty call.
    void set_process(bool on);
    bool is_processing() const { return _process_on; }
    void set_physics_process(bool on);
    bool is_physics_processing() const { return _physics_on; }
    void set_process_input(bool on);
    bool is_processing_input() const { return _input_on; }
    void set_process_unhandled_input(bool on);
    bool is_processing_unhandled_input() const { return _unhandled_on; }

    // A tween bound to this node: it pauses with the node and is killed when the node is freed.
    std::shared_ptr<Tween> create_tween();
    // Runs the flow now up to its first wait; it belongs to this node from then on.
    FlowHandle start_flow(Flow flow);
    // Live flows of this node.
    size_t flow_count() const { return _flows.size(); }

    void notification(int what) { _notification(what); }
    // To this node and then its whole subtree.
    void propagate_notification(int what);

    Signal<> tree_entered;
    Signal<> tree_exiting;  // still inside the tree
    Signal<> tree_exited;
    Signal<> ready_signal;
    Signal<Node*> child_entered_tree;
    Signal<Node*> child_exiting_tree;

    // The member that ENGINE_NODE_KIND adds: marks the node with its class's kind as it is built.
    // One type per kind, so the empty marks of a class and its bases can share one address.
    template <NodeKind K>
    struct KindMark {
        explicit KindMark(Node* node) { node->_kinds |= kind_bit(K); }
    };

protected:
    virtual void _enter_tree() {}
    // Once in the node's life, after its children are ready.
    virtual void _ready() {}
    // Children leave first, so a node still sees its parent here.
    virtual void _exit_tree() {}
    virtual void _process(double delta) { (void)delta; }
    virtual void _physics_process(double delta) { (void)delta; }
    // Set event.handled to stop the event going further.
    virtual void _input(const InputEvent& event) { (void)event; }
    virtual void _unhandled_input(const InputEvent& event) { (void)event; }
    virtual void _notification(int what) { (void)what; }

private:
    friend class SceneTree;
    friend class FlowState;
    friend class Tween;

    void _propagate_enter(SceneTree* tree);
    void _propagate_ready();
    void _propagate_exit();
    void _leave_tree_silently();
    void _lists_changed() const;
    std::string _unique_child_name(const std::string& wanted, const Node* except) const;
    Node* _child_named(std::string_view name) const;
    void _name_added(Node* child);
    void _name_removed(const Node* child);
    void _forget_flow(const FlowState* flow);
    void _warn_wrong_type(std::string_view path) const;
    ProcessMode _effective_mode() const;

    std::string _name;
    uint32_t _kinds = kind_bit(NodeKind::NODE);
    Node* _parent = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    // Built once a node has many children, so that naming and finding one stays cheap when
    // effects pile hundreds of like-named nodes under one parent.
    struct ChildNames;
    std::unique_ptr<ChildNames> _names;
    SceneTree* _tree = nullptr;
    bool _inside = false;
    bool _ready_done = false;
    bool _exiting = false;
    bool _queued_free = false;

    ProcessMode _process_mode = PROCESS_MODE_INHERIT;
    int _priority = 0;
    bool _process_on = true;
    bool _physics_on = true;
    bool _input_on = true;
    bool _unhandled_on = true;
    uint32_t _tree_order = 0;  // preorder position, refreshed with the tree's lists

    std::vector<std::string> _groups;
    std::vector<std::pair<std::string, Variant>> _meta;
    std::vector<std::weak_ptr<Tween>> _tweens;
    std::vector<std::shared_ptr<FlowState>> _flows;
};

}  // namespace engine
