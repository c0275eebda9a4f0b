#include "engine/core/variant.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <tuple>

#include "engine/core/block_cache.h"
#include "engine/core/dictionary_index.h"

namespace engine {

// Keys come off the wire, so a sender must not be able to choose keys that fall in one slot of a
// map's index: every hash is SipHash-1-3 under a key drawn once per process.
namespace {

struct HashKey {
    uint64_t k0, k1;
};

HashKey draw_hash_key() {
    uint64_t k0 = 0, k1 = 0;
    try {
        std::random_device device;
        k0 = uint64_t(device()) << 32 | device();
        k1 = uint64_t(device()) << 32 | device();
    } catch (...) {
    }
    // Where the device gives nothing (or always the same), the clock and the layout of memory
    // still differ from run to run.
    static int here;
    k0 ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    k1 ^= uint64_t(reinterpret_cast<uintptr_t>(&here)) * 0x9E3779B97F4A7C15ULL;
    return {k0, k1};
}

// A function's static, not a global: a map built while other files' globals start up hashes
// under the same key as every later lookup.
const HashKey& hash_key() {
    static const HashKey key = draw_hash_key();
    return key;
}

uint64_t rotl(uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

struct Sip {
    uint64_t v0, v1, v2, v3;

    Sip() {
        const HashKey& k = hash_key();
        v0 = k.k0 ^ 0x736f6d6570736575ULL;
        v1 = k.k1 ^ 0x646f72616e646f6dULL;
        v2 = k.k0 ^ 0x6c7967656e657261ULL;
        v3 = k.k1 ^ 0x7465646279746573ULL;
    }
    void round() {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
        v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    }
    void eat(uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
    // last: the final word (the length in its top byte, as SipHash pads).
    size_t finish(uint64_t last) {
        eat(last);
        v2 ^= 0xFF;
        round(), round(), round();
        return size_t(v0 ^ v1 ^ v2 ^ v3);
    }
};

size_t hash_bytes(const void* data, size_t n, unsigned kind) {
    const auto* p = static_cast<const uint8_t*>(data);
    Sip s;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t m;
        std::memcpy(&m, p + i, 8);
        s.eat(m);
    }
    uint64_t last = 0;
    if (n > i) std::memcpy(&last, p + i, n - i);
    // The kind rides in the last word's second byte from the top: texts and bytes of the same
    // contents stay apart.
    return s.finish(last | uint64_t(n & 0xFF) << 56 | uint64_t(kind) << 48);
}

size_t hash_word(uint64_t m, unsigned kind) {
    Sip s;
    s.eat(m);
    return s.finish(uint64_t(8) << 56 | uint64_t(kind) << 48);
}

// The bits a real hashes by: -0 as 0 and every NaN as one, as equality has them.
uint64_t real_bits(double d) {
    if (d == 0.0) d = 0.0;
    if (std::isnan(d)) return 0x7FF8000000000000ULL;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}
uint64_t real_bits(float f) {
    if (f == 0.0f) f = 0.0f;
    if (std::isnan(f)) return 0x7FC00000u;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
bool same_real(float a, float b) {
    return a == b || (a != a && b != b);
}

}  // namespace

// Variant::hash of a text, from its bytes alone, so a map can look one up without a Variant.
static size_t text_hash(std::string_view s) {
    return hash_bytes(s.data(), s.size(), Variant::STRING);
}

// ---------------------------------------------------------------- shared storage

// The block behind an Array or a Dictionary: its count of holders, then its rows. Rows asked for
// when the block is made live in the block itself, so a decoded array or map costs one
// allocation; rows that outgrow that room move to a buffer of their own. Both come from the
// thread's block cache.
template <typename Row, typename Self>
struct SharedRows {
    std::atomic<uint32_t> refs{1};
    uint32_t block = block_cache::NO_CLASS;  // size class of the block, for its return to the cache
    Row* rows;
    size_t size = 0;
    size_t capacity;

    explicit SharedRows(size_t room) : rows(inline_room()), capacity(room) {}
    Row* inline_room() { return reinterpret_cast<Row*>(static_cast<Self*>(this) + 1); }

    static Self* create(size_t room) {
        static_assert(sizeof(Self) % alignof(Row) == 0);
        const size_t bytes = sizeof(Self) + room * sizeof(Row);
        const unsigned k = block_cache::size_class(bytes);
        Self* d = ::new (block_cache::take(k, bytes)) Self(room);
        d->block = k;
        return d;
    }
    static void release(Self* d) noexcept {
        // A sole holder needs no atomic decrement: no other thread can be taking a reference.
        if (d && (d->refs.load(std::memory_order_acquire) == 1 ||
                  d->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)) {
            destroy_rows(d->rows, d->size);
            d->drop_rows();
            const unsigned k = d->block;
            d->~Self();
            block_cache::give(static_cast<void*>(d), k);
        }
    }
    static void destroy_rows(Variant* r, size_t n) noexcept {
        for (size_t i = 0; i < n; ++i) r[i]._destroy();
    }
    static void destroy_rows(std::pair<Variant, Variant>* r, size_t n) noexcept {
        for (size_t i = 0; i < n; ++i) {
            r[i].first._destroy();
            r[i].second._destroy();
        }
    }
    static Self* acquire(Self* d) noexcept {
        if (d) d->refs.fetch_add(1, std::memory_order_relaxed);
        return d;
    }
    // Frees the rows' own buffer, if they have outgrown the block.
    void drop_rows() noexcept {
        if (rows != inline_room())
            block_cache::give(rows, block_cache::size_class(capacity * sizeof(Row)));
    }
    void grow(size_t room) {
        const size_t bytes = room * sizeof(Row);
        Row* moved = static_cast<Row*>(block_cache::take(block_cache::size_class(bytes), bytes));
        std::uninitialized_move_n(rows, size, moved);
        std::destroy_n(rows, size);
        drop_rows();
        rows = moved;
        capacity = room;
    }
    // Room for one more row.
    void make_room() {
        if (size == capacity) grow(capacity < 4 ? 4 : capacity * 2);
    }
};

// ---------------------------------------------------------------- Array

struct Array::Data : SharedRows<Variant, Array::Data> {
    using SharedRows::SharedRows;
};

Array::Array() : _d(Data::create(0)) {}
Array::Array(std::initializer_list<Variant> values) : _d(Data::create(values.size())) {
    std::uninitialized_copy(values.begin(), values.end(), _d->rows);
    _d->size = values.size();
}
Array Array::with_capacity(size_t n) {
    return Array(Data::create(n));
}
Array::Array(const Array& o) noexcept : _d(Data::acquire(o._d)) {}
Array& Array::operator=(const Array& o) noexcept {
    Array copy(o);
    std::swap(_d, copy._d);
    return *this;
}
Array& Array::operator=(Array&& o) noexcept {
    Array taken(std::move(o));
    std::swap(_d, taken._d);
    return *this;
}
Array::~Array() {
    Data::release(_d);
}

size_t Array::size() const {
    return _d->size;
}
Variant& Array::operator[](size_t i) {
    return _d->rows[i];
}
const Variant& Array::operator[](size_t i) const {
    return _d->rows[i];
}
Variant Array::get(int64_t i, const Variant& def) const {
    if (i < 0 || size_t(i) >= _d->size) return def;
    return _d->rows[size_t(i)];
}
void Array::push_back(Variant v) {
    _d->make_room();
    ::new (_d->rows + _d->size) Variant(std::move(v));
    ++_d->size;
}
void Array::append(Variant v) {
    push_back(std::move(v));
}
void Array::insert(size_t at, Variant v) {
    if (at >= _d->size) return push_back(std::move(v));
    _d->make_room();
    Variant* r = _d->rows;
    ::new (r + _d->size) Variant(std::move(r[_d->size - 1]));
    std::move_backward(r + at, r + _d->size - 1, r + _d->size);
    r[at] = std::move(v);
    ++_d->size;
}
void Array::erase_at(size_t i) {
    if (i >= _d->size) return;
    Variant* r = _d->rows;
    std::move(r + i + 1, r + _d->size, r + i);
    std::destroy_at(r + --_d->size);
}
void Array::resize(size_t n) {
    if (n < _d->size) {
        std::destroy(_d->rows + n, _d->rows + _d->size);
    } else if (n > _d->size) {
        reserve(n);
        std::uninitialized_default_construct(_d->rows + _d->size, _d->rows + n);
    }
    _d->size = n;
}
void Array::reserve(size_t n) {
    if (n > _d->capacity) _d->grow(n);
}
void Array::clear() {
    std::destroy_n(_d->rows, _d->size);
    _d->size = 0;
}
bool Array::has(const Variant& v) const {
    return find(v) >= 0;
}
int64_t Array::find(const Variant& v) const {
    for (size_t i = 0; i < _d->size; ++i)
        if (_d->rows[i] == v) return int64_t(i);
    return -1;
}
Variant& Array::back() {
    return _d->rows[_d->size - 1];
}
Array::iterator Array::begin() {
    return _d->rows;
}
Array::iterator Array::end() {
    return _d->rows + _d->size;
}
Array::const_iterator Array::begin() const {
    return _d->rows;
}
Array::const_iterator Array::end() const {
    return _d->rows + _d->size;
}

Array Array::duplicate(bool deep) const {
    Array out = with_capacity(size());
    for (const Variant& v : *this) out.push_back(deep ? v.duplicate(true) : v);
    return out;
}
bool Array::operator==(const Array& o) const {
    return _d == o._d || std::equal(begin(), end(), o.begin(), o.end());
}

// ---------------------------------------------------------------- Dictionary

// Small maps (most records) are searched linearly; from INDEX_FROM entries, or from the first key
// that is an array or a map, a hash index is kept beside the entries. Two such keys that differ
// only deep inside compare nearly whole, and maps inside compare by lookups of their own, so a
// linear search among them grows with the square of a key's size; the index compares only keys
// of the same hash.
struct Dictionary::Data : SharedRows<Entry, Dictionary::Data> {
    static constexpr size_t INDEX_FROM = 12;

    DictionaryIndex index;
    // Without the index: the union of the keys' marks (see mark), so that a key whose mark is
    // not in it is known absent without a scan. Decoding a map asks that for every key.
    uint64_t marks = 0;

    using SharedRows::SharedRows;

    // One of 64 bits, from a text key's length and end bytes or an integer key's value; other
    // kinds share one bit per kind. Equal keys always get the same bit.
    static uint64_t mark(const Variant& key) {
        if (const std::string* s = key.as_string()) return text_mark(*s);
        uint64_t h = uint64_t(key.type()) << 40;
        if (key.is_int()) h ^= uint64_t(key.to_int());
        return bit(h);
    }
    static uint64_t text_mark(std::string_view s) {
        uint64_t h = uint64_t(Variant::STRING) << 40;
        if (!s.empty())
            h ^= s.size() ^ uint64_t(uint8_t(s.front())) << 16 ^ uint64_t(uint8_t(s.back())) << 24;
        return bit(h);
    }
    static uint64_t bit(uint64_t h) { return uint64_t(1) << ((h * 0x9E3779B97F4A7C15ULL) >> 58); }
    // What lookup and add need to know of a key: its hash while indexed, its mark otherwise.
    size_t code(const Variant& key) const { return index.active() ? key.hash() : mark(key); }

    // Position of key, or -1; c is code(key).
    int64_t lookup(const Variant& key, size_t c) const {
        if (!index.active()) return (marks & c) ? scan(key) : -1;
        return index.find(c, [&](size_t i) { return rows[i].first == key; });
    }
    // The same for a text key given by its bytes; c is text_code(key).
    int64_t lookup_text(std::string_view key, size_t c) const {
        if (!index.active()) return (marks & c) ? scan_text(key) : -1;
        return index.find(c, [&](size_t i) {
            const std::string* text = rows[i].first.as_string();
            return text && *text == key;
        });
    }
    size_t text_code(std::string_view key) const {
        return index.active() ? text_hash(key) : text_mark(key);
    }

    // The linear search.
    int64_t scan(const Variant& key) const {
        if (const std::string* text = key.as_string()) return scan_text(*text);
        for (size_t i = 0; i < size; ++i)
            if (rows[i].first == key) return int64_t(i);
        return -1;
    }
    // Text keys, nearly all of them, get a loop of their own that rejects on length and first
    // byte before calling memcmp.
    [[gnu::noinline]] int64_t scan_text(std::string_view text) const {
        const size_t n = text.size();
        const char* k = text.data();
        for (size_t i = 0; i < size; ++i) {
            const std::string* s = rows[i].first.as_string();
            if (s && s->size() == n &&
                (n == 0 || ((*s)[0] == k[0] && std::memcmp(s->data(), k, n) == 0)))
                return int64_t(i);
        }
        return -1;
    }

    static bool nested(const Variant& key) { return key.is_array() || key.is_dictionary(); }

    // Builds the index afresh, with room for at least `room` entries; none below INDEX_FROM
    // unless a key is nested.
    [[gnu::noinline]] void reindex(size_t room) {
        index.reset();
        if (size < INDEX_FROM &&
            std::none_of(rows, rows + size, [](const Entry& e) { return nested(e.first); })) {
            marks = 0;
            for (size_t i = 0; i < size; ++i) marks |= mark(rows[i].first);
            return;
        }
        index.build(room);
        for (size_t i = 0; i < size; ++i) index.place(i, rows[i].first.hash());
    }

    // Appends an entry whose key (a Variant, or a text's bytes) is known to be absent; c is its
    // code.
    template <typename Key>
    Variant& add(Key&& key, size_t c) {
        Entry* e;
        if (size < capacity) {
            e = ::new (rows + size)
                Entry(std::piecewise_construct, std::forward_as_tuple(std::forward<Key>(key)),
                      std::tuple<>());
        } else {
            e = add_growing(Variant(std::forward<Key>(key)));
        }
        ++size;
        if (!index.active() && size < INDEX_FROM && !nested(e->first)) {
            marks |= c;
        } else if (index.active() && index.fits(size)) {
            index.place(size - 1, c);
        } else {
            reindex(capacity);
        }
        return e->second;
    }
    // The entry for add when the rows are full, kept out of its way; key is taken before
    // growing, as it may be one of our values.
    [[gnu::noinline]] Entry* add_growing(Variant own) {
        make_room();
        return ::new (rows + size)
            Entry(std::piecewise_construct, std::forward_as_tuple(std::move(own)), std::tuple<>());
    }
    [[gnu::noinline]] Variant& text_slot(std::string_view key) {
        const size_t c = text_code(key);
        int64_t i = lookup_text(key, c);
        if (i >= 0) return rows[size_t(i)].second;
        return add(key, c);
    }
    Variant& slot(Variant&& key) {
        const size_t c = code(key);
        int64_t i = lookup(key, c);
        if (i >= 0) return rows[size_t(i)].second;
        return add(std::move(key), c);
    }
};

Dictionary::Dictionary() : _d(Data::create(0)) {}
Dictionary::Dictionary(std::initializer_list<std::pair<Variant, Variant>> entries)
    : _d(Data::create(entries.size())) {
    for (const auto& e : entries) set(e.first, e.second);
}
Dictionary Dictionary::with_capacity(size_t n) {
    return Dictionary(Data::create(n));
}
Dictionary::Dictionary(const Dictionary& o) noexcept : _d(Data::acquire(o._d)) {}
Dictionary& Dictionary::operator=(const Dictionary& o) noexcept {
    Dictionary copy(o);
    std::swap(_d, copy._d);
    return *this;
}
Dictionary& Dictionary::operator=(Dictionary&& o) noexcept {
    Dictionary taken(std::move(o));
    std::swap(_d, taken._d);
    return *this;
}
Dictionary::~Dictionary() {
    Data::release(_d);
}

size_t Dictionary::size() const {
    return _d->size;
}
bool Dictionary::has(const Variant& key) const {
    return find(key) != nullptr;
}
Variant Dictionary::get(const Variant& key, const Variant& def) const {
    const Variant* v = find(key);
    return v ? *v : def;
}
const Variant* Dictionary::find(const Variant& key) const {
    int64_t i = _d->lookup(key, _d->code(key));
    return i < 0 ? nullptr : &_d->rows[size_t(i)].second;
}
Variant* Dictionary::find(const Variant& key) {
    int64_t i = _d->lookup(key, _d->code(key));
    return i < 0 ? nullptr : &_d->rows[size_t(i)].second;
}
Variant& Dictionary::operator[](const Variant& key) {
    const size_t c = _d->code(key);
    int64_t i = _d->lookup(key, c);
    if (i >= 0) return _d->rows[size_t(i)].second;
    return _d->add(Variant(key), c);
}
Variant& Dictionary::operator[](Variant&& key) {
    return _d->slot(std::move(key));
}
Variant& Dictionary::entry_for_text(std::string_view key) {
    // A small map with room and no key of the same mark, as in decoding: placed at once.
    Data& d = *_d;
    if (!d.index.active()) {
        const uint64_t c = Data::text_mark(key);
        if (!(d.marks & c) && d.size < d.capacity && d.size + 1 < Data::INDEX_FROM) {
            Entry* e = ::new (d.rows + d.size)
                Entry(std::piecewise_construct, std::forward_as_tuple(key), std::tuple<>());
            ++d.size;
            d.marks |= c;
            return e->second;
        }
    }
    return d.text_slot(key);
}
void Dictionary::set(const Variant& key, Variant value) {
    (*this)[key] = std::move(value);
}
void Dictionary::set(Variant&& key, Variant value) {
    _d->slot(std::move(key)) = std::move(value);
}
bool Dictionary::erase(const Variant& key) {
    int64_t i = _d->lookup(key, _d->code(key));
    if (i < 0) return false;
    Entry* e = _d->rows;
    std::move(e + i + 1, e + _d->size, e + i);
    std::destroy_at(e + --_d->size);
    _d->reindex(_d->size);
    return true;
}
void Dictionary::clear() {
    std::destroy_n(_d->rows, _d->size);
    _d->size = 0;
    _d->reindex(0);
}
void Dictionary::reserve(size_t n) {
    if (n <= _d->capacity) return;
    _d->grow(n);
    if (_d->index.active() && !_d->index.fits(n)) _d->reindex(n);
}
Array Dictionary::keys() const {
    Array out;
    out.reserve(size());
    for (const auto& e : *this) out.push_back(e.first);
    return out;
}
Array Dictionary::values() const {
    Array out;
    out.reserve(size());
    for (const auto& e : *this) out.push_back(e.second);
    return out;
}
Dictionary::iterator Dictionary::begin() {
    return _d->rows;
}
Dictionary::iterator Dictionary::end() {
    return _d->rows + _d->size;
}
Dictionary::const_iterator Dictionary::begin() const {
    return _d->rows;
}
Dictionary::const_iterator Dictionary::end() const {
    return _d->rows + _d->size;
}
Dictionary Dictionary::duplicate(bool deep) const {
    Dictionary out = with_capacity(size());
    // The keys are already distinct: copied in order, then indexed once.
    Data& o = *out._d;
    for (const auto& e : *this) {
        ::new (o.rows + o.size) Entry(e.first, deep ? e.second.duplicate(true) : e.second);
        ++o.size;
    }
    o.reindex(o.size);
    return out;
}
size_t Dictionary::longest_probe() const {
    return _d->index.longest_run();
}
void Dictionary::merge(const Dictionary& other, bool overwrite) {
    if (same_ref(other)) return;  // every key is already here, with its own value
    for (const auto& e : other) {
        if (overwrite || !has(e.first)) set(e.first, e.second);
    }
}
bool Dictionary::operator==(const Dictionary& o) const {
    if (_d == o._d) return true;
    if (size() != o.size()) return false;
    // Same entries, order aside.
    for (const auto& e : *this) {
        const Variant* v = o.find(e.first);
        if (!v || !(*v == e.second)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- Variant

const char* Variant::type_name(Type t) {
    static const char* names[] = {"nil",        "bool",  "int",        "float",   "String",
                                  "Bytes",      "Array", "Dictionary", "Vector2", "Vector3",
                                  "Quaternion", "Color", "Object"};
    static_assert(std::size(names) == OBJECT + 1, "a name for every kind");
    return (t >= NIL && t <= OBJECT) ? names[t] : "?";
}

bool Variant::_to_bool_other() const {
    switch (type()) {
        case BOOL:
            return _u.b;
        case INT:
            return _u.i != 0;
        case FLOAT:
            return _u.f != 0.0;
        case STRING:
            return !_u.s.empty();
        case ARRAY:
            return !_u.a.empty();
        case DICTIONARY:
            return !_u.d.empty();
        case OBJECT:
            return _u.o.id != 0;
        default:
            return false;
    }
}

int64_t Variant::_to_int_other() const {
    switch (type()) {
        case BOOL:
            return _u.b ? 1 : 0;
        case INT:
            return _u.i;
        case FLOAT: {
            double d = _u.f;
            if (std::isnan(d)) return 0;
            if (d >= 9.2e18) return INT64_MAX;
            if (d <= -9.2e18) return INT64_MIN;
            return int64_t(d);
        }
        default:
            return 0;
    }
}

double Variant::_to_float_other() const {
    switch (type()) {
        case BOOL:
            return _u.b ? 1.0 : 0.0;
        case INT:
            return double(_u.i);
        case FLOAT:
            return _u.f;
        default:
            return 0.0;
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
        case Variant::NIL:
            out += "<null>";
            break;
        case Variant::BOOL:
            out += v.to_bool() ? "true" : "false";
            break;
        case Variant::INT:
            out += std::to_string(v.to_int());
            break;
        case Variant::FLOAT:
            out += real_text(v.to_float());
            break;
        case Variant::STRING:
            if (quoted) out += '"';
            out += *v.as_string();
            if (quoted) out += '"';
            break;
        case Variant::BYTES:
            out += "[" + std::to_string(v.as_bytes()->size()) + " bytes]";
            break;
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
        case Variant::QUATERNION:
            out += "(quaternion)";
            break;
        case Variant::COLOR: {
            Color c = v.to_color();
            out += "(" + real_text(c.r) + ", " + real_text(c.g) + ", " + real_text(c.b) + ", " +
                   real_text(c.a) + ")";
            break;
        }
        case Variant::OBJECT:
            out += "<Object#" + std::to_string(v.to_object().id) + ">";
            break;
    }
}

Array Variant::to_array() const {
    return _type == ARRAY ? _u.a : Array();
}
Dictionary Variant::to_dictionary() const {
    return _type == DICTIONARY ? _u.d : Dictionary();
}
Vector2 Variant::to_vector2() const {
    if (_type == VECTOR2) return _u.v2;
    if (_type == ARRAY && _u.a.size() >= 2)
        return {float(_u.a[0].to_float()), float(_u.a[1].to_float())};
    return {};
}
Vector3 Variant::to_vector3() const {
    if (_type == VECTOR3) return _u.v3;
    if (_type == ARRAY && _u.a.size() >= 3)
        return {float(_u.a[0].to_float()), float(_u.a[1].to_float()), float(_u.a[2].to_float())};
    return {};
}
Quaternion Variant::to_quaternion() const {
    return _type == QUATERNION ? _u.q : Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}
Color Variant::to_color() const {
    return _type == COLOR ? _u.c : Color();
}
ObjectHandle Variant::to_object() const {
    return _type == OBJECT ? _u.o : ObjectHandle();
}

bool Variant::_equal_other(const Variant& o) const {
    switch (_type) {
        case BYTES:
            return _u.bytes == o._u.bytes;
        case ARRAY:
            return _u.a == o._u.a;
        case DICTIONARY:
            return _u.d == o._u.d;
        // Reals inside compare as a real Variant does: NaN equals NaN.
        case VECTOR2:
            return same_real(_u.v2.x, o._u.v2.x) && same_real(_u.v2.y, o._u.v2.y);
        case VECTOR3:
            return same_real(_u.v3.x, o._u.v3.x) && same_real(_u.v3.y, o._u.v3.y) &&
                   same_real(_u.v3.z, o._u.v3.z);
        case QUATERNION:
            return same_real(_u.q.x, o._u.q.x) && same_real(_u.q.y, o._u.q.y) &&
                   same_real(_u.q.z, o._u.q.z) && same_real(_u.q.w, o._u.q.w);
        case COLOR:
            return same_real(_u.c.r, o._u.c.r) && same_real(_u.c.g, o._u.c.g) &&
                   same_real(_u.c.b, o._u.c.b) && same_real(_u.c.a, o._u.c.a);
        case OBJECT:
            return _u.o == o._u.o;
        default:
            return *this == o;  // the kinds compared inline
    }
}

void Variant::_copy_owning(const Variant& o) {
    switch (_type) {
        case STRING:
            ::new (&_u.s) std::string(o._u.s);
            break;
        case BYTES:
            ::new (&_u.bytes) Bytes(o._u.bytes);
            break;
        case ARRAY:
            ::new (&_u.a) Array(o._u.a);
            break;
        case DICTIONARY:
            ::new (&_u.d) Dictionary(o._u.d);
            break;
        default:
            _copy_raw(o);
            break;
    }
}

void Variant::_release() noexcept {
    switch (_type) {
        case STRING:
            _u.s.~basic_string();
            break;
        case BYTES:
            _u.bytes.~Bytes();
            break;
        case ARRAY:
            _u.a.~Array();
            break;
        case DICTIONARY:
            _u.d.~Dictionary();
            break;
        default:
            break;
    }
    _type = NIL;
}

size_t Variant::hash() const {
    switch (type()) {
        case NIL:
            return hash_word(0, NIL);
        case BOOL:
            return hash_word(_u.b, BOOL);
        case INT:
            return hash_word(uint64_t(_u.i), INT);
        case FLOAT:
            return hash_word(real_bits(_u.f), FLOAT);
        case STRING:
            return text_hash(_u.s);
        case BYTES:
            return hash_bytes(_u.bytes.data(), _u.bytes.size(), BYTES);
        case ARRAY: {
            Sip s;
            for (const Variant& e : _u.a) s.eat(e.hash());
            return s.finish(uint64_t(_u.a.size()) ^ uint64_t(ARRAY) << 56);
        }
        case DICTIONARY: {
            // Order-independent, as equality is.
            uint64_t sum = 0;
            for (const auto& e : _u.d) {
                Sip s;
                s.eat(e.first.hash());
                sum += s.finish(e.second.hash());
            }
            return hash_word(sum, DICTIONARY);
        }
        case VECTOR2: {
            const Vector2 p = _u.v2;
            return hash_word(real_bits(p.x) << 32 | real_bits(p.y), VECTOR2);
        }
        case VECTOR3: {
            const Vector3 p = _u.v3;
            Sip s;
            s.eat(real_bits(p.x) << 32 | real_bits(p.y));
            return s.finish(real_bits(p.z) | uint64_t(VECTOR3) << 48);
        }
        case QUATERNION: {
            const Quaternion q = _u.q;
            Sip s;
            s.eat(real_bits(q.x) << 32 | real_bits(q.y));
            s.eat(real_bits(q.z) << 32 | real_bits(q.w));
            return s.finish(uint64_t(QUATERNION) << 48);
        }
        case COLOR: {
            const Color c = _u.c;
            Sip s;
            s.eat(real_bits(c.r) << 32 | real_bits(c.g));
            s.eat(real_bits(c.b) << 32 | real_bits(c.a));
            return s.finish(uint64_t(COLOR) << 48);
        }
        case OBJECT:
            return hash_word(_u.o.id, OBJECT);
    }
    return 0;
}

Variant Variant::duplicate(bool deep) const {
    if (_type == ARRAY) return _u.a.duplicate(deep);
    if (_type == DICTIONARY) return _u.d.duplicate(deep);
    return *this;
}

}  // namespace engine
