/*
 * Numbers objects from a counter and maps each id to its live pointer.
 */
#include "engine/core/object.h"

#include <unordered_map>

namespace engine {

namespace {
std::unordered_map<ObjectID, Object*>& registry() {
    // Built on first use, so objects constructed during static initialisation find it ready.
    static std::unordered_map<ObjectID, Object*> r;
    return r;
}
ObjectID next_id = 1;
}  // namespace

Object::Object() : _id(next_id++) {
    ObjectDB::add(this, _id);
}
Object::~Object() {
    // Runs after the derived destructors, so the id still resolves during them.
    ObjectDB::remove(_id);
}

bool ObjectDB::is_alive(ObjectID id) {
    return id != 0 && registry().count(id) != 0;
}
Object* ObjectDB::get(ObjectID id) {
    if (id == 0) return nullptr;
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second;
}
size_t ObjectDB::count() {
    return registry().size();
}
void ObjectDB::add(Object* o, ObjectID id) {
    registry().emplace(id, o);
}
void ObjectDB::remove(ObjectID id) {
    registry().erase(id);
}

}  // namespace engine
