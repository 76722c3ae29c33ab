// The shared option parser in the process, on a tool of its own: what each
// kind of option accepts and sets, its usage errors word for word, the
// spellings of a GNU command line, and the help built from the
// declarations. And the table of output formats that -t and -o read.
#include "cli/common/option_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/common/output_formats.h"

namespace scorevue {
namespace {

enum class Colour { Red, Green, Blue };

struct Toy {
  bool all = false;
  bool brief = false;
  unsigned count = 3;
  std::optional<unsigned> limit;
  std::optional<std::string> name;
  std::string label = "-";
  std::uint64_t start = 0;
  std::optional<std::uint64_t> end;
  Colour colour = Colour::Green;
  int ticks = 0;
  bool help = false;
  bool version = false;
};

OptionParser toyParser(Toy& toy) {
  OptionParser parser("toy", "Usage: toy [OPTION]... FILE...\nDo toy things.\n", "Exit status: 0 done.\n");
  parser.flag('a', "all", "every one", toy.all);
  parser.flag('b', "brief", "say little", toy.brief);
  parser.number('n', "count", "N", {1, 9}, "how many", toy.count);
  parser.number(0, "limit", "N", {2, 500, "none", "a limit"}, "stop after N", toy.limit);
  parser.text(0, "name", "FILE", "a name", toy.name, "wants a file name");
  parser.text('l', "label", "TEXT",
              "any label, even an empty one, which goes on and on so that the help line has to be wrapped onto a "
              "second line",
              toy.label);
  parser.time(0, "from", "TIME", "start here", "a time", toy.start);
  parser.time(0, "to", "TIME", "end here", "a time", toy.end);
  parser.choice<Colour>('c', "colour", "COLOUR", "colour",
                        {{"red", Colour::Red, "warm"}, {"green", Colour::Green, ""}, {"blue", Colour::Blue, "cold"}},
                        {}, "paint in {}", toy.colour);
  parser.value(0, "tick", "WORD", "count a tick", [&toy](std::string_view word) {
    if (word == "no") return std::string("no tick, then");
    ++toy.ticks;
    return std::string();
  });
  addHelpAndVersion(parser, toy.help, toy.version);
  return parser;
}

std::string optional(const auto& value) {
  if (!value) return "-";
  if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>)
    return *value;
  else
    return std::to_string(*value);
}

// What the toy's options hold, and its operands, in one line.
std::string described(const Toy& toy, const std::vector<std::string>& operands) {
  const char* colours[] = {"red", "green", "blue"};
  std::string text = "all=" + std::to_string(toy.all) + " brief=" + std::to_string(toy.brief) +
                     " count=" + std::to_string(toy.count) + " limit=" + optional(toy.limit) +
                     " name=" + optional(toy.name) + " label=[" + toy.label + "] start=" + std::to_string(toy.start) +
                     " end=" + optional(toy.end) + " colour=" + colours[static_cast<int>(toy.colour)] +
                     " ticks=" + std::to_string(toy.ticks) + " help=" + std::to_string(toy.help) + " operands=";
  for (const std::string& operand : operands) text += "[" + operand + "]";
  return text;
}

struct Parsed {
  bool accepted = false;
  std::string result;  // described(), or what was written to `err`
};

Parsed parseToy(const std::vector<std::string>& arguments) {
  std::vector<std::string> owned = {"toy"};
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* err = ::open_memstream(&buffer, &size);
  Toy toy;
  const auto operands = toyParser(toy).parse(static_cast<int>(owned.size()), argv.data(), err);
  std::fclose(err);
  Parsed parsed{operands.has_value(), operands ? described(toy, *operands) : std::string(buffer, size)};
  std::free(buffer);
  return parsed;
}

const std::string kDefaults = "all=0 brief=0 count=3 limit=- name=- label=[-] start=0 end=- colour=green ticks=0";

TEST(OptionParser, WhatEachSpellingSets) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, kDefaults + " help=0 operands="},
      {{"-n5"}, "all=0 brief=0 count=5 limit=- name=- label=[-] start=0 end=- colour=green ticks=0 help=0 operands="},
      {{"-n", "5"},
       "all=0 brief=0 count=5 limit=- name=- label=[-] start=0 end=- colour=green ticks=0 help=0 operands="},
      {{"--count=5"},
       "all=0 brief=0 count=5 limit=- name=- label=[-] start=0 end=- colour=green ticks=0 help=0 operands="},
      {{"--count", "5"},
       "all=0 brief=0 count=5 limit=- name=- label=[-] start=0 end=- colour=green ticks=0 help=0 operands="},
      // An unambiguous prefix of a long name.
      {{"--cou=9", "--lim", "2"},
       "all=0 brief=0 count=9 limit=2 name=- label=[-] start=0 end=- colour=green ticks=0 help=0 operands="},
      // Bundled short options, the last one taking the rest as its argument.
      {{"-ban4"}, "all=1 brief=1 count=4 limit=- name=- label=[-] start=0 end=- colour=green ticks=0 help=0 operands="},
      // Options among the operands; "--" ends the options.
      {{"x", "-a", "y"},
       "all=1 brief=0 count=3 limit=- name=- label=[-] start=0 end=- colour=green ticks=0 help=0 operands=[x][y]"},
      {{"-b", "--", "-a", "--count=0", "-"},
       "all=0 brief=1 count=3 limit=- name=- label=[-] start=0 end=- colour=green ticks=0 help=0 "
       "operands=[-a][--count=0][-]"},
      // A text without wantsWhenEmpty takes the empty one.
      {{"-l", ""}, "all=0 brief=0 count=3 limit=- name=- label=[] start=0 end=- colour=green ticks=0 help=0 operands="},
      {{"--label=a b", "--name=n.txt"},
       "all=0 brief=0 count=3 limit=- name=n.txt label=[a b] start=0 end=- colour=green ticks=0 help=0 operands="},
      {{"--from=1:02.5", "--to", "3"},
       "all=0 brief=0 count=3 limit=- name=- label=[-] start=62500 end=3000 colour=green ticks=0 help=0 operands="},
      {{"-cblue", "--limit=500"},
       "all=0 brief=0 count=3 limit=500 name=- label=[-] start=0 end=- colour=blue ticks=0 help=0 operands="},
      // An option given twice: the last value stands; a callback runs each time.
      {{"-n1", "-n2", "--tick=x", "--tick=y"},
       "all=0 brief=0 count=2 limit=- name=- label=[-] start=0 end=- colour=green ticks=2 help=0 operands="},
      {{"-h", "f"}, kDefaults + " help=1 operands=[f]"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parseToy(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    EXPECT_TRUE(parsed.accepted) << shown;
    EXPECT_EQ(parsed.result, c.expected) << shown;
  }
}

TEST(OptionParser, UsageErrorsWordForWord) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;  // before the pointer to --help
  };
  const std::vector<Case> cases = {
      {{"--count=0"}, "toy: --count wants a number from 1 to 9, not '0'\n"},
      {{"-n", "10"}, "toy: --count wants a number from 1 to 9, not '10'\n"},
      {{"-n+1"}, "toy: --count wants a number from 1 to 9, not '+1'\n"},
      {{"--count="}, "toy: --count wants a number from 1 to 9, not ''\n"},
      {{"--count=99999999999999999999999"}, "toy: --count wants a number from 1 to 9, not '99999999999999999999999'\n"},
      {{"--limit=1"}, "toy: --limit wants a limit from 2 to 500, not '1'\n"},
      {{"--name="}, "toy: --name wants a file name\n"},
      {{"--from=1:60"}, "toy: --from wants a time, not '1:60'\n"},
      {{"--to=1.2345"}, "toy: --to wants a time, not '1.2345'\n"},
      {{"-c", "pink"}, "toy: unknown colour 'pink' (red, green or blue)\n"},
      {{"--colour=Red"}, "toy: unknown colour 'Red' (red, green or blue)\n"},
      {{"--tick=no"}, "toy: no tick, then\n"},
      // The first fault is the one told.
      {{"-a", "--count=0", "--limit=1"}, "toy: --count wants a number from 1 to 9, not '0'\n"},
      {{"--count=0", "--bogus"}, "toy: --count wants a number from 1 to 9, not '0'\n"},
      // What getopt_long says, in its words (here, the parse being handed a
      // stream of its own, written by the parser).
      {{"--bogus"}, "toy: unrecognized option '--bogus'\n"},
      {{"--bogus=1"}, "toy: unrecognized option '--bogus=1'\n"},
      {{"-x"}, "toy: invalid option -- 'x'\n"},
      {{"-ax"}, "toy: invalid option -- 'x'\n"},
      {{"-n"}, "toy: option requires an argument -- 'n'\n"},
      {{"--count"}, "toy: option '--count' requires an argument\n"},
      {{"--all=1"}, "toy: option '--all' doesn't allow an argument\n"},
      {{"--t=1"}, "toy: option '--t=1' is ambiguous; possibilities: '--to' '--tick'\n"},
      {{"-h", "--bogus"}, "toy: unrecognized option '--bogus'\n"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parseToy(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    EXPECT_FALSE(parsed.accepted) << shown;
    EXPECT_EQ(parsed.result, c.message + "Try 'toy --help' for more information.\n") << shown;
  }
}

TEST(OptionParser, HelpBuiltFromTheDeclarations) {
  Toy toy;
  // The help column is two past the widest "-c, --colour=COLOUR"; a long
  // help line is wrapped at column 79; a number shows its range and its
  // default (the target's value, or the words given); a choice marks the
  // target's value as the default.
  EXPECT_EQ(toyParser(toy).help(),
            "Usage: toy [OPTION]... FILE...\n"
            "Do toy things.\n"
            "\n"
            "  -a, --all            every one\n"
            "  -b, --brief          say little\n"
            "  -n, --count=N        how many (1-9, default 3)\n"
            "      --limit=N        stop after N (2-500, default: none)\n"
            "      --name=FILE      a name\n"
            "  -l, --label=TEXT     any label, even an empty one, which goes on and on so\n"
            "                       that the help line has to be wrapped onto a second line\n"
            "      --from=TIME      start here\n"
            "      --to=TIME        end here\n"
            "  -c, --colour=COLOUR  paint in red (warm), green (the default) or blue (cold)\n"
            "      --tick=WORD      count a tick\n"
            "  -h, --help           show this help and stop\n"
            "      --version        show the version and stop\n"
            "\n"
            "Exit status: 0 done.\n");
  // A number without a default, and a choice whose help has no place for
  // the words.
  std::optional<unsigned> none;
  Colour colour = Colour::Blue;
  OptionParser bare("bare", "Usage: bare\n", "");
  bare.number('v', "voices", "N", {1, 65535}, "at most N", none);
  bare.choice<Colour>(0, "c", "C", "colour", {{"red", Colour::Red, ""}, {"blue", Colour::Blue, ""}}, {}, "paint",
                      colour);
  EXPECT_EQ(bare.help(),
            "Usage: bare\n"
            "\n"
            "  -v, --voices=N  at most N (1-65535)\n"
            "      --c=C       paint: red or blue (the default)\n");
}

TEST(OptionParser, ANameDeclaredTwiceIsRefused) {
  bool a = false;
  bool b = false;
  OptionParser parser("toy", "", "");
  parser.flag('a', "all", "", a);
  EXPECT_THROW(parser.flag('b', "all", "", b), std::logic_error);
  EXPECT_THROW(parser.flag('a', "any", "", b), std::logic_error);
  EXPECT_THROW(parser.value('x', "x", "", "", [](std::string_view) { return std::string(); }), std::logic_error);
  parser.flag(0, "bare", "", b);
  EXPECT_NO_THROW(parser.flag(0, "other", "", b));  // long-only options have no short name to clash
}

// whenGiven tells an option given from its default: it runs after each
// reading that sets its target, by any spelling, and not after a usage
// error; a name not declared is refused.
TEST(OptionParser, WhenGivenRunsAfterEachGoodReading) {
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;
    std::vector<std::string> seen;  // "count=N" as each call found the target
  };
  const std::vector<Case> cases = {
      {{}, true, {}},
      {{"--count=3"}, true, {"count=3"}},  // the default's value, given
      {{"-n5", "--cou", "7", "-a"}, true, {"count=5", "count=7"}},
      {{"-an4"}, true, {"count=4"}},
      {{"--count=0"}, false, {}},
      {{"-n2", "--count=10"}, false, {"count=2"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    Toy toy;
    OptionParser parser = toyParser(toy);
    std::vector<std::string> seen;
    parser.whenGiven("count", [&] { seen.push_back("count=" + std::to_string(toy.count)); });
    std::vector<std::string> owned = {"toy"};
    owned.insert(owned.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(parser.parse(static_cast<int>(owned.size()), argv.data(), err).has_value(), c.accepted) << shown;
    std::fclose(err);
    EXPECT_EQ(seen, c.seen) << shown;
  }
  Toy toy;
  OptionParser parser = toyParser(toy);
  EXPECT_THROW(parser.whenGiven("counts", [] {}), std::logic_error);
}

enum class Kind { Midi, Mus, Text };
constexpr OutputFormatRow<Kind> kKinds[] = {
    {"mid", Kind::Midi, {".mid", ".midi"}, "MIDI"},
    {"mus", Kind::Mus, {".mus"}, "MUS"},
};

TEST(OutputFormats, NameExtensionAndOutputName) {
  const OutputFormats<Kind> kinds = kKinds;
  EXPECT_EQ(formatNamed(kinds, "mus"), Kind::Mus);
  EXPECT_EQ(formatNamed(kinds, "mid"), Kind::Midi);
  EXPECT_EQ(formatNamed(kinds, "midi"), std::nullopt);  // -t takes the name, not the extension
  EXPECT_EQ(formatNamed(kinds, "MUS"), std::nullopt);
  EXPECT_EQ(formatNamed(kinds, ""), std::nullopt);
  struct Case {
    const char* path;
    std::optional<Kind> kind;
  };
  for (const Case& c : {Case{"a.mid", Kind::Midi}, Case{"a.MIDI", Kind::Midi}, Case{"dir/a.b.Mus", Kind::Mus},
                        Case{"a.txt", std::nullopt}, Case{"a", std::nullopt}, Case{"a.mus/b", std::nullopt},
                        Case{"a.", std::nullopt}, Case{".mus", Kind::Mus}, Case{"a.mu", std::nullopt}})
    EXPECT_EQ(formatOfPath(kinds, c.path), c.kind) << c.path;
  EXPECT_EQ(extensionOf(kinds, Kind::Midi), ".mid");  // the first extension names outputs
  EXPECT_EQ(extensionOf(kinds, Kind::Mus), ".mus");
  EXPECT_EQ(extensionOf(kinds, Kind::Text), "");
  EXPECT_EQ(nameOf(kinds, Kind::Mus), "mus");  // as a message names what -t asks for
  EXPECT_EQ(nameOf(kinds, Kind::Text), "");
  EXPECT_EQ(extensionsText(kinds), ".mid, .midi or .mus");  // every extension, as a refusal lists them
  EXPECT_EQ(extensionsText(kinds.first(1)), ".mid or .midi");
}

}  // namespace
}  // namespace scorevue
