#pragma once
// Signal: a list of owner-bound callbacks called in the order they were connected. Connections
// made while emitting wait for the next emission; ones removed while emitting are not called
// (not even by the emission under way, nested ones included). A connection whose owner is gone
// is skipped and dropped. Every callback list of the client follows this one rule: GameClient's
// handlers per event are Signals too.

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
        for (auto& c : _conns)
            if (!c->removed && c->cb.owner() == owner->get_instance_id()) remove(c);
    }
    void clear() {
        for (auto& c : _conns) c->removed = true;
        compact();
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
        const size_t n = _conns.size();  // later connections wait for the next emission
        for (size_t i = 0; i < n && i < _conns.size(); ++i) {
            std::shared_ptr<Conn> c = _conns[i];
            if (c->removed) continue;
            if (!c->cb.is_valid()) {
                c->removed = true;
                _dirty = true;
                continue;
            }
            if (c->one_shot) {
                c->removed = true;
                _dirty = true;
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
    };
    bool remove(std::shared_ptr<Conn>& c) {
        c->removed = true;
        _dirty = true;
        if (_depth == 0) compact();
        return true;
    }
    void compact() {
        std::erase_if(_conns, [](const std::shared_ptr<Conn>& c) { return c->removed; });
        _dirty = false;
    }

    std::vector<std::shared_ptr<Conn>> _conns;
    uint64_t _next_id = 0;
    int _depth = 0;
    bool _dirty = false;
};

}  // namespace engine
