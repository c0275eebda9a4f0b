#pragma once
// Variant: the one value type of records, settings and messages. Array and Dictionary are shared
// references: copying one copies the reference, so every holder sees the same contents.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object_id.h"

namespace engine {

class Variant;
using Bytes = std::vector<uint8_t>;

class Array {
public:
    using iterator = Variant*;
    using const_iterator = const Variant*;

    Array();
    Array(std::initializer_list<Variant> values);
    // An empty array with room for n elements, kept in the same allocation as the array itself.
    static Array with_capacity(size_t n);
    Array(const Array& o) noexcept;
    Array(Array&& o) noexcept : _d(o._d) { o._d = nullptr; }
    Array& operator=(const Array& o) noexcept;
    Array& operator=(Array&& o) noexcept;
    ~Array();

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

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    // A new array with the same elements (deep: nested arrays and maps are copied too).
    Array duplicate(bool deep = false) const;
    bool same_ref(const Array& o) const { return _d == o._d; }
    bool operator==(const Array& o) const;
    // The elements as a range (begin/end, size, indexing): the array itself.
    Array& data() { return *this; }
    const Array& data() const { return *this; }

    struct Data;

private:
    explicit Array(Data* d) : _d(d) {}
    Data* _d;  // shared, counted in the block itself
};

// An ordered map: entries keep the order in which keys were first inserted. Keys are any Variant;
// an integer key and a real key of the same number are different keys. Keys are equal as Variants
// are (see operator==): all NaN keys are one key, so a repeated NaN key replaces the value like
// any repeated key, and -0.0 and 0.0 are one key.
class Dictionary {
public:
    using Entry = std::pair<Variant, Variant>;
    using iterator = Entry*;
    using const_iterator = const Entry*;

    Dictionary();
    Dictionary(std::initializer_list<std::pair<Variant, Variant>> entries);
    // An empty map with room for n entries, kept in the same allocation as the map itself.
    static Dictionary with_capacity(size_t n);
    Dictionary(const Dictionary& o) noexcept;
    Dictionary(Dictionary&& o) noexcept : _d(o._d) { o._d = nullptr; }
    Dictionary& operator=(const Dictionary& o) noexcept;
    Dictionary& operator=(Dictionary&& o) noexcept;
    ~Dictionary();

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
    Variant& operator[](Variant&& key);
    // operator[] for a text key given by its bytes, which saves building a key to look it up.
    Variant& entry_for_text(std::string_view key);
    void set(const Variant& key, Variant value);
    void set(Variant&& key, Variant value);
    bool erase(const Variant& key);
    void clear();
    void reserve(size_t n);
    Array keys() const;
    Array values() const;

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    Dictionary duplicate(bool deep = false) const;
    // The most slots of the hash index a lookup walks (0 for a small map, which has none): for
    // tests and benches that check keys spread.
    size_t longest_probe() const;
    // Adds the entries of other; existing keys are replaced only when overwrite is set.
    void merge(const Dictionary& other, bool overwrite = false);
    bool same_ref(const Dictionary& o) const { return _d == o._d; }
    bool operator==(const Dictionary& o) const;

    struct Data;

private:
    explicit Dictionary(Data* d) : _d(d) {}
    Data* _d;  // shared, counted in the block itself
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

    Variant() noexcept : _type(NIL) { _u.i = 0; }
    Variant(std::nullptr_t) noexcept : Variant() {}
    Variant(bool b) noexcept : _type(BOOL) { _u.i = 0, _u.b = b; }
    Variant(int i) noexcept : Variant(int64_t(i), INT) {}
    Variant(unsigned i) noexcept : Variant(int64_t(i), INT) {}
    Variant(long i) noexcept : Variant(int64_t(i), INT) {}
    Variant(long long i) noexcept : Variant(int64_t(i), INT) {}
    Variant(unsigned long i) noexcept : Variant(int64_t(i), INT) {}
    Variant(unsigned long long i) noexcept : Variant(int64_t(i), INT) {}
    Variant(float f) noexcept : Variant(double(f)) {}
    Variant(double f) noexcept : _type(FLOAT) { _u.f = f; }
    Variant(const char* s) : _type(STRING) { ::new (&_u.s) std::string(s ? s : ""); }
    Variant(std::string s) noexcept : _type(STRING) { ::new (&_u.s) std::string(std::move(s)); }
    Variant(std::string_view s) : _type(STRING) { ::new (&_u.s) std::string(s); }
    Variant(Bytes b) noexcept : _type(BYTES) { ::new (&_u.bytes) Bytes(std::move(b)); }
    Variant(Array a) noexcept : _type(ARRAY) { ::new (&_u.a) Array(std::move(a)); }
    Variant(Dictionary d) noexcept : _type(DICTIONARY) { ::new (&_u.d) Dictionary(std::move(d)); }
    Variant(Vector2 v) noexcept : _type(VECTOR2) { ::new (&_u.v2) Vector2(v); }
    Variant(Vector3 v) noexcept : _type(VECTOR3) { ::new (&_u.v3) Vector3(v); }
    Variant(Quaternion q) noexcept : _type(QUATERNION) { ::new (&_u.q) Quaternion(q); }
    Variant(Color c) noexcept : _type(COLOR) { ::new (&_u.c) Color(c); }
    Variant(ObjectHandle o) noexcept : _type(OBJECT) { ::new (&_u.o) ObjectHandle(o); }

    Variant(const Variant& o) : _type(o._type) {
        if (o.owns_memory()) {
            _copy_owning(o);
        } else {
            _copy_raw(o);
        }
    }
    // The source is left nil.
    Variant(Variant&& o) noexcept : _type(o._type) { _steal(o); }
    Variant& operator=(const Variant& o) {
        if (this != &o) {
            Variant copy(o);  // first, in case o lives inside this value
            *this = std::move(copy);
        }
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept {
        if (this != &o) {
            if (owns_memory()) {
                Variant taken(std::move(o));  // o may live inside this value
                _release();
                _type = taken._type;
                _steal(taken);
            } else {
                _type = o._type;
                _steal(o);
            }
        }
        return *this;
    }
    ~Variant() {
        if (owns_memory()) _release();
    }

    Type type() const { return _type; }
    static const char* type_name(Type t);
    bool is_nil() const { return _type == NIL; }
    bool is_bool() const { return _type == BOOL; }
    bool is_int() const { return _type == INT; }
    bool is_float() const { return _type == FLOAT; }
    bool is_number() const { return _type == INT || _type == FLOAT; }
    bool is_string() const { return _type == STRING; }
    bool is_array() const { return _type == ARRAY; }
    bool is_dictionary() const { return _type == DICTIONARY; }

    // Conversions are lenient and never throw: a value of another kind gives the kind's zero
    // (numbers convert between int and real; bools to 0/1).
    // The matching kind is answered inline: codecs and records read these per value.
    bool to_bool() const { return _type == BOOL ? _u.b : _to_bool_other(); }
    int64_t to_int() const { return _type == INT ? _u.i : _to_int_other(); }
    double to_float() const { return _type == FLOAT ? _u.f : _to_float_other(); }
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
    const std::string* as_string() const { return _type == STRING ? &_u.s : nullptr; }
    const Bytes* as_bytes() const { return _type == BYTES ? &_u.bytes : nullptr; }
    const Array* as_array() const { return _type == ARRAY ? &_u.a : nullptr; }
    const Dictionary* as_dictionary() const { return _type == DICTIONARY ? &_u.d : nullptr; }

    // Same kind and same contents (arrays and maps compare element by element). Reals, alone or
    // in vectors and colours, compare as numbers except that NaN equals NaN whatever its bits: a
    // value always equals itself, which map keys need.
    bool operator==(const Variant& o) const {
        if (_type != o._type) return false;
        switch (_type) {
            case NIL:
                return true;
            case BOOL:
                return _u.b == o._u.b;
            case INT:
                return _u.i == o._u.i;
            case FLOAT:
                return _u.f == o._u.f || (_u.f != _u.f && o._u.f != o._u.f);
            case STRING:
                return _u.s == o._u.s;
            default:
                return _equal_other(o);
        }
    }
    bool operator!=(const Variant& o) const { return !(*this == o); }
    // Agrees with operator==. Drawn under a key chosen once per process, so a hash is not the same
    // from run to run and must not be stored or sent.
    size_t hash() const;

    Variant duplicate(bool deep = false) const;

private:
    Variant(int64_t i, Type t) noexcept : _type(t) { _u.i = i; }

    // Strings, bytes, arrays and maps own memory; every other kind is plain bytes, copied as such.
    bool owns_memory() const { return unsigned(_type) - STRING <= DICTIONARY - STRING; }
    void _copy_raw(const Variant& o) {
        std::memcpy(static_cast<void*>(&_u), static_cast<const void*>(&o._u), sizeof _u);
    }
    void _copy_owning(const Variant& o);
    void _release() noexcept;
    bool _to_bool_other() const;
    int64_t _to_int_other() const;
    double _to_float_other() const;
    // The destructor with the text case inline, for the loops that free whole arrays and maps.
    template <typename Row, typename Self>
    friend struct SharedRows;
    void _destroy() noexcept {
        if (_type == STRING) {
            _u.s.~basic_string();
        } else if (owns_memory()) {
            _release();
        }
    }
    bool _equal_other(const Variant& o) const;
    // Takes o's contents into this, whose kind is already o's and which holds nothing.
    void _steal(Variant& o) noexcept {
        switch (_type) {
            case STRING:
                ::new (&_u.s) std::string(std::move(o._u.s));
                o._u.s.~basic_string();
                break;
            case BYTES:
                ::new (&_u.bytes) Bytes(std::move(o._u.bytes));
                o._u.bytes.~Bytes();
                break;
            case ARRAY:
                ::new (&_u.a) Array(std::move(o._u.a));
                o._u.a.~Array();
                break;
            case DICTIONARY:
                ::new (&_u.d) Dictionary(std::move(o._u.d));
                o._u.d.~Dictionary();
                break;
            default:
                _copy_raw(o);
                return;
        }
        o._type = NIL;
    }

    union Storage {
        Storage() {}
        ~Storage() {}
        bool b;
        int64_t i;
        double f;
        std::string s;
        Bytes bytes;
        Array a;
        Dictionary d;
        Vector2 v2;
        Vector3 v3;
        Quaternion q;
        Color c;
        ObjectHandle o;
    } _u;
    Type _type;
};

struct VariantHash {
    size_t operator()(const Variant& v) const { return v.hash(); }
};

}  // namespace engine
