#include "engine/core/variant.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace engine {

// ---------------------------------------------------------------- Array

Array::Array() : _d(std::make_shared<std::vector<Variant>>()) {}
Array::Array(std::initializer_list<Variant> values)
    : _d(std::make_shared<std::vector<Variant>>(values)) {}

size_t Array::size() const { return _d->size(); }
Variant& Array::operator[](size_t i) { return (*_d)[i]; }
const Variant& Array::operator[](size_t i) const { return (*_d)[i]; }
Variant Array::get(int64_t i, const Variant& def) const {
    if (i < 0 || size_t(i) >= _d->size()) return def;
    return (*_d)[size_t(i)];
}
void Array::push_back(Variant v) { _d->push_back(std::move(v)); }
void Array::append(Variant v) { _d->push_back(std::move(v)); }
void Array::insert(size_t at, Variant v) {
    if (at > _d->size()) at = _d->size();
    _d->insert(_d->begin() + long(at), std::move(v));
}
void Array::erase_at(size_t i) {
    if (i < _d->size()) _d->erase(_d->begin() + long(i));
}
void Array::resize(size_t n) { _d->resize(n); }
void Array::reserve(size_t n) { _d->reserve(n); }
void Array::clear() { _d->clear(); }
bool Array::has(const Variant& v) const { return find(v) >= 0; }
int64_t Array::find(const Variant& v) const {
    for (size_t i = 0; i < _d->size(); ++i)
        if ((*_d)[i] == v) return int64_t(i);
    return -1;
}
Variant& Array::back() { return _d->back(); }
std::vector<Variant>::iterator Array::begin() { return _d->begin(); }
std::vector<Variant>::iterator Array::end() { return _d->end(); }
std::vector<Variant>::const_iterator Array::begin() const { return _d->begin(); }
std::vector<Variant>::const_iterator Array::end() const { return _d->end(); }

Array Array::duplicate(bool deep) const {
    Array out;
    out._d->reserve(_d->size());
    for (const Variant& v : *_d) out._d->push_back(deep ? v.duplicate(true) : v);
    return out;
}
bool Array::operator==(const Array& o) const { return _d == o._d || *_d == *o._d; }

// ---------------------------------------------------------------- Dictionary

// Small maps (most records) are searched linearly; a hash index is built once a map grows.
struct Dictionary::Data {
    static constexpr size_t INDEX_FROM = 12;
    std::vector<Entry> entries;
    std::unordered_map<Variant, size_t, VariantHash> index;
    bool indexed = false;

    int64_t lookup(const Variant& key) const {
        if (indexed) {
            auto it = index.find(key);
            return it == index.end() ? -1 : int64_t(it->second);
        }
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == key) return int64_t(i);
        return -1;
    }
    void reindex() {
        index.clear();
        indexed = entries.size() >= INDEX_FROM;
        if (!indexed) return;
        index.reserve(entries.size() * 2);
        for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first, i);
    }
    Variant& add(const Variant& key, Variant value) {
        entries.emplace_back(key, std::move(value));
        if (indexed) {
            index.emplace(key, entries.size() - 1);
        } else if (entries.size() >= INDEX_FROM) {
            reindex();
        }
        return entries.back().second;
    }
};

Dictionary::Dictionary() : _d(std::make_shared<Data>()) {}
Dictionary::Dictionary(std::initializer_list<std::pair<Variant, Variant>> entries) : Dictionary() {
    for (const auto& e : entries) set(e.first, e.second);
}

size_t Dictionary::size() const { return _d->entries.size(); }
bool Dictionary::has(const Variant& key) const { return _d->lookup(key) >= 0; }
Variant Dictionary::get(const Variant& key, const Variant& def) const {
    int64_t i = _d->lookup(key);
    return i < 0 ? def : _d->entries[size_t(i)].second;
}
const Variant* Dictionary::find(const Variant& key) const {
    int64_t i = _d->lookup(key);
    return i < 0 ? nullptr : &_d->entries[size_t(i)].second;
}
Variant* Dictionary::find(const Variant& key) {
    int64_t i = _d->lookup(key);
    return i < 0 ? nullptr : &_d->entries[size_t(i)].second;
}
Variant& Dictionary::operator[](const Variant& key) {
    int64_t i = _d->lookup(key);
    if (i >= 0) return _d->entries[size_t(i)].second;
    return _d->add(key, Variant());
}
void Dictionary::set(const Variant& key, Variant value) {
    int64_t i = _d->lookup(key);
    if (i >= 0) {
        _d->entries[size_t(i)].second = std::move(value);
    } else {
        _d->add(key, std::move(value));
    }
}
bool Dictionary::erase(const Variant& key) {
    int64_t i = _d->lookup(key);
    if (i < 0) return false;
    _d->entries.erase(_d->entries.begin() + long(i));
    _d->reindex();
    return true;
}
void Dictionary::clear() {
    _d->entries.clear();
    _d->reindex();
}
void Dictionary::reserve(size_t n) { _d->entries.reserve(n); }
Array Dictionary::keys() const {
    Array out;
    out.reserve(size());
    for (const auto& e : _d->entries) out.push_back(e.first);
    return out;
}
Array Dictionary::values() const {
    Array out;
    out.reserve(size());
    for (const auto& e : _d->entries) out.push_back(e.second);
    return out;
}
std::vector<Dictionary::Entry>::iterator Dictionary::begin() { return _d->entries.begin(); }
std::vector<Dictionary::Entry>::iterator Dictionary::end() { return _d->entries.end(); }
std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const {
    return _d->entries.begin();
}
std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const {
    return _d->entries.end();
}
Dictionary Dictionary::duplicate(bool deep) const {
    Dictionary out;
    out._d->entries.reserve(size());
    for (const auto& e : _d->entries) out._d->entries.emplace_back(e.first, deep ? e.second.duplicate(true) : e.second);
    out._d->reindex();
    return out;
}
void Dictionary::merge(const Dictionary& other, bool overwrite) {
    for (const auto& e : other) {
        if (overwrite || !has(e.first)) set(e.first, e.second);
    }
}
bool Dictionary::operator==(const Dictionary& o) const {
    if (_d == o._d) return true;
    if (size() != o.size()) return false;
    // Same entries, order aside.
    for (const auto& e : _d->entries) {
        const Variant* v = o.find(e.first);
        if (!v || !(*v == e.second)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- Variant

const char* Variant::type_name(Type t) {
    static const char* names[] = {"nil",        "bool",  "int",       "float",   "String",
                                  "Bytes",      "Array", "Dictionary", "Vector2", "Vector3",
                                  "Quaternion", "Color", "Object"};
    return (t >= NIL && t <= OBJECT) ? names[t] : "?";
}

bool Variant::to_bool() const {
    switch (type()) {
        case BOOL: return std::get<bool>(_v);
        case INT: return std::get<int64_t>(_v) != 0;
        case FLOAT: return std::get<double>(_v) != 0.0;
        case STRING: return !std::get<std::string>(_v).empty();
        case ARRAY: return !std::get<Array>(_v).empty();
        case DICTIONARY: return !std::get<Dictionary>(_v).empty();
        case OBJECT: return std::get<ObjectHandle>(_v).id != 0;
        default: return false;
    }
}

int64_t Variant::to_int() const {
    switch (type()) {
        case BOOL: return std::get<bool>(_v) ? 1 : 0;
        case INT: return std::get<int64_t>(_v);
        case FLOAT: {
            double d = std::get<double>(_v);
            if (std::isnan(d)) return 0;
            if (d >= 9.2e18) return INT64_MAX;
            if (d <= -9.2e18) return INT64_MIN;
            return int64_t(d);
        }
        default: return 0;
    }
}

double Variant::to_float() const {
    switch (type()) {
        case BOOL: return std::get<bool>(_v) ? 1.0 : 0.0;
        case INT: return double(std::get<int64_t>(_v));
        case FLOAT: return std::get<double>(_v);
        default: return 0.0;
    }
}

static std::string real_text(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

static void append_text(std::string& out, const Variant& v, bool quoted);

std::string Variant::to_string() const {
    std::string out;
    append_text(out, *this, false);
    return out;
}

static void append_text(std::string& out, const Variant& v, bool quoted) {
    switch (v.type()) {
        case Variant::NIL: out += "<null>"; break;
        case Variant::BOOL: out += v.to_bool() ? "true" : "false"; break;
        case Variant::INT: out += std::to_string(v.to_int()); break;
        case Variant::FLOAT: out += real_text(v.to_float()); break;
        case Variant::STRING:
            if (quoted) out += '"';
            out += *v.as_string();
            if (quoted) out += '"';
            break;
        case Variant::BYTES: out += "[" + std::to_string(v.as_bytes()->size()) + " bytes]"; break;
        case Variant::ARRAY: {
            out += '[';
            bool first = true;
            for (const Variant& e : *v.as_array()) {
                if (!first) out += ", ";
                first = false;
                append_text(out, e, true);
            }
            out += ']';
            break;
        }
        case Variant::DICTIONARY: {
            out += '{';
            bool first = true;
            for (const auto& e : *v.as_dictionary()) {
                if (!first) out += ", ";
                first = false;
                append_text(out, e.first, true);
                out += ": ";
                append_text(out, e.second, true);
            }
            out += '}';
            break;
        }
        case Variant::VECTOR2: {
            Vector2 p = v.to_vector2();
            out += "(" + real_text(p.x) + ", " + real_text(p.y) + ")";
            break;
        }
        case Variant::VECTOR3: {
            Vector3 p = v.to_vector3();
            out += "(" + real_text(p.x) + ", " + real_text(p.y) + ", " + real_text(p.z) + ")";
            break;
        }
        case Variant::QUATERNION: out += "(quaternion)"; break;
        case Variant::COLOR: {
            Color c = v.to_color();
            out += "(" + real_text(c.r) + ", " + real_text(c.g) + ", " + real_text(c.b) + ", " +
                   real_text(c.a) + ")";
            break;
        }
        case Variant::OBJECT: out += "<Object#" + std::to_string(v.to_object().id) + ">"; break;
    }
}

Array Variant::to_array() const {
    if (auto* a = std::get_if<Array>(&_v)) return *a;
    return Array();
}
Dictionary Variant::to_dictionary() const {
    if (auto* d = std::get_if<Dictionary>(&_v)) return *d;
    return Dictionary();
}
Vector2 Variant::to_vector2() const {
    if (auto* p = std::get_if<Vector2>(&_v)) return *p;
    if (auto* a = std::get_if<Array>(&_v); a && a->size() >= 2)
        return {float((*a)[0].to_float()), float((*a)[1].to_float())};
    return {};
}
Vector3 Variant::to_vector3() const {
    if (auto* p = std::get_if<Vector3>(&_v)) return *p;
    if (auto* a = std::get_if<Array>(&_v); a && a->size() >= 3)
        return {float((*a)[0].to_float()), float((*a)[1].to_float()), float((*a)[2].to_float())};
    return {};
}
Quaternion Variant::to_quaternion() const {
    if (auto* q = std::get_if<Quaternion>(&_v)) return *q;
    return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}
Color Variant::to_color() const {
    if (auto* c = std::get_if<Color>(&_v)) return *c;
    return {};
}
ObjectHandle Variant::to_object() const {
    if (auto* o = std::get_if<ObjectHandle>(&_v)) return *o;
    return {};
}

bool Variant::operator==(const Variant& o) const {
    if (_v.index() != o._v.index()) return false;
    return _v == o._v;
}

static size_t mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

size_t Variant::hash() const {
    size_t h = _v.index();
    switch (type()) {
        case NIL: return h;
        case BOOL: return mix(h, std::get<bool>(_v));
        case INT: return mix(h, std::hash<int64_t>()(std::get<int64_t>(_v)));
        case FLOAT: {
            double d = std::get<double>(_v);
            if (d == 0.0) d = 0.0;  // -0.0 == 0.0
            return mix(h, std::hash<double>()(d));
        }
        case STRING: return mix(h, std::hash<std::string>()(std::get<std::string>(_v)));
        case BYTES: {
            const Bytes& b = std::get<Bytes>(_v);
            return mix(h, std::hash<std::string_view>()(
                              std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
        }
        case ARRAY:
            for (const Variant& e : std::get<Array>(_v)) h = mix(h, e.hash());
            return h;
        case DICTIONARY:
            // Order-independent, as equality is.
            {
                size_t acc = 0;
                for (const auto& e : std::get<Dictionary>(_v)) acc += mix(e.first.hash(), e.second.hash());
                return mix(h, acc);
            }
        case VECTOR2: {
            Vector2 p = std::get<Vector2>(_v);
            return mix(mix(h, std::hash<float>()(p.x)), std::hash<float>()(p.y));
        }
        case VECTOR3: {
            Vector3 p = std::get<Vector3>(_v);
            return mix(mix(mix(h, std::hash<float>()(p.x)), std::hash<float>()(p.y)),
                       std::hash<float>()(p.z));
        }
        case QUATERNION: {
            Quaternion q = std::get<Quaternion>(_v);
            return mix(mix(mix(mix(h, std::hash<float>()(q.x)), std::hash<float>()(q.y)),
                           std::hash<float>()(q.z)),
                       std::hash<float>()(q.w));
        }
        case COLOR: {
            Color c = std::get<Color>(_v);
            return mix(mix(mix(mix(h, std::hash<float>()(c.r)), std::hash<float>()(c.g)),
                           std::hash<float>()(c.b)),
                       std::hash<float>()(c.a));
        }
        case OBJECT: return mix(h, std::get<ObjectHandle>(_v).id);
    }
    return h;
}

Variant Variant::duplicate(bool deep) const {
    if (auto* a = std::get_if<Array>(&_v)) return a->duplicate(deep);
    if (auto* d = std::get_if<Dictionary>(&_v)) return d->duplicate(deep);
    return *this;
}

}  // namespace engine
