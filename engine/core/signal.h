#pragma once
// Signal: a list of owner-bound callbacks called in the order they were connected. The one rule
// for changes while emitting, for every callback list of the client (GameClient's handlers per
// event are Signals too): an emission calls the connections that existed when it began, even one
// removed while it runs; connections made while it runs wait for the next emission. A connection
// whose owner is gone is skipped and dropped, and a one-shot one is called once, nesting or not.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/callback.h"

namespace engine {

enum ConnectFlags : uint32_t {
    CONNECT_DEFAULT = 0,
    CONNECT_ONE_SHOT = 1,  // disconnected before its first call
};

template <typename... A>
class Signal {
public:
    using Slot = Callback<void(A...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    uint64_t connect(Slot cb, uint32_t flags = CONNECT_DEFAULT) {
        auto c = std::make_shared<Conn>();
        c->cb = std::move(cb);
        c->id = ++_next_id;
        c->one_shot = (flags & CONNECT_ONE_SHOT) != 0;
        _conns.push_back(c);
        return c->id;
    }
    template <typename T>
    uint64_t connect(T* obj, void (T::*m)(A...), uint32_t flags = CONNECT_DEFAULT) {
        return connect(Slot(obj, m), flags);
    }
    template <typename F>
    uint64_t connect(const Object* owner, F&& fn, uint32_t flags = CONNECT_DEFAULT) {
        return connect(Slot(owner, std::forward<F>(fn)), flags);
    }

    bool disconnect(uint64_t id) {
        for (auto& c : _conns)
            if (!c->removed && c->id == id) return remove(c);
        return false;
    }
    bool disconnect(const Slot& cb) {
        for (auto& c : _conns)
            if (!c->removed && c->cb == cb) return remove(c);
        return false;
    }
    template <typename T>
    bool disconnect(T* obj, void (T::*m)(A...)) {
        return disconnect(Slot(obj, m));
    }
    // Every connection whose owner is obj.
    void disconnect_all(const Object* owner) {
        if (!owner) return;
        // Mark first, compact once: compacting inside the loop would pull the list from under it.
        for (auto& c : _conns)
            if (c->cb.owner() == owner->get_instance_id()) mark_removed(*c);
        if (_depth == 0 && _dirty) compact();
    }
    void clear() {
        for (auto& c : _conns) mark_removed(*c);
        if (_depth == 0) compact();
    }
    bool is_connected(const Slot& cb) const {
        for (auto& c : _conns)
            if (!c->removed && c->cb == cb && c->cb.is_valid()) return true;
        return false;
    }
    template <typename T>
    bool is_connected(T* obj, void (T::*m)(A...)) const {
        return is_connected(Slot(obj, m));
    }
    // Live connections (owner still alive).
    size_t connection_count() const {
        size_t n = 0;
        for (auto& c : _conns)
            if (!c->removed && c->cb.is_valid()) ++n;
        return n;
    }

    void emit(A... args) {
        if (_conns.empty()) return;
        ++_depth;
        const uint64_t emission = ++_emissions;
        const size_t n = _conns.size();   // later connections wait for the next emission
        for (size_t i = 0; i < n; ++i) {  // nothing is erased while emitting
            std::shared_ptr<Conn> c = _conns[i];
            // Removed before this emission began, or a one-shot already called.
            if (c->spent || (c->removed && c->removed_in < emission)) continue;
            if (!c->cb.is_valid()) {
                mark_removed(*c);
                c->spent = true;
                continue;
            }
            if (c->one_shot) {
                mark_removed(*c);
                c->spent = true;
            }
            c->cb(args...);
        }
        if (--_depth == 0 && _dirty) compact();
    }

private:
    struct Conn {
        Slot cb;
        uint64_t id = 0;
        bool one_shot = false;
        bool removed = false;
        bool spent = false;       // a one-shot that was called, or an owner found gone
        uint64_t removed_in = 0;  // the emissions begun when it was removed
    };
    void mark_removed(Conn& c) {
        if (c.removed) return;
        c.removed = true;
        c.removed_in = _emissions;
        _dirty = true;
    }
    bool remove(std::shared_ptr<Conn>& c) {
        mark_removed(*c);
        if (_depth == 0) compact();
        return true;
    }
    void compact() {
        std::erase_if(_conns, [](const std::shared_ptr<Conn>& c) { return c->removed; });
        _dirty = false;
    }

    std::vector<std::shared_ptr<Conn>> _conns;
    uint64_t _next_id = 0;
    uint64_t _emissions = 0;
    int _depth = 0;
    bool _dirty = false;
};

}  // namespace engine
