#pragma once
// Reading records (maps and lists that come from the server, a file or the update manifest):
// each reader takes the value, or the record and a key, and a default that it returns when the
// value is absent or of another kind. Nothing here fails or warns: the caller knows what a bad
// field means for it.
//
// Whole reals: an integer field takes an integer, or a real with no fraction inside int64's
// range (peers whose language has one kind of number send 3 as 3.0). A real with a fraction,
// NaN or an infinity is not an integer and gives the default; it is never truncated.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace engine::record {

int64_t integer(const Variant& v, int64_t def = 0);
// An integer or a finite real; NaN and infinities give the default.
double real(const Variant& v, double def = 0.0);
std::string text(const Variant& v, std::string_view def = {});
// The shared list or map itself when v is one, else an empty one.
Array list(const Variant& v);
Dictionary map(const Variant& v);

int64_t integer(const Dictionary& d, std::string_view key, int64_t def = 0);
double real(const Dictionary& d, std::string_view key, double def = 0.0);
std::string text(const Dictionary& d, std::string_view key, std::string_view def = {});
Array list(const Dictionary& d, std::string_view key);
Dictionary map(const Dictionary& d, std::string_view key);

}  // namespace engine::record
