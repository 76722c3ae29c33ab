// Reading a declared command line with getopt_long, and its help text.
#include "cli/common/option_parser.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace scorevue {
namespace {

// The help's lines are at most this long.
constexpr std::size_t kHelpWidth = 79;
// Long-only options are told apart by codes past every character.
constexpr int kFirstLongOnly = 256;

// "  -x, --long=ARG" or "      --long=ARG".
std::string optionNames(char shortName, const std::string& longName, const std::string& argument) {
  // Six spaces are as wide as "  -x, ", so long names line up with or without a letter.
  std::string names = shortName != 0 ? std::string("  -") + shortName + ", " : std::string(6, ' ');
  names += "--" + longName;
  if (!argument.empty()) names += "=" + argument;
  return names;
}

// `text` word by word on lines of kHelpWidth, each after `indent` spaces
// but the first, which goes after what `lines` ends with (`column` long).
void appendWrapped(std::string& lines, std::string_view text, std::size_t column) {
  std::size_t length = column;
  bool first = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // A run of spaces yields empty words, and so prints as one space.
    if (word.empty()) continue;
    // The 1 is the space before the word: at length 75 a word of 3 ends at 79 and stays, one of 4
    // would reach 80 and wraps. The first word of a line is placed whatever its length, as a new
    // line would give it no more room.
    if (!first && length + 1 + word.size() > kHelpWidth) {
      lines.push_back('\n');
      lines.append(column, ' ');
      length = column;
      first = true;
    }
    if (!first) {
      lines += ' ';
      ++length;
    }
    lines += word;
    length += word.size();
    first = false;
  }
  lines += '\n';
}

}  // namespace

OptionParser::OptionParser(std::string tool, std::string head, std::string tail)
    : tool_(std::move(tool)), head_(std::move(head)), tail_(std::move(tail)) {}

void OptionParser::declare(Declared declared) {
  // Long-only options all have the short name 0, so that value is not compared. A clash is a
  // mistake in the tool, not in its command line, and throws while the options are being declared.
  for (const Declared& other : declared_)
    if (other.longName == declared.longName || (declared.shortName != 0 && other.shortName == declared.shortName))
      throw std::logic_error(tool_ + ": option --" + declared.longName + " declared twice");
  declared_.push_back(std::move(declared));
}

void OptionParser::flag(char shortName, std::string longName, std::string help, std::function<void()> seen) {
  // The wrapper ignores the argument and reports no problem, which lets the parser treat flags and
  // options with values alike.
  declare({shortName, std::move(longName), {}, std::move(help), [seen = std::move(seen)](std::string_view) {
             seen();
             return std::string();
           }});
}

void OptionParser::flag(char shortName, std::string longName, std::string help, bool& target) {
  // The target is held by reference and must still exist when the command line is parsed.
  flag(shortName, std::move(longName), std::move(help), [&target] { target = true; });
}

void OptionParser::value(char shortName, std::string longName, std::string argument, std::string help, Reader read) {
  // An empty argument name is what marks a flag, so without this check the option would be parsed
  // as taking no argument.
  if (argument.empty()) throw std::logic_error(tool_ + ": option --" + longName + " has no argument name");
  declare({shortName, std::move(longName), std::move(argument), std::move(help), std::move(read)});
}

void OptionParser::whenGiven(std::string_view longName, std::function<void()> seen) {
  const auto found =
      std::find_if(declared_.begin(), declared_.end(), [&](const Declared& each) { return each.longName == longName; });
  if (found == declared_.end()) throw std::logic_error(tool_ + ": option --" + std::string(longName) + " not declared");
  // The former reader moves inside the new one. A second call for the same option wraps the first,
  // so the earlier `seen` runs first, and a refused argument runs neither.
  found->read = [read = std::move(found->read), seen = std::move(seen)](std::string_view argument) {
    std::string problem = read(argument);
    if (problem.empty()) seen();
    return problem;
  };
}

std::optional<std::vector<std::string>> OptionParser::parse(int argc, char** argv, std::FILE* err) const {
  std::string shortNames;
  std::vector<option> longNames;
  for (std::size_t i = 0; i < declared_.size(); ++i) {
    const Declared& each = declared_[i];
    // A long-only option is coded by its place: at index 2 it gets 258, which no letter can equal.
    const int code = each.shortName != 0 ? each.shortName : kFirstLongOnly + static_cast<int>(i);
    if (each.shortName != 0) {
      shortNames += each.shortName;
      // The colon tells getopt_long that this letter requires an argument.
      if (!each.argument.empty()) shortNames += ':';
    }
    // The null third field makes getopt_long return the code instead of storing it. The names
    // point into the declarations, which do not change during the parse.
    longNames.push_back(
        {each.longName.c_str(), each.argument.empty() ? no_argument : required_argument, nullptr, code});
  }
  // getopt_long finds the end of the array by this entry of zeros.
  longNames.push_back({nullptr, 0, nullptr, 0});

  // getopt_long keeps its place in globals: one parse at a time, whichever
  // thread asks (the C library parses its callers' options on theirs).
  static std::mutex parsing;
  const std::lock_guard lock(parsing);
  // getopt_long says what is wrong on the standard error stream; a parse
  // handed another (the C library's message kept for its caller) says it
  // there, in getopt_long's words.
  const bool ownWords = err != stderr;
  ::opterr = ownWords ? 0 : 1;
  ::optind = 0;  // from the start, whatever an earlier parse left
  // Turns a code back into its declaration, by the same rule that made it: the letter, or 256 plus
  // the index.
  const auto declaredAs = [this](int code) {
    return std::find_if(declared_.begin(), declared_.end(), [&](const Declared& each) {
      return code ==
             (each.shortName != 0 ? each.shortName : kFirstLongOnly + static_cast<int>(&each - declared_.data()));
    });
  };
  // What getopt_long would have said of the word it refused.
  const auto refused = [&]() -> std::string {
    // After refusing a long option, getopt_long has already stepped past it, so the word is the
    // one before optind.
    const std::string word = ::optind > 0 && ::optind <= argc ? argv[::optind - 1] : "";
    const bool longForm = word.starts_with("--");
    if (::optopt == 0) {
      // A long option no name starts with, or that several start with.
      std::string ambiguous;
      if (longForm) {
        // For "--ver=1" the equals sign is at 5, which leaves the 3 characters "ver"; with no
        // equals sign the count stays huge and the rest of the word is taken.
        const std::string start = word.substr(2, word.find('=') - 2);
        for (const Declared& each : declared_)
          if (each.longName.starts_with(start)) ambiguous += " '--" + each.longName + "'";
      }
      // The search starts at 1 to pass over the first name's own quote, so a match means at least
      // two names were listed.
      if (ambiguous.find(" '", 1) != std::string::npos)
        return "option '" + word + "' is ambiguous; possibilities:" + ambiguous;
      return "unrecognized option '" + word + "'";
    }
    const auto option = declaredAs(::optopt);
    if (option == declared_.end()) return std::string("invalid option -- '") + static_cast<char>(::optopt) + "'";
    // The option is known here, so the complaint is about its argument: one given to a flag, or
    // one left out.
    if (option->argument.empty()) return "option '--" + option->longName + "' doesn't allow an argument";
    if (!longForm && option->shortName != 0)
      return std::string("option requires an argument -- '") + option->shortName + "'";
    return "option '--" + option->longName + "' requires an argument";
  };
  int code;
  // A refused word comes back as '?', and finding no declaration for that code is what leads to
  // the error branch.
  while ((code = ::getopt_long(argc, argv, shortNames.c_str(), longNames.data(), nullptr)) != -1) {
    const auto found = declaredAs(code);
    if (found == declared_.end()) {
      // With the standard error stream getopt_long has already printed its message, and only the
      // pointer to --help is left to add.
      if (ownWords) std::fprintf(err, "%s: %s\n", tool_.c_str(), refused().c_str());
      pointToHelp(err, tool_);
      return std::nullopt;
    }
    // optarg is null for a flag, which a string_view must not be built from.
    const std::string problem = found->read(::optarg != nullptr ? std::string_view(::optarg) : std::string_view());
    // The first problem ends the parse, but options before it have already set their targets.
    if (!problem.empty()) {
      usageError(err, tool_, problem);
      return std::nullopt;
    }
  }
  std::vector<std::string> operands;
  // By default getopt_long moves operands behind the options as it goes, changing the order of
  // argv, so those given between options are found here too.
  for (int i = ::optind; i < argc; ++i) operands.emplace_back(argv[i]);
  return operands;
}

std::string OptionParser::help() const {
  std::size_t column = 0;
  // The help texts start two spaces past the longest names: "  -j, --jobs=N" is 14 long and would
  // put them at column 16.
  for (const Declared& each : declared_)
    column = std::max(column, optionNames(each.shortName, each.longName, each.argument).size() + 2);
  std::string text = head_ + "\n";
  for (const Declared& each : declared_) {
    std::string names = optionNames(each.shortName, each.longName, each.argument);
    names.resize(column, ' ');
    text += names;
    appendWrapped(text, each.help, column);
  }
  if (!tail_.empty()) text += "\n" + tail_;
  return text;
}

// A rate of 0 reads "--rate wants a number from 1 to 65535, not '0'".
std::string numberWanted(std::string_view longName, const NumberRange& range, std::string_view text) {
  return "--" + std::string(longName) + " wants " + std::string(range.wants) + " from " + std::to_string(range.low) +
         " to " + std::to_string(range.high) + ", not '" + std::string(text) + "'";
}

// An empty `defaultText` leaves the range alone, as in "(1-1024)".
std::string numberHelp(std::string help, const NumberRange& range, std::string_view defaultText) {
  help += " (" + std::to_string(range.low) + "-" + std::to_string(range.high);
  // A default that is a number reads "default 140", one in words "default: one per core".
  if (!defaultText.empty())
    help += (range.defaultText.empty() ? ", default " : ", default: ") + std::string(defaultText);
  return help + ")";
}

std::string listed(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Of three words the second follows a comma and the third " or "; two words give "a or b".
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

std::string choiceHelp(std::string help, const std::vector<std::pair<std::string, std::string>>& words,
                       std::string_view defaultName) {
  std::vector<std::string> described;
  for (const auto& [name, note] : words) {
    std::string notes = note;
    // A default with the note "slow" reads "(slow, the default)", one without a note "(the
    // default)".
    if (name == defaultName) notes += notes.empty() ? "the default" : ", the default";
    described.push_back(notes.empty() ? name : name + " (" + notes + ")");
  }
  const std::size_t place = help.find("{}");
  // With no "{}" to fill, the words follow the help text after a colon.
  if (place == std::string::npos) return help + ": " + listed(described);
  return help.replace(place, 2, listed(described));
}

void addHelpAndVersion(OptionParser& parser, bool& help, bool& version) {
  parser.flag('h', "help", "show this help and stop", help);
  parser.flag(0, "version", "show the version and stop", version);
}

void addJobsOption(OptionParser& parser, std::string help, unsigned& jobs) {
  // The worded default keeps the target's 0 out of the help. The range starts at 1, so 0 cannot be
  // typed and is had only by leaving the option out.
  parser.number('j', "jobs", "N", {1, 1024, "one per core"}, std::move(help), jobs);
}

void addRateOption(OptionParser& parser, std::string help, std::uint32_t& ticksPerSecond) {
  // With no default text given, the help shows what the target holds at this call, so it must be
  // set beforehand.
  parser.number(0, "rate", "N", {1, 65535}, std::move(help), ticksPerSecond);
}

}  // namespace scorevue
