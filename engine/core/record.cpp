/*
 * Reads typed values out of Variants, falling back to a default instead of failing. The readers
 * that take a Variant check its kind; those that take a Dictionary look up the key and hand the
 * value to them, so a missing key and a wrong kind end alike.
 */
#include "engine/core/record.h"

#include <cmath>

namespace engine::record {

namespace {

const Variant* field(const Dictionary& d, std::string_view key) {
    return d.find(Variant(std::string(key)));
}

}  // namespace

int64_t integer(const Variant& v, int64_t def) {
    if (v.is_int()) return v.to_int();
    if (!v.is_float()) return def;
    const double r = v.to_float();
    // 2^63 is exact as a double; anything at or past it does not fit.
    if (!std::isfinite(r) || r != std::trunc(r) || r >= 9223372036854775808.0 ||
        r < -9223372036854775808.0)
        return def;
    // Whole and in range by now, so the cast is exact: 3.0 gives 3. Outside int64's range it would
    // be undefined behaviour.
    return int64_t(r);
}

double real(const Variant& v, double def) {
    // Integers beyond 2^53 in size may round to a neighbouring double.
    if (v.is_int()) return double(v.to_int());
    if (v.is_float() && std::isfinite(v.to_float())) return v.to_float();
    return def;
}

std::string text(const Variant& v, std::string_view def) {
    const std::string* s = v.as_string();
    return s ? *s : std::string(def);
}

Array list(const Variant& v) {
    const Array* a = v.as_array();
    return a ? *a : Array();
}

Dictionary map(const Variant& v) {
    const Dictionary* m = v.as_dictionary();
    return m ? *m : Dictionary();
}

int64_t integer(const Dictionary& d, std::string_view key, int64_t def) {
    const Variant* v = field(d, key);
    // Null means the key is absent; a value that is present can still give def through its kind.
    return v ? integer(*v, def) : def;
}

double real(const Dictionary& d, std::string_view key, double def) {
    const Variant* v = field(d, key);
    return v ? real(*v, def) : def;
}

std::string text(const Dictionary& d, std::string_view key, std::string_view def) {
    const Variant* v = field(d, key);
    return v ? text(*v, def) : std::string(def);
}

Array list(const Dictionary& d, std::string_view key) {
    const Variant* v = field(d, key);
    return v ? list(*v) : Array();
}

Dictionary map(const Dictionary& d, std::string_view key) {
    const Variant* v = field(d, key);
    return v ? map(*v) : Dictionary();
}

}  // namespace engine::record
