/*
 * Turns JSON text into Variants and back. parse() feeds nlohmann's parser events to a builder
 * whose stack holds the containers still open, each already placed in its parent, so closing one
 * only pops it. stringify() walks the Variant recursively and appends to one string, remembering
 * the containers it is inside so that a cycle ends in null. Both directions are limited by
 * JSON::MAX_DEPTH: the builder fails the whole parse, while the writer puts null and goes on.
 */
#include "engine/io/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

namespace engine {

namespace {

using nlohmann::json;

// Builds Variants straight from the parser's events: no intermediate nlohmann tree.
class VariantBuilder {
public:
    Variant result;
    std::string error;

    // Each handler returns true to let the parser go on; false ends the parse.
    bool null() { return put(Variant()); }
    bool boolean(bool b) { return put(Variant(b)); }
    bool number_integer(json::number_integer_t i) { return put(Variant(int64_t(i))); }
    bool number_unsigned(json::number_unsigned_t u) {
        // Non-negative integers arrive as unsigned, so even 1 passes here. 9223372036854775808 is
        // one past MAX and becomes 9223372036854775807; a bare cast would make it negative.
        constexpr auto MAX = uint64_t(std::numeric_limits<int64_t>::max());
        return put(Variant(int64_t(u > MAX ? MAX : u)));
    }
    bool number_float(json::number_float_t d, const json::string_t&) { return put(Variant(d)); }
    bool string(json::string_t& s) { return put(Variant(std::move(s))); }
    // nlohmann requires this handler, though JSON text has no binary values.
    bool binary(json::binary_t&) { return put(Variant()); }

    bool start_object(std::size_t) {
        Dictionary d;
        // open() must run before the push: it puts the new container into the frame on top, which
        // has to be the parent still.
        if (!open(Variant(d))) return false;
        _stack.push_back({d, {}});
        return true;
    }
    bool key(json::string_t& k) {
        // Kept in the frame until the value arrives, since put() is handed only the value.
        _stack.back().key = std::move(k);
        return true;
    }
    bool end_object() {
        _stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        Array a;
        if (!open(Variant(a))) return false;
        _stack.push_back({a, {}});
        return true;
    }
    bool end_array() {
        _stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // Drop nlohmann's "[json.exception.parse_error.101] " tag; keep "parse error at line...".
        std::string what = e.what();
        size_t tag_end = what.find("] ");
        error = (what.starts_with("[json.") && tag_end != std::string::npos)
                    ? what.substr(tag_end + 2)
                    : what;
        return false;
    }

private:
    struct Frame {
        std::variant<Dictionary, Array> container;
        std::string key;
    };
    std::vector<Frame> _stack;

    // Containers are shared references, so a new one is placed in its parent before it is filled.
    bool open(Variant container) {
        // Counts the containers already open: the 512th nested one is accepted with 511 on the
        // stack, the 513th is refused. The parser does not call parse_error() for a refusal, so
        // the reason is set here.
        if (_stack.size() >= size_t(JSON::MAX_DEPTH)) {
            error = "nested deeper than " + std::to_string(JSON::MAX_DEPTH) + " levels";
            return false;
        }
        return put(std::move(container));
    }

    bool put(Variant v) {
        // No open container means v is the root, be it a scalar or the outermost container.
        if (_stack.empty()) {
            result = std::move(v);
            return true;
        }
        Frame& top = _stack.back();
        if (auto* d = std::get_if<Dictionary>(&top.container)) {
            d->set(Variant(std::move(top.key)), std::move(v));
            // A moved-from string has unspecified contents, so it is emptied explicitly.
            top.key.clear();
        } else {
            std::get<Array>(top.container).push_back(std::move(v));
        }
        return true;
    }
};

// ---------------------------------------------------------------- writing

template <typename T>
void append_real(std::string& out, T value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[64];
    // Gives the shortest text that reads back to the same T. Floats are therefore not widened
    // first: 0.1f gives 0.1, but as a double it would give 0.10000000149011612.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view s(buf, size_t(r.ptr - buf));
    out += s;
    // 3 comes out as "3" and needs ".0" to read back as a real; "1e+20" already reads as one.
    if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Length of the valid UTF-8 sequence at p, or 0 when the bytes there are not one.
size_t utf8_sequence(const unsigned char* p, size_t left) {
    unsigned char c = p[0];
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is invalid, and this check keeps the loop inside
    // the buffer.
    if (left < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 x 64 + 41 = 233, which
        // is U+00E9.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr uint32_t MIN[] = {0, 0, 0x80, 0x800, 0x10000};
    // MIN is indexed by length and rejects overlong forms: C0 80 decodes to 0, below 0x80.
    // Surrogates and values past 0x10FFFF are refused too.
    if (cp < MIN[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void append_string(std::string& out, std::string_view s) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = p[i];
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else if (c < 0x80) {
                    out += char(c);
                } else if (size_t n = utf8_sequence(p + i, s.size() - i)) {
                    out.append(s.data() + i, n);
                    // Steps over the whole sequence; continue then skips the ++i below, which
                    // would swallow one byte more.
                    i += n;
                    continue;
                } else {
                    // Only one byte is consumed, so a broken sequence yields one mark per byte: E2
                    // 82 before a quote gives two.
                    out += "\\ufffd";  // a stray byte would make the whole text invalid JSON
                }
        }
        ++i;
    }
    out += '"';
}

class Writer {
public:
    Writer(std::string_view indent, bool sort_keys) : _indent(indent), _sort_keys(sort_keys) {}
    std::string out;

    void value(const Variant& v, int depth) {
        switch (v.type()) {
            case Variant::BOOL:
                out += v.to_bool() ? "true" : "false";
                break;
            case Variant::INT:
                out += std::to_string(v.to_int());
                break;
            case Variant::FLOAT:
                append_real(out, v.to_float());
                break;
            case Variant::STRING:
                append_string(out, *v.as_string());
                break;
            case Variant::ARRAY:
                array(*v.as_array(), depth);
                break;
            case Variant::DICTIONARY:
                object(*v.as_dictionary(), depth);
                break;
            case Variant::VECTOR2: {
                Vector2 p = v.to_vector2();
                reals({p.x, p.y}, depth);
                break;
            }
            case Variant::VECTOR3: {
                Vector3 p = v.to_vector3();
                reals({p.x, p.y, p.z}, depth);
                break;
            }
            case Variant::COLOR: {
                Color c = v.to_color();
                reals({c.r, c.g, c.b, c.a}, depth);
                break;
            }
            default:
                out += "null";
                break;
        }
    }

private:
    // A view of the caller's text, so a Writer must not outlive it.
    std::string_view _indent;
    bool _sort_keys = false;
    // The arrays being written, from the root down to the current one; _open_maps does the same
    // for dictionaries.
    std::vector<Array> _open_arrays;
    std::vector<Dictionary> _open_maps;

    void newline(int depth) {
        if (_indent.empty()) return;
        out += '\n';
        for (int i = 0; i < depth; ++i) out += _indent;
    }

    void reals(std::initializer_list<float> values, int depth) {
        out += '[';
        bool first = true;
        for (float f : values) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            append_real(out, f);
        }
        newline(depth);
        out += ']';
    }

    void array(const Array& a, int depth) {
        // The root is depth 0, so 512 levels are written and a container below them becomes null.
        // This also bounds the recursion through value().
        if (depth >= JSON::MAX_DEPTH || is_open(a)) {
            out += "null";
            return;
        }
        if (a.empty()) {
            out += "[]";
            return;
        }
        _open_arrays.push_back(a);
        out += '[';
        bool first = true;
        for (const Variant& e : a) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            value(e, depth + 1);
        }
        newline(depth);
        out += ']';
        // Popped so that the same array met again beside this one, not inside it, is written in
        // full.
        _open_arrays.pop_back();
    }

    void object(const Dictionary& d, int depth) {
        if (depth >= JSON::MAX_DEPTH || is_open(d)) {
            out += "null";
            return;
        }
        if (d.empty()) {
            out += "{}";
            return;
        }
        _open_maps.push_back(d);
        // Pointers to the values avoid copying them; they stay valid because d is not changed
        // during the walk.
        std::vector<std::pair<std::string, const Variant*>> entries;
        entries.reserve(d.size());
        for (const auto& [k, v] : d)
            entries.emplace_back(k.is_string() ? *k.as_string() : k.to_string(), &v);
        // std::string compares bytes as unsigned, so "Z" sorts before "a" and non-ASCII text after
        // both.
        if (_sort_keys)
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '{';
        bool first = true;
        for (const auto& [k, v] : entries) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            append_string(out, k);
            out += _indent.empty() ? ":" : ": ";
            value(*v, depth + 1);
        }
        newline(depth);
        out += '}';
        _open_maps.pop_back();
    }

    bool is_open(const Array& a) const {
        for (const Array& o : _open_arrays)
            if (o.same_ref(a)) return true;
        return false;
    }
    bool is_open(const Dictionary& d) const {
        for (const Dictionary& o : _open_maps)
            if (o.same_ref(d)) return true;
        return false;
    }
};

}  // namespace

Variant JSON::parse(std::string_view text, std::string* error) {
    VariantBuilder builder;
    bool ok = false;
    try {
        // False when a handler stopped the parse. An exception leaves ok false as well, so both
        // failures take the path below and a half-built result is dropped.
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        builder.error = e.what();
    }
    if (!ok) {
        if (error) *error = builder.error.empty() ? "not JSON" : builder.error;
        return Variant();
    }
    if (error) error->clear();
    return builder.result;
}

std::string JSON::stringify(const Variant& value, std::string_view indent, bool sort_keys) {
    Writer w(indent, sort_keys);
    w.value(value, 0);
    // A member is not moved implicitly on return, so without std::move the text would be copied.
    return std::move(w.out);
}

}  // namespace engine
