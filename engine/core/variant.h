#pragma once
// Variant: the one value type of records, settings and messages. Array and Dictionary are shared
// references: copying one copies the reference, so every holder sees the same contents.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object_id.h"

namespace engine {

class Variant;
using Bytes = std::vector<uint8_t>;

class Array {
public:
    Array();
    Array(std::initializer_list<Variant> values);

    size_t size() const;
    bool empty() const { return size() == 0; }
    Variant& operator[](size_t i);
    const Variant& operator[](size_t i) const;
    // The element at i, or def when i is out of range.
    Variant get(int64_t i, const Variant& def) const;
    void push_back(Variant v);
    void append(Variant v);
    void insert(size_t at, Variant v);
    void erase_at(size_t i);
    void resize(size_t n);
    void reserve(size_t n);
    void clear();
    bool has(const Variant& v) const;
    int64_t find(const Variant& v) const;
    Variant& back();

    std::vector<Variant>::iterator begin();
    std::vector<Variant>::iterator end();
    std::vector<Variant>::const_iterator begin() const;
    std::vector<Variant>::const_iterator end() const;

    // A new array with the same elements (deep: nested arrays and maps are copied too).
    Array duplicate(bool deep = false) const;
    bool same_ref(const Array& o) const { return _d == o._d; }
    bool operator==(const Array& o) const;
    std::vector<Variant>& data() { return *_d; }
    const std::vector<Variant>& data() const { return *_d; }

private:
    std::shared_ptr<std::vector<Variant>> _d;
};

// An ordered map: entries keep the order in which keys were first inserted. Keys are any Variant;
// an integer key and a real key of the same number are different keys.
class Dictionary {
public:
    using Entry = std::pair<Variant, Variant>;
    Dictionary();
    Dictionary(std::initializer_list<std::pair<Variant, Variant>> entries);

    size_t size() const;
    bool empty() const { return size() == 0; }
    bool has(const Variant& key) const;
    // The value under key, or def when absent: the way records are read.
    Variant get(const Variant& key, const Variant& def) const;
    // Pointer to the stored value, nullptr when absent.
    const Variant* find(const Variant& key) const;
    Variant* find(const Variant& key);
    // Inserts nil when absent.
    Variant& operator[](const Variant& key);
    void set(const Variant& key, Variant value);
    bool erase(const Variant& key);
    void clear();
    void reserve(size_t n);
    Array keys() const;
    Array values() const;

    std::vector<Entry>::iterator begin();
    std::vector<Entry>::iterator end();
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    Dictionary duplicate(bool deep = false) const;
    // Adds the entries of other; existing keys are replaced only when overwrite is set.
    void merge(const Dictionary& other, bool overwrite = false);
    bool same_ref(const Dictionary& o) const { return _d == o._d; }
    bool operator==(const Dictionary& o) const;

    struct Data;

private:
    std::shared_ptr<Data> _d;
};

class Variant {
public:
    enum Type {
        NIL,
        BOOL,
        INT,
        FLOAT,
        STRING,
        BYTES,
        ARRAY,
        DICTIONARY,
        VECTOR2,
        VECTOR3,
        QUATERNION,
        COLOR,
        OBJECT,
    };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool b) : _v(b) {}
    Variant(int i) : _v(int64_t(i)) {}
    Variant(unsigned i) : _v(int64_t(i)) {}
    Variant(long i) : _v(int64_t(i)) {}
    Variant(long long i) : _v(int64_t(i)) {}
    Variant(unsigned long i) : _v(int64_t(i)) {}
    Variant(unsigned long long i) : _v(int64_t(i)) {}
    Variant(float f) : _v(double(f)) {}
    Variant(double f) : _v(f) {}
    Variant(const char* s) : _v(std::string(s ? s : "")) {}
    Variant(std::string s) : _v(std::move(s)) {}
    Variant(std::string_view s) : _v(std::string(s)) {}
    Variant(Bytes b) : _v(std::move(b)) {}
    Variant(Array a) : _v(std::move(a)) {}
    Variant(Dictionary d) : _v(std::move(d)) {}
    Variant(Vector2 v) : _v(v) {}
    Variant(Vector3 v) : _v(v) {}
    Variant(Quaternion q) : _v(q) {}
    Variant(Color c) : _v(c) {}
    Variant(ObjectHandle o) : _v(o) {}

    Type type() const { return Type(_v.index()); }
    static const char* type_name(Type t);
    bool is_nil() const { return type() == NIL; }
    bool is_bool() const { return type() == BOOL; }
    bool is_int() const { return type() == INT; }
    bool is_float() const { return type() == FLOAT; }
    bool is_number() const { return type() == INT || type() == FLOAT; }
    bool is_string() const { return type() == STRING; }
    bool is_array() const { return type() == ARRAY; }
    bool is_dictionary() const { return type() == DICTIONARY; }

    // Conversions are lenient and never throw: a value of another kind gives the kind's zero
    // (numbers convert between int and real; bools to 0/1).
    bool to_bool() const;
    int64_t to_int() const;
    double to_float() const;
    // Text form of any value: "5", "2.5", "3.0", "true", the string itself, "[1, 2]", "{...}".
    std::string to_string() const;
    Array to_array() const;            // the shared array, or a new empty one
    Dictionary to_dictionary() const;  // the shared map, or a new empty one
    Vector2 to_vector2() const;        // also from an array of two numbers
    Vector3 to_vector3() const;        // also from an array of three numbers
    Quaternion to_quaternion() const;  // identity for other kinds
    Color to_color() const;
    ObjectHandle to_object() const;

    // Direct access when the kind is known; nullptr otherwise.
    const std::string* as_string() const { return std::get_if<std::string>(&_v); }
    const Bytes* as_bytes() const { return std::get_if<Bytes>(&_v); }
    const Array* as_array() const { return std::get_if<Array>(&_v); }
    const Dictionary* as_dictionary() const { return std::get_if<Dictionary>(&_v); }

    // Same kind and same contents (arrays and maps compare element by element).
    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }
    size_t hash() const;

    Variant duplicate(bool deep = false) const;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Bytes, Array, Dictionary,
                 Vector2, Vector3, Quaternion, Color, ObjectHandle>
        _v;
};

struct VariantHash {
    size_t operator()(const Variant& v) const { return v.hash(); }
};

}  // namespace engine
