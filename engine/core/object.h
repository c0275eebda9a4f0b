#pragma once
// Base of every engine object: an id that ObjectDB can answer for after the object is gone.

#include <cstddef>
#include <cstdint>

#include "engine/core/object_id.h"

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectID get_instance_id() const { return _id; }
    ObjectHandle handle() const { return {_id}; }

private:
    ObjectID _id;
};

// Registry of live objects by id. Main-thread only, like the rest of the scene side.
class ObjectDB {
public:
    static bool is_alive(ObjectID id);
    static Object* get(ObjectID id);
    static size_t count();

private:
    friend class Object;
    static void add(Object* o, ObjectID id);
    static void remove(ObjectID id);
};

// A handle to an object you do not own: get() is nullptr once the object is freed.
template <typename T>
class Weak {
public:
    Weak() = default;
    Weak(T* obj) : _id(obj ? obj->get_instance_id() : 0) {}
    T* get() const { return _id ? dynamic_cast<T*>(ObjectDB::get(_id)) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool is_valid() const { return get() != nullptr; }
    ObjectID id() const { return _id; }
    void reset() { _id = 0; }
    bool operator==(const Weak& o) const { return _id == o._id; }

private:
    ObjectID _id = 0;
};

}  // namespace engine
