// Parsing of the text test cases.
#include "case_file.h"

#include <algorithm>
#include <cctype>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace scorevue::testing {
namespace {

// Anything parseHexBytes does not recognise ends up here, so a stray character in a case file
// throws instead of being skipped.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw std::runtime_error(std::string("not a hex digit: ") + c);
}

// The result is a view into the caller's text, which must outlive it. Carriage returns are cut at
// the end only, which lets files with CRLF line ends parse.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// An optional "*N" after a byte or group; 1 without it.
std::size_t readRepeat(std::string_view text, std::size_t& at) {
  // The star must follow directly: after a space it would be read as a hex digit and throw.
  if (at >= text.size() || text[at] != '*') return 1;
  std::size_t repeat = 0;
  // Moves the caller's position past the digits. For *12 the count goes 0, 1, 12; *0 drops the
  // byte or group.
  for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    repeat = repeat * 10 + static_cast<std::size_t>(text[at] - '0');
  return repeat;
}

}  // namespace

std::vector<std::uint8_t> parseHexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++at;
    } else if (c == '#') {
      while (at < text.size() && text[at] != '\n') ++at;
    } else if (c == '"') {
      // Quoted text is taken as it stands, without escapes, so it cannot hold a quote itself.
      const std::size_t end = text.find('"', at + 1);
      if (end == std::string_view::npos) throw std::runtime_error("unterminated quoted text");
      for (std::size_t i = at + 1; i < end; ++i) bytes.push_back(static_cast<std::uint8_t>(text[i]));
      at = end + 1;
    } else if (c == '(') {
      int depth = 1;
      std::size_t end = at + 1;
      // Counts nested parentheses and stops one past the matching one. For (AB) end is 4, and the
      // inner text is the 4 - 0 - 2 = 2 characters from position 1.
      for (; end < text.size() && depth > 0; ++end) depth += text[end] == '(' ? 1 : text[end] == ')' ? -1 : 0;
      if (depth != 0) throw std::runtime_error("unclosed group");
      // The inside is parsed once by recursion, so groups may nest and carry their own repeats.
      const std::vector<std::uint8_t> group = parseHexBytes(text.substr(at + 1, end - at - 2));
      at = end;
      for (std::size_t n = readRepeat(text, at); n > 0; --n) bytes.insert(bytes.end(), group.begin(), group.end());
    } else {
      if (at + 1 >= text.size()) throw std::runtime_error("half a hex byte");
      // The two digits must stand together: 1A gives 1 * 16 + 10 = 26.
      const auto byte = static_cast<std::uint8_t>(hexDigit(text[at]) * 16 + hexDigit(text[at + 1]));
      at += 2;
      bytes.insert(bytes.end(), readRepeat(text, at), byte);
    }
  }
  return bytes;
}

// The file is read in binary, so the expected output keeps its exact bytes.
CaseFile readCaseFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();

  CaseFile result;
  result.name = path.stem().string();
  // The block of lines being gathered (hex or text), and where it goes.
  enum class Block { None, Score, Input, Output, Midicsv, Sound };
  Block block = Block::None;
  std::string gathered;
  // Stores the gathered lines in the newest input or output, so it must run before another is
  // added. It then resets the block, which makes a second call harmless.
  const auto finish = [&] {
    switch (block) {
      case Block::None: break;
      case Block::Score: result.score = parseHexBytes(gathered); break;
      case Block::Input: result.inputs.back().bytes = parseHexBytes(gathered); break;
      case Block::Output: result.outputs.back().bytes = parseHexBytes(gathered); break;
      case Block::Midicsv:
      case Block::Sound: result.outputs.back().text = gathered; break;
    }
    block = Block::None;
    gathered.clear();
  };
  const auto named = [&](std::string_view rest) {
    const std::string name(trimmed(rest));
    if (name.empty()) throw std::runtime_error(path.string() + ": a file directive without a name");
    return name;
  };
  // Sets the block after directive has called finish, which would otherwise clear it.
  const auto expect = [&](ExpectedFile::Kind kind, std::string_view rest, Block next) {
    result.outputs.push_back({kind, named(rest), {}, {}});
    block = next;
  };

  std::size_t at = 0;
  while (at < text.size()) {
    // A last line without a newline ends at the end of the text.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    const std::string_view body = trimmed(line);
    // A match also closes the block before it. Directives are tried ahead of block contents, so a
    // block line that begins with one of these words ends the block.
    const auto directive = [&](std::string_view word) {
      if (!body.starts_with(word)) return false;
      finish();
      return true;
    };
    // Has to be the last directive: all lines after it are expected output, blank lines and those
    // starting with # included.
    if (directive("stdout:")) {
      result.expectedStdout = at < text.size() ? text.substr(at) : "";
      break;
    }
    if (directive("tool:")) {
      result.tool = std::string(trimmed(body.substr(5)));
    } else if (directive("args:")) {
      std::istringstream words{std::string(body.substr(5))};
      // Words split at white space, so an empty argument has to be written as two single quotes.
      for (std::string word; words >> word;) result.arguments.push_back(word == "''" ? "" : word);
    } else if (directive("status:")) {
      result.status = std::stoi(std::string(body.substr(7)));
    } else if (directive("file:")) {
      result.scoreFileName = named(body.substr(5));
    } else if (directive("stderr:")) {
      // Each directive adds one line, so a message of several lines repeats it.
      result.expectedStderr += std::string(trimmed(body.substr(7))) + "\n";
    } else if (directive("score:")) {
      block = Block::Score;
    } else if (directive("input:")) {
      result.inputs.push_back({named(body.substr(6)), {}});
      block = Block::Input;
    } else if (directive("output:")) {
      expect(ExpectedFile::Kind::Bytes, body.substr(7), Block::Output);
    } else if (directive("midicsv:")) {
      expect(ExpectedFile::Kind::Midicsv, body.substr(8), Block::Midicsv);
    } else if (directive("sound:")) {
      expect(ExpectedFile::Kind::Sound, body.substr(6), Block::Sound);
    } else if (block == Block::Score || block == Block::Input || block == Block::Output) {
      // Hex lines are kept whole, comments too, since parseHexBytes skips those; the newline is
      // what ends such a comment.
      gathered.append(line).push_back('\n');
    } else if (block != Block::None && !body.empty() && body[0] != '#') {
      // Text blocks lose their indentation, blank lines and comment lines here, as no later parser
      // removes them.
      gathered.append(body).push_back('\n');
    } else if (block == Block::None && !body.empty() && body[0] != '#') {
      // A misspelt directive outside a block fails loudly instead of being ignored.
      throw std::runtime_error(path.string() + ": unknown line: " + std::string(line));
    }
  }
  // A block that runs to the end of the file has no directive after it to store it.
  finish();
  if (result.tool.empty()) throw std::runtime_error(path.string() + ": no tool: line");
  return result;
}

std::vector<std::filesystem::path> caseFilesUnder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".case") cases.push_back(entry.path());
  // Directory iteration has no fixed order; sorting gives the same list on each run.
  std::sort(cases.begin(), cases.end());
  return cases;
}

std::string caseTestName(const std::filesystem::path& folder, const std::filesystem::path& file) {
  std::string name = std::filesystem::relative(file, folder).replace_extension().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace scorevue::testing
