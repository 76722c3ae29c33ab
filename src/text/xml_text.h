// Text as XML character data and attribute values, as an SVG holds it.
#pragma once

#include <string>
#include <string_view>

#include "text/output_buffer.h"

namespace scorevue {

// Appends the bytes with &, <, > and " escaped; each byte that is not part of
// well-formed UTF-8, and each control character but the tab (none of which
// XML allows), is replaced by U+FFFD.
void appendXmlText(OutputBuffer& out, std::string_view raw);
void appendXmlText(std::string& out, std::string_view raw);

// The bytes as appendXmlText writes them.
std::string xmlText(std::string_view raw);

}  // namespace scorevue
