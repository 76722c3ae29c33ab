// XML escapes, and U+FFFD for what XML cannot hold.
#include "text/xml_text.h"

#include "text/json_text.h"

namespace scorevue {
namespace {

// Copies text into either kind of output one UTF-8 sequence at a time, escaping or replacing what
// XML cannot take as it stands. The three public functions share this one loop, so their bytes
// agree.
template <class Out>
void escapeInto(Out& out, std::string_view raw) {
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t length = utf8SequenceLength(raw, at);
    const char c = raw[at];
    if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
      out.append("\xEF\xBF\xBD");  // no XML character: U+FFFD
      // A malformed byte still advances by one, so the loop ends and the next byte gets its own
      // try: "a", 0xFF, "b" gives a, U+FFFD, b.
      at += length == 0 ? 1 : length;
      continue;
    }
    if (c == '&') {
      out.append("&amp;");
    } else if (c == '<') {
      out.append("&lt;");
    } else if (c == '>') {
      out.append("&gt;");
    } else if (c == '"') {
      out.append("&quot;");
    } else {
      out.append(raw.substr(at, length));
    }
    at += length;
  }
}

}  // namespace

void appendXmlText(OutputBuffer& out, std::string_view raw) { escapeInto(out, raw); }
void appendXmlText(std::string& out, std::string_view raw) { escapeInto(out, raw); }

std::string xmlText(std::string_view raw) {
  std::string out;
  escapeInto(out, raw);
  return out;
}

}  // namespace scorevue
