#pragma once
// UTF-8 decoding that never fails: each byte that does not start a valid sequence becomes
// U+FFFD, so text from outside is always shown, never refused.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::utf8 {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes the code point at pos and moves pos past it (one byte for an invalid sequence).
char32_t next(std::string_view s, size_t& pos);
std::u32string decode(std::string_view s);
std::string encode(std::u32string_view s);
void append(std::string& out, char32_t cp);
// Code points (invalid bytes count one each).
size_t length(std::string_view s);
// Byte offset of the code point at index (the end for an index past it).
size_t offset_of(std::string_view s, size_t index);
// For log lines about names from outside: valid UTF-8, control characters as '?', at most
// max_chars characters (then "...").
std::string printable(std::string_view s, size_t max_chars = 120);

}  // namespace engine::utf8
