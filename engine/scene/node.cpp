/*
 * Builds and edits a tree of nodes in which each parent owns its children through unique pointers
 * and a child holds a plain pointer back. Adding under a parent inside the tree first sends enter
 * through the new subtree from the top down, then ready from the bottom up; removing sends exit
 * from the bottom up before the child is handed back. Hooks may change the tree during these
 * walks, so the walks go over snapshots and check each entry again. Changes to order, priority or
 * processing flags mark the tree's lists dirty. Deferred work, groups, tweens and pause state go
 * through the SceneTree.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"

namespace engine {

namespace {

// Swaps characters one for one, so the length stays the same: "a/b.c" becomes "a_b_c". An empty
// name stays empty here; callers put "Node" in its place.
std::string clean_name(std::string name) {
    for (char& c : name)
        if (c == '/' || c == ':' || c == '.' || c == '@' || c == '%' || c == '"') c = '_';
    return name;
}

// '*' matches any run of characters, '?' any one.
bool glob_match(std::string_view pattern, std::string_view text) {
    // star is the position of the latest '*' in the pattern, and mark is where the text after its
    // run starts. Matching is greedy with a single point to fall back to, so there is no
    // recursion.
    size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest '*' swallows one more character and matching resumes just
            // after it. With "a*c" on "abbc", the run grows over both 'b's before 'c' matches.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Text is used up; the pattern matches only if nothing but stars was left in it.
    return p == pattern.size();
}

// Children as they were when a walk began: hooks may add, move or free nodes meanwhile.
struct Kid {
    Node* node;
    // Kept beside the pointer because the pointer may dangle later: look the id up in ObjectDB
    // before touching node.
    ObjectID id;
};
std::vector<Kid> snapshot(const std::vector<std::unique_ptr<Node>>& children) {
    std::vector<Kid> out;
    out.reserve(children.size());
    for (const auto& c : children) out.push_back({c.get(), c->get_instance_id()});
    return out;
}

constexpr std::string_view DIGITS = "0123456789";
// Past this many children a parent keeps an index of their names.
constexpr size_t INDEX_FROM = 32;

// Where a name's trailing number begins (its size when there is none worth reading: no digits,
// or more than 9 of them).
size_t number_cut(const std::string& name) {
    // For a name made of digits alone find_last_not_of gives npos, and adding 1 wraps it to 0, so
    // the whole name is the number. "Name7" gives 4.
    const size_t cut = name.find_last_not_of(DIGITS) + 1;
    // At most 9 digits also keeps std::stol within range where long has 32 bits.
    return name.size() - cut > 9 ? name.size() : cut;
}

}  // namespace

// Index over one parent's children. It reads a child's current _name, so a child must be removed
// before its name changes and added again afterwards.
struct Node::ChildNames {
    std::unordered_map<std::string, Node*> by_name;
    // Numbered names ("Name7") by stem ("Name"): how many siblings carry each number ("Name7"
    // and "Name07" are both 7).
    std::unordered_map<std::string, std::map<long, int>> numbers;

    void add(Node* c) {
        // emplace leaves an existing entry alone, so the first child added under a name keeps it.
        by_name.emplace(c->_name, c);
        const size_t cut = number_cut(c->_name);
        if (cut < c->_name.size())
            ++numbers[c->_name.substr(0, cut)][std::stol(c->_name.substr(cut))];
    }
    void remove(const Node* c) {
        auto it = by_name.find(c->_name);
        // The pointer is compared too, so removing one node can't drop an entry that belongs to
        // another of the same name.
        if (it != by_name.end() && it->second == c) by_name.erase(it);
        const size_t cut = number_cut(c->_name);
        if (cut == c->_name.size()) return;
        auto stem = numbers.find(c->_name.substr(0, cut));
        if (stem == numbers.end()) return;
        auto n = stem->second.find(std::stol(c->_name.substr(cut)));
        // Counts matter because "Name7" and "Name07" share the number 7: it is given up only when
        // the last of them goes. Erasing spent numbers keeps the map's last key equal to the
        // highest number in use.
        if (n != stem->second.end() && --n->second == 0) stem->second.erase(n);
        if (stem->second.empty()) numbers.erase(stem);
    }
};

Node::Node() = default;
Node::Node(std::string name) : _name(clean_name(std::move(name))) {}

Node::~Node() {
    if (_inside) _leave_tree_silently();
    // The index holds raw pointers to the children, so it goes before they do.
    _names.reset();
    while (!_children.empty()) {
        // Each child is taken out of the list and cut from its parent before it is destroyed, so
        // its destructor can't reach this half-destroyed node. Children go last to first.
        std::unique_ptr<Node> c = std::move(_children.back());
        _children.pop_back();
        c->_parent = nullptr;
    }
    // The list is moved out first, so nothing that cancelling sets off can change the vector being
    // walked.
    std::vector<std::shared_ptr<FlowState>> flows = std::move(_flows);
    _flows.clear();
    for (auto& f : flows) {
        // The owner is cleared before cancel(), so the flow no longer points at a node that is
        // being destroyed.
        f->_owner = nullptr;
        f->cancel();
    }
    for (auto& w : _tweens)
        if (std::shared_ptr<Tween> t = w.lock()) t->kill();
}

void Node::set_name(std::string name) {
    std::string clean = clean_name(std::move(name));
    if (clean.empty()) clean = "Node";
    // Without a parent there are no siblings to clash with; add_child makes the name unique later.
    if (!_parent) {
        _name = std::move(clean);
        return;
    }
    // The old name must leave the index while _name still holds it. It also lets a node be given
    // its own current name without clashing with itself.
    _parent->_name_removed(this);
    _name = _parent->_unique_child_name(clean, this);
    _parent->_name_added(this);
}

// --- children -----------------------------------------------------------------------------------

Node* Node::_child_named(std::string_view name) const {
    // Both ways give the same answer for unique names; without the index this is a linear scan.
    if (_names) {
        auto it = _names->by_name.find(std::string(name));
        return it == _names->by_name.end() ? nullptr : it->second;
    }
    for (const auto& c : _children)
        if (c->_name == name) return c.get();
    return nullptr;
}

void Node::_name_added(Node* child) {
    if (_names) _names->add(child);
}

void Node::_name_removed(const Node* child) {
    if (_names) _names->remove(child);
}

// Returns wanted itself when it is free, otherwise its stem with a number one above the highest
// found. With siblings "Name7" and "Name12", asking for "Name7" gives "Name13".
std::string Node::_unique_child_name(const std::string& wanted, const Node* except) const {
    const std::string base = wanted.empty() ? std::string("Node") : wanted;
    // The index never holds `except`: a renamed child leaves it before asking.
    auto clashes = [&](const std::string& name) {
        if (_names) return _names->by_name.count(name) != 0;
        for (const auto& c : _children)
            if (c.get() != except && c->_name == name) return true;
        return false;
    };
    if (!clashes(base)) return base;
    // "Name7" continues as Name8; the highest number in use among the siblings wins.
    const size_t cut = number_cut(base);
    const std::string stem = base.substr(0, cut);
    // A name without a number counts as 1, so the second "Name" becomes "Name2".
    long top = cut < base.size() ? std::stol(base.substr(cut)) : 1;
    // A stem ending in a digit (a number too long to read) is not how the index splits names.
    if (_names && (stem.empty() || DIGITS.find(stem.back()) == std::string_view::npos)) {
        // The map is sorted by number, so its last key is the highest one and no scan of the
        // siblings is needed.
        auto it = _names->numbers.find(stem);
        if (it != _names->numbers.end() && !it->second.empty())
            top = std::max(top, it->second.rbegin()->first);
        return stem + std::to_string(top + 1);
    }
    // Used when there is no index, or when the stem itself ends in a digit. This looks for
    // siblings made of the stem followed by 1 to 9 digits.
    for (const auto& c : _children) {
        if (c.get() == except) continue;
        const std::string& n = c->_name;
        if (n.size() <= stem.size() || n.size() - stem.size() > 9 ||
            n.compare(0, stem.size(), stem))
            continue;
        // Skips names that merely begin with the stem, such as "Name2b" for the stem "Name".
        if (n.find_first_not_of(DIGITS, stem.size()) != std::string::npos) continue;
        top = std::max(top, std::stol(n.substr(stem.size())));
    }
    return stem + std::to_string(top + 1);
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) {
        log_warning(vformat("[Node] add_child: null child for '%s'.", _name));
        return nullptr;
    }
    if (child->_parent) {
        // Someone released it from its parent's hands: both would free it, so neither may.
        log_warning(vformat("[Node] add_child: '%s' already has a parent.", child->_name));
        (void)child.release();
        return nullptr;
    }
    // The raw pointer is kept because child is empty once it has been moved into the list.
    Node* c = child.get();
    // The name is settled before the child joins the list and the index, so it is compared with
    // its siblings only.
    c->_name = _unique_child_name(c->_name, c);
    c->_parent = this;
    _children.push_back(std::move(child));
    if (_names) {
        _names->add(c);
    } else if (_children.size() >= INDEX_FROM) {
        // The new child is already in the list, so this first fill covers it as well. The index
        // then stays, even if the number of children drops again.
        _names = std::make_unique<ChildNames>();
        for (const auto& k : _children) _names->add(k.get());
    }
    if (_inside) {
        c->_propagate_enter(_tree);
        // The whole subtree enters before any of it becomes ready. An enter hook may have taken
        // the child out again, in which case ready is skipped.
        if (c->_inside) c->_propagate_ready();
    }
    return c;
}

// Hands ownership to the caller; dropping the result frees the child and its subtree.
std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->_parent != this) {
        log_warning(vformat("[Node] remove_child: not a child of '%s'.", _name));
        return nullptr;
    }
    // The exit walk runs while the child is still linked and owned, so its hooks can see the
    // parent. The _exiting test keeps a call made from within those hooks from starting a second
    // walk.
    if (child->_inside && !child->_exiting) child->_propagate_exit();
    // Searched for only now, since the exit hooks may have changed the list and made an earlier
    // iterator invalid.
    auto it = std::find_if(_children.begin(), _children.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;  // taken elsewhere from its exit hooks
    std::unique_ptr<Node> out = std::move(*it);
    _name_removed(out.get());
    _children.erase(it);
    out->_parent = nullptr;
    return out;
}

// The index is the child's final position. Negative values count from the end and the result is
// clamped, so with 4 children -1 means 3 and 10 also means 3.
void Node::move_child(Node* child, int index) {
    auto it = std::find_if(_children.begin(), _children.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == _children.end()) {
        log_warning(vformat("[Node] move_child: not a child of '%s'.", _name));
        return;
    }
    const int n = int(_children.size());
    if (index < 0) index += n;
    index = std::clamp(index, 0, n - 1);
    const int from = int(it - _children.begin());
    // Rotating shifts just the nodes between the two places and keeps their order: moving A from 0
    // to 2 in A B C D gives B C A D.
    if (from < index)
        std::rotate(_children.begin() + from, _children.begin() + from + 1,
                    _children.begin() + index + 1);
    else if (from > index)
        std::rotate(_children.begin() + index, _children.begin() + from,
                    _children.begin() + from + 1);
    _lists_changed();
}

int Node::get_index() const {
    if (!_parent) return -1;
    for (size_t i = 0; i < _parent->_children.size(); ++i)
        if (_parent->_children[i].get() == this) return int(i);
    return -1;
}

Node* Node::get_child(int index) const {
    const int n = int(_children.size());
    if (index < 0) index += n;
    if (index < 0 || index >= n) return nullptr;
    return _children[size_t(index)].get();
}

std::vector<Node*> Node::get_children() const {
    std::vector<Node*> out;
    out.reserve(_children.size());
    for (const auto& c : _children) out.push_back(c.get());
    return out;
}

// Starts from the node's parent, so a node is not its own ancestor, and null gives false.
bool Node::is_ancestor_of(const Node* node) const {
    for (const Node* p = node ? node->_parent : nullptr; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

// Walks the path one segment at a time from this node, or from above the root when it starts with
// '/'. Any step that leads nowhere ends the search with nullptr.
Node* Node::get_node_or_null(std::string_view path) const {
    if (path.empty()) return nullptr;
    const Node* cur = this;
    bool at_top = false;  // above the root, where only the root's own name leads on
    size_t pos = 0;
    if (path[0] == '/') {
        if (!_inside) return nullptr;
        at_top = true;
        pos = 1;
    }
    // pos may equal the size once, after a trailing slash; that gives an empty segment, which is
    // skipped. So "A/" and "A//B" work like "A" and "A/B".
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view seg = path.substr(pos, end - pos);
        pos = end + 1;
        if (seg.empty() || seg == ".") {
            if (at_top && seg == ".") return nullptr;
            continue;
        }
        if (at_top) {
            Node* root = _tree->root();
            // The first segment of an absolute path has to be the root's own name; it selects the
            // root rather than one of its children.
            if (seg != root->_name) return nullptr;
            cur = root;
            at_top = false;
        } else if (seg == "..") {
            cur = cur->_parent;
            if (!cur) return nullptr;
        } else {
            cur = cur->_child_named(seg);
            if (!cur) return nullptr;
        }
    }
    // Still at the top means the path held nothing but slashes, so it named no node.
    return at_top ? nullptr : const_cast<Node*>(cur);
}

Node* Node::get_node(std::string_view path) const {
    Node* n = get_node_or_null(path);
    if (!n) log_warning(vformat("[Node] get_node: no node at '%s' from '%s'.", path, get_path()));
    return n;
}

void Node::_warn_wrong_type(std::string_view path) const {
    log_warning(
        vformat("[Node] get_node: '%s' from '%s' is not of the asked type.", path, get_path()));
}

// The node itself is not tested, only what is below it. Each child's subtree is searched before
// the next sibling.
Node* Node::find_child(std::string_view pattern, bool recursive) const {
    for (const auto& c : _children) {
        if (glob_match(pattern, c->_name)) return c.get();
        if (recursive)
            if (Node* found = c->find_child(pattern, true)) return found;
    }
    return nullptr;
}

std::string Node::get_path() const {
    std::vector<const std::string*> names;
    // Names are gathered from this node upwards, then written in reverse. Index 0 is this node,
    // which gets no slash after it.
    for (const Node* n = this; n; n = n->_parent) names.push_back(&n->_name);
    std::string out = _inside ? "/" : "";
    for (size_t i = names.size(); i-- > 0;) {
        out += *names[i];
        if (i) out += '/';
    }
    return out;
}

// --- tree ---------------------------------------------------------------------------------------

void Node::_propagate_enter(SceneTree* tree) {
    // The state is set and the tree told before any hook runs, so hooks already find the node
    // inside the tree.
    _tree = tree;
    _inside = true;
    _exiting = false;
    tree->_node_entered(this);
    notification(NOTIFICATION_ENTER_TREE);
    _enter_tree();
    // Any hook or signal handler may take this node out again; the walk then stops instead of
    // entering children under a node that has left.
    if (!_inside) return;
    tree_entered.emit();
    if (_parent && _inside) _parent->child_entered_tree.emit(this);
    for (const Kid& k : snapshot(_children)) {
        if (!_inside) return;
        // The id is checked first: reading k.node->_parent of a freed node would be invalid.
        if (!ObjectDB::is_alive(k.id)) continue;
        // Children added by the hooks above have already entered.
        if (k.node->_parent == this && !k.node->_inside) k.node->_propagate_enter(tree);
    }
}

void Node::_propagate_ready() {
    // Children come first, so _ready() can rely on those that entered with this node.
    for (const Kid& k : snapshot(_children))
        if (ObjectDB::is_alive(k.id) && k.node->_parent == this && k.node->_inside)
            k.node->_propagate_ready();
    // The flag is not cleared on exit, so a node that leaves and enters again gets no second
    // _ready(), though its children are still visited.
    if (!_inside || _ready_done) return;
    _ready_done = true;
    notification(NOTIFICATION_READY);
    _ready();
    ready_signal.emit();
}

void Node::_propagate_exit() {
    // Marks the walk as under way, so that neither remove_child nor an outer walk starts it again
    // for this node.
    _exiting = true;
    std::vector<Kid> kids = snapshot(_children);
    // Runs in reverse child order, the opposite of entering.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (ObjectDB::is_alive(it->id) && it->node->_parent == this && it->node->_inside &&
            !it->node->_exiting)
            it->node->_propagate_exit();
    if (_parent) _parent->child_exiting_tree.emit(this);
    tree_exiting.emit();
    notification(NOTIFICATION_EXIT_TREE);
    _exit_tree();
    // The tree is told while _tree is still set; the fields are cleared next, so tree_exited
    // handlers see a node that is already out.
    if (_tree) _tree->_node_exited(this);
    _inside = false;
    _tree = nullptr;
    _exiting = false;
    tree_exited.emit();
}

// Only when a node dies still inside the tree, which the tree's own teardown avoids: no hooks,
// just no dangling entries.
void Node::_leave_tree_silently() {
    if (_tree) _tree->_node_exited(this);
    _inside = false;
    _tree = nullptr;
}

void Node::_lists_changed() const {
    // Just sets a flag, so many changes in a row stay cheap. Outside a tree there is nothing to
    // mark.
    if (_tree) _tree->_lists_dirty = true;
}

void Node::add_to_group(const std::string& group) {
    if (group.empty() || is_in_group(group)) return;
    _groups.push_back(group);
    // Outside the tree the group is recorded on the node alone.
    if (_inside) _tree->_group_add(group, this);
}

void Node::remove_from_group(const std::string& group) {
    auto it = std::find(_groups.begin(), _groups.end(), group);
    if (it == _groups.end()) return;
    _groups.erase(it);
    if (_inside) _tree->_group_remove(group, this);
}

bool Node::is_in_group(const std::string& group) const {
    return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

void Node::set_meta(const std::string& key, Variant value) {
    for (auto& [k, v] : _meta)
        if (k == key) {
            // An existing key is overwritten where it stands, so keys stay unique and in the order
            // they were first set.
            v = std::move(value);
            return;
        }
    _meta.emplace_back(key, std::move(value));
}

Variant Node::get_meta(const std::string& key, const Variant& def) const {
    for (const auto& [k, v] : _meta)
        if (k == key) return v;
    return def;
}

bool Node::has_meta(const std::string& key) const {
    for (const auto& [k, v] : _meta)
        if (k == key) return true;
    return false;
}

void Node::remove_meta(const std::string& key) {
    std::erase_if(_meta, [&](const auto& e) { return e.first == key; });
}

void Node::queue_free() {
    if (_queued_free) return;
    // A node outside the tree falls back on the current SceneTree.
    SceneTree* tree = _tree ? _tree : SceneTree::get();
    if (!tree) {
        log_warning(vformat("[Node] queue_free: no scene tree to free '%s'.", _name));
        return;
    }
    if (!_parent) {
        // Without a parent the node belongs to whoever holds it (or it is the root).
        log_warning(vformat("[Node] queue_free: '%s' has no parent; its owner frees it.", _name));
        return;
    }
    // Set only once the request is accepted, so a refused call can be made again later, for
    // example after the node gets a parent.
    _queued_free = true;
    tree->_queue_free(this);
}

void Node::add_child_deferred(std::unique_ptr<Node> child) {
    SceneTree* tree = _tree ? _tree : SceneTree::get();
    if (!child || !tree) {
        add_child(std::move(child));  // warns for a null child
        return;
    }
    // std::function wants a copyable callable: the child waits in a shared holder.
    auto held = std::make_shared<std::unique_ptr<Node>>(std::move(child));
    // The callback is tied to this node. The lambda's holder owns the child until then, so if the
    // callback is dropped unrun, the child is freed with it.
    tree->call_deferred(Callback<void()>(this, [this, held] { add_child(std::move(*held)); }));
}

void Node::call_deferred(std::function<void()> fn) {
    SceneTree* tree = _tree ? _tree : SceneTree::get();
    if (!tree) {
        log_warning(vformat("[Node] call_deferred: no scene tree for '%s'.", _name));
        return;
    }
    tree->call_deferred(Callback<void()>(this, std::move(fn)));
}

// --- processing ---------------------------------------------------------------------------------

void Node::set_process_mode(ProcessMode mode) {
    // Values outside the enum, such as a cast integer, fall back to inheriting.
    if (mode < PROCESS_MODE_INHERIT || mode > PROCESS_MODE_DISABLED) mode = PROCESS_MODE_INHERIT;
    _process_mode = mode;
}

// The nearest node with a mode of its own decides, counting this one: an inheriting child of an
// ALWAYS parent runs as ALWAYS, even if its grandparent is DISABLED.
Node::ProcessMode Node::_effective_mode() const {
    for (const Node* n = this; n; n = n->_parent)
        if (n->_process_mode != PROCESS_MODE_INHERIT) return n->_process_mode;
    return PROCESS_MODE_PAUSABLE;
}

bool Node::can_process() const {
    if (!_inside) return false;
    switch (_effective_mode()) {
        case PROCESS_MODE_DISABLED:
            return false;
        case PROCESS_MODE_ALWAYS:
            return true;
        case PROCESS_MODE_WHEN_PAUSED:
            return _tree->is_paused();
        // Covers PAUSABLE; _effective_mode never returns INHERIT.
        default:
            return !_tree->is_paused();
    }
}

void Node::set_process_priority(int priority) {
    // An unchanged value returns early, so setting it every frame doesn't keep marking the lists
    // dirty. The setters below do the same.
    if (priority == _priority) return;
    _priority = priority;
    _lists_changed();
}

void Node::set_process(bool on) {
    if (on == _process_on) return;
    _process_on = on;
    _lists_changed();
}

void Node::set_physics_process(bool on) {
    if (on == _physics_on) return;
    _physics_on = on;
    _lists_changed();
}

void Node::set_process_input(bool on) {
    if (on == _input_on) return;
    _input_on = on;
    _lists_changed();
}

void Node::set_process_unhandled_input(bool on) {
    if (on == _unhandled_on) return;
    _unhandled_on = on;
    _lists_changed();
}

std::shared_ptr<Tween> Node::create_tween() {
    auto tw = std::make_shared<Tween>();
    tw->bind_node(this);
    if (SceneTree* tree = _tree ? _tree : SceneTree::get())
        tree->_add_tween(tw);
    else
        log_warning(
            vformat("[Node] create_tween: no scene tree for '%s'; the tween will not run.", _name));
    // The tween is returned even without a tree, so callers can chain on it without a null check.
    return tw;
}

FlowHandle Node::start_flow(Flow flow) {
    if (!flow.is_valid()) {
        log_warning(vformat("[Node] start_flow: an empty flow for '%s'.", _name));
        return {};
    }
    auto state = std::make_shared<FlowState>(flow.release(), this);
    // Listed before it starts, so that a flow that ends during start() can already be found and
    // forgotten. The local pointer keeps the state alive for the handle.
    _flows.push_back(state);
    state->start();
    return FlowHandle(state);
}

void Node::_forget_flow(const FlowState* flow) {
    // Forgetting a flow that is no longer listed does nothing.
    std::erase_if(_flows, [flow](const auto& f) { return f.get() == flow; });
}

// The node comes before its children. Unlike the enter and exit walks this doesn't ask whether
// nodes are inside the tree, so it also works on a detached subtree.
void Node::propagate_notification(int what) {
    notification(what);
    for (const Kid& k : snapshot(_children))
        if (ObjectDB::is_alive(k.id) && k.node->_parent == this)
            k.node->propagate_notification(what);
}

}  // namespace engine
