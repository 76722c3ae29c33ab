// File names as every message shows them: ASCII letters upper-cased.
#pragma once

#include <string>
#include <string_view>

namespace scorevue {

inline std::string upperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

}  // namespace scorevue
