// XML text: the escapes, and U+FFFD where XML has no character.
#include <gtest/gtest.h>

#include <string>

#include "text/output_buffer.h"
#include "text/xml_text.h"

namespace scorevue {
namespace {

TEST(XmlText, EscapesAndReplacements) {
  const struct {
    std::string_view raw;
    std::string_view text;
  } cases[] = {
      {"", ""},
      {"Lead 8 (bass & lead)", "Lead 8 (bass &amp; lead)"},
      {"<a href=\"x\">", "&lt;a href=&quot;x&quot;&gt;"},
      {"it's", "it's"},  // an apostrophe needs no escape in text or a "-quoted value
      {"a\tb", "a\tb"},  // the tab is an XML character
      {"a\nb",
       "a\xEF\xBF\xBD"
       "b"},  // other control characters are not
      {std::string_view("\0x", 2), "\xEF\xBF\xBDx"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // well-formed UTF-8 as it is
      {"\xE2\x80\x94", "\xE2\x80\x94"},
      {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
      {"\xFF", "\xEF\xBF\xBD"},    // each stray byte replaced on its own
      {"\xC3(", "\xEF\xBF\xBD("},  // a sequence cut short
      {"\xE2\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xmlText(c.raw), c.text) << c.raw;
    std::string appended = "x";  // appended after what is there
    appendXmlText(appended, c.raw);
    EXPECT_EQ(std::string_view(appended).substr(1), c.text) << c.raw;
    EXPECT_EQ(appended[0], 'x');
    std::string captured;
    {
      OutputBuffer out(captured);
      appendXmlText(out, c.raw);
    }
    EXPECT_EQ(captured, c.text) << c.raw;
  }
}

}  // namespace
}  // namespace scorevue
