#pragma once
// Callback: a function bound to an owner object. It is skipped once the owner is gone, and two
// callbacks compare equal when they name the same owner and the same member function, so a
// handler can be removed by naming it again.

#include <array>
#include <cstring>
#include <functional>
#include <typeindex>
#include <utility>

#include "engine/core/object.h"

namespace engine {

// Identity of a member function: its class and the bytes of the pointer to member.
struct MethodKey {
    const std::type_info* type = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> bytes{};

    template <typename M>
    static MethodKey of(M m) {
        static_assert(sizeof(M) <= 2 * sizeof(void*));
        MethodKey k;
        k.type = &typeid(M);
        std::memcpy(k.bytes.data(), &m, sizeof(M));
        return k;
    }
    bool empty() const { return type == nullptr; }
    bool operator==(const MethodKey& o) const {
        return type && o.type && *type == *o.type && bytes == o.bytes;
    }
};

template <typename Sig>
class Callback;

template <typename R, typename... A>
class Callback<R(A...)> {
public:
    Callback() = default;

    // A member function of obj; comparable with another callback of the same pair.
    template <typename T>
    Callback(T* obj, R (T::*m)(A...))
        : _owner(obj ? obj->get_instance_id() : 0),
          _bound(true),
          _key(MethodKey::of(m)),
          _fn([obj, m](A... a) -> R { return (obj->*m)(std::forward<A>(a)...); }) {}

    // Any function, alive as long as owner is (owner may be nullptr: then it never expires).
    // Such callbacks compare equal only to copies of themselves.
    template <typename F>
    Callback(const Object* owner, F&& fn)
        : _owner(owner ? owner->get_instance_id() : 0),
          _bound(owner != nullptr),
          _serial(++serial_counter()),
          _fn(std::forward<F>(fn)) {}

    bool is_null() const { return !_fn; }
    // False once the owner has been freed.
    bool is_valid() const { return _fn && (!_bound || ObjectDB::is_alive(_owner)); }
    ObjectID owner() const { return _owner; }

    R operator()(A... a) const { return _fn(std::forward<A>(a)...); }
    // Calls only while valid; otherwise returns R's default.
    R call(A... a) const {
        if (!is_valid()) return R();
        return _fn(std::forward<A>(a)...);
    }

    bool operator==(const Callback& o) const {
        if (_owner != o._owner) return false;
        if (!_key.empty() || !o._key.empty()) return _key == o._key;
        return _serial != 0 && _serial == o._serial;
    }

private:
    static uint64_t& serial_counter() {
        static uint64_t n = 0;
        return n;
    }
    ObjectID _owner = 0;
    bool _bound = false;
    uint64_t _serial = 0;
    MethodKey _key;
    std::function<R(A...)> _fn;
};

}  // namespace engine
