// Decimal numbers in switch texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace scorevue {

// Skips leading white space, takes one optional sign and the digits up to
// the first non-digit. No digits gives 0; a number beyond the signed 32-bit
// range gives the largest or smallest 32-bit value.
std::int32_t readDecimal(std::string_view text);

}  // namespace scorevue
