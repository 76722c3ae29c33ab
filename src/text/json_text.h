// JSON text pieces: strings from arbitrary bytes, and base64.
#pragma once

#include <string>
#include <string_view>

namespace scorevue {

// The length of the well-formed UTF-8 sequence at `at` (1 for ASCII), or 0
// where the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Appends the bytes as a quoted JSON string: quotes, backslashes and control
// characters escaped, each byte that is not part of well-formed UTF-8
// replaced by U+FFFD.
void appendJsonString(std::string& out, std::string_view bytes);

// The bytes in base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

}  // namespace scorevue
