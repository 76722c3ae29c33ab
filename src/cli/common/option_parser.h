// A GNU-style command line declared once: each option with its short and
// long name, its argument, what it accepts, its default and its help line,
// and what it sets. The parser reads the command line with getopt_long
// (so "--opt=value", "--opt value", an unambiguous prefix of a long name,
// bundled short options, options after the operands and "--" all work as
// users of GNU tools expect), and --help is built from the same
// declarations, in the order they were made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cli/common/gnu_tool.h"
#include "cli/common/time_argument.h"

namespace scorevue {

// One value an option with a fixed set of words takes: the word, what it
// sets, and a note for --help (may be empty).
template <class Value>
struct OptionChoice {
  std::string name;
  Value value;
  std::string note;
};

// What a number option accepts: digits only, from `low` to `high`. Its
// usage error says "--NAME wants WANTS from LOW to HIGH, not 'TEXT'". Its
// default in --help is `defaultText` when given, else the value its target
// holds when it is declared, unless that is an empty optional.
struct NumberRange {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  std::string_view defaultText = {};
  std::string_view wants = "a number";
};

class OptionParser {
 public:
  // Reads an option's argument and sets what it sets: the message of the
  // usage error when the argument is not one it accepts, else empty.
  using Reader = std::function<std::string(std::string_view argument)>;

  // `tool` names the tool in usage errors. `head` is the help's text above
  // the options ("Usage: ..." and what the tool does), `tail` the text
  // below them; both end in a newline and are shown as they are.
  OptionParser(std::string tool, std::string head, std::string tail);

  // An option without an argument; `seen` runs each time it is given.
  void flag(char shortName, std::string longName, std::string help, std::function<void()> seen);
  // ... that sets `target` to true.
  void flag(char shortName, std::string longName, std::string help, bool& target);

  // An option with an argument, named `argument` in --help, read by `read`.
  void value(char shortName, std::string longName, std::string argument, std::string help, Reader read);

  // A name (a file, a folder): any text, or any but the empty one when
  // `wantsWhenEmpty` is given ("wants a file name"), whose usage error is
  // "--NAME " and that.
  template <class Target>
  void text(char shortName, std::string longName, std::string argument, std::string help, Target& target,
            std::string_view wantsWhenEmpty = {});

  // A number in a range; its range and default are added to its help line.
  template <class Target>
  void number(char shortName, std::string longName, std::string argument, NumberRange range, std::string help,
              Target& target);

  // A time in milliseconds, as readTime reads it: "--NAME wants WANTS, not
  // 'TEXT'" for anything else.
  template <class Target>
  void time(char shortName, std::string longName, std::string argument, std::string help, std::string_view wants,
            Target& target);

  // One of a set of words. "{}" in `help` is replaced by the words with
  // their notes, "a (NOTE, the default), b or c", `defaultName` marked as
  // the default (when empty, the word of the value the target holds when
  // it is declared). The usage error is "unknown NOUN 'TEXT' (a, b or c)".
  template <class Value, class Target>
  void choice(char shortName, std::string longName, std::string argument, std::string noun,
              std::vector<OptionChoice<Value>> choices, std::string_view defaultName, std::string help, Target& target);

  // Runs `seen` each time the option declared as `longName` has been given
  // and read without a usage error, after what it sets is set (to tell an
  // option given from its default).
  void whenGiven(std::string_view longName, std::function<void()> seen);

  // Reads the options of argv[1...], each setting what it sets, in the
  // order given: the operands, or none after a usage error, which has been
  // written to `err` (getopt_long's own messages, on an unknown option or
  // a missing or unwanted argument, go to standard error).
  std::optional<std::vector<std::string>> parse(int argc, char** argv, std::FILE* err) const;

  // The text of --help.
  std::string help() const;

  const std::string& tool() const { return tool_; }

 private:
  struct Declared {
    char shortName = 0;
    std::string longName;
    std::string argument;  // empty: the option takes none
    std::string help;
    Reader read;  // given the argument, or an empty one for a flag
  };
  void declare(Declared declared);

  std::string tool_;
  std::string head_;
  std::string tail_;
  std::vector<Declared> declared_;
};

// The usage error's message for a value that is not a number in range.
std::string numberWanted(std::string_view longName, const NumberRange& range, std::string_view text);
// The number's help line: `help` and "(LOW-HIGH, default D)".
std::string numberHelp(std::string help, const NumberRange& range, std::string_view defaultText);
// "a, b or c".
std::string listed(const std::vector<std::string>& words);
// The help line of a choice, as OptionParser::choice describes it.
std::string choiceHelp(std::string help, const std::vector<std::pair<std::string, std::string>>& words,
                       std::string_view defaultName);

// -h, --help and --version, the last options of every tool's help.
void addHelpAndVersion(OptionParser& parser, bool& help, bool& version);
// -j, --jobs: how many subjects at a time, 0 (the default) for one per core.
void addJobsOption(OptionParser& parser, std::string help, unsigned& jobs);
// --rate: the ticks per second of the scores.
void addRateOption(OptionParser& parser, std::string help, std::uint32_t& ticksPerSecond);

namespace option_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class Target>
using Stored = typename std::conditional_t<IsOptional<Target>::value, Target, std::optional<Target>>::value_type;

}  // namespace option_detail

template <class Target>
void OptionParser::text(char shortName, std::string longName, std::string argument, std::string help, Target& target,
                        std::string_view wantsWhenEmpty) {
  std::string empty = wantsWhenEmpty.empty() ? std::string() : "--" + longName + " " + std::string(wantsWhenEmpty);
  value(shortName, std::move(longName), std::move(argument), std::move(help),
        [&target, empty = std::move(empty)](std::string_view text) {
          if (text.empty() && !empty.empty()) return empty;
          target = std::string(text);
          return std::string();
        });
}

template <class Target>
void OptionParser::number(char shortName, std::string longName, std::string argument, NumberRange range,
                          std::string help, Target& target) {
  std::string defaultText(range.defaultText);
  if (defaultText.empty()) {
    if constexpr (option_detail::IsOptional<Target>::value) {
      if (target) defaultText = std::to_string(*target);
    } else {
      defaultText = std::to_string(target);
    }
  }
  std::string line = numberHelp(std::move(help), range, defaultText);
  std::string name = longName;
  value(shortName, std::move(longName), std::move(argument), std::move(line),
        [&target, range, name = std::move(name)](std::string_view text) {
          const auto number = readDigits(text, range.low, range.high);
          if (!number) return numberWanted(name, range, text);
          target = static_cast<option_detail::Stored<Target>>(*number);
          return std::string();
        });
}

template <class Target>
void OptionParser::time(char shortName, std::string longName, std::string argument, std::string help,
                        std::string_view wants, Target& target) {
  std::string wanted = "--" + longName + " wants " + std::string(wants) + ", not '";
  value(shortName, std::move(longName), std::move(argument), std::move(help),
        [&target, wanted = std::move(wanted)](std::string_view text) {
          const auto milliseconds = readTime(text);
          if (!milliseconds) return wanted + std::string(text) + "'";
          target = *milliseconds;
          return std::string();
        });
}

template <class Value, class Target>
void OptionParser::choice(char shortName, std::string longName, std::string argument, std::string noun,
                          std::vector<OptionChoice<Value>> choices, std::string_view defaultName, std::string help,
                          Target& target) {
  std::vector<std::pair<std::string, std::string>> words;
  std::vector<std::string> names;
  for (const OptionChoice<Value>& choice : choices) {
    words.emplace_back(choice.name, choice.note);
    names.push_back(choice.name);
    if constexpr (!option_detail::IsOptional<Target>::value)
      if (defaultName.empty() && choice.value == target) defaultName = choice.name;
  }
  std::string line = choiceHelp(std::move(help), words, defaultName);
  std::string unknown = "unknown " + noun + " '";
  std::string known = "' (" + listed(names) + ")";
  value(shortName, std::move(longName), std::move(argument), std::move(line),
        [&target, choices = std::move(choices), unknown = std::move(unknown),
         known = std::move(known)](std::string_view text) {
          for (const OptionChoice<Value>& choice : choices)
            if (choice.name == text) {
              target = choice.value;
              return std::string();
            }
          return unknown + std::string(text) + known;
        });
}

}  // namespace scorevue
