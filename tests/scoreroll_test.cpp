// scoreroll as a user runs it: the SVG read back with a real XML parser and
// rendered with a real renderer (rsvg-convert), the note rectangles of
// hand-made scores counted, the options that leave notes out, and the
// errors and exit statuses.
#include <gtest/gtest.h>
#include <png.h>
#include <tinyxml2.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "support/case_file.h"
#include "support/hex_score.h"
#include "support/run_binary.h"
#include "support/smf_writer.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The working directory is the temporary one, so tests can name files relatively and the names in
// titles and messages come out as typed, "s.mus" and not a path that changes with each run.
RunResult roll(const TempDir& dir, const std::vector<std::string>& arguments) {
  RunSetup setup;
  setup.workingDirectory = dir.path();
  return runBinary(scorerollBinary(), arguments, setup);
}

Bytes score(std::string_view events) { return scoreOfEvents(events); }

// A channel left at -1 means the rectangle's class held no channel word; rectsByChannel then
// counts it under -1 and the comparison fails.
struct NoteRect {
  int channel = -1;
  bool hanging = false;
  double x = 0, y = 0, width = 0, height = 0;
  std::string title;
};

// The parsed flag tells a picture without notes from output that is no SVG: kNoNote must give
// parsed true with an empty notes list.
struct Picture {
  bool parsed = false;
  double width = 0, height = 0;
  std::vector<NoteRect> notes;
  std::vector<std::string> texts;  // every <text>'s content
};

// Walks siblings in the loop and children by recursion, so notes and texts are kept in document
// order. Tests rely on that order: texts[0] has to be the title line, and the time labels are read
// first to last.
void collect(const tinyxml2::XMLElement* element, Picture& picture) {
  for (; element != nullptr; element = element->NextSiblingElement()) {
    const std::string name = element->Name();
    const char* cls = element->Attribute("class");
    // The space after "note" makes it a whole first word with at least one more class after it.
    // The null check comes first because a string_view cannot be made from a null pointer.
    if (name == "rect" && cls != nullptr && std::string_view(cls).starts_with("note ")) {
      NoteRect rect;
      std::istringstream classes(cls);
      for (std::string word; classes >> word;) {
        // "ch15" gives 15. The rest of the word must start with a number, as stoi throws
        // otherwise, so a new class name beginning with "ch" would break this reader.
        if (word.starts_with("ch")) rect.channel = std::stoi(word.substr(2));
        if (word == "hanging") rect.hanging = true;
      }
      // A missing attribute reads as 0, so a rectangle without a width fails the test that every
      // width is above 0.
      rect.x = element->DoubleAttribute("x");
      rect.y = element->DoubleAttribute("y");
      rect.width = element->DoubleAttribute("width");
      rect.height = element->DoubleAttribute("height");
      // GetText is null for an empty element; the title then stays empty, which the tests report.
      if (const auto* title = element->FirstChildElement("title"); title && title->GetText())
        rect.title = title->GetText();
      picture.notes.push_back(rect);
    }
    if (name == "text" && element->GetText()) picture.texts.emplace_back(element->GetText());
    collect(element->FirstChildElement(), picture);
  }
}

// Gives a default Picture, with parsed false, when the text is not well-formed or its root is not
// svg. Callers assert parsed before they read texts[0], which would not exist then.
Picture parse(const std::string& svg) {
  Picture picture;
  tinyxml2::XMLDocument document;
  // Empty text is an error to the parser too, so a run that printed nothing does not pass for an
  // empty picture.
  if (document.Parse(svg.data(), svg.size()) != tinyxml2::XML_SUCCESS) return picture;
  const tinyxml2::XMLElement* root = document.RootElement();
  if (root == nullptr || std::string(root->Name()) != "svg") return picture;
  picture.parsed = true;
  picture.width = root->DoubleAttribute("width");
  picture.height = root->DoubleAttribute("height");
  collect(root->FirstChildElement(), picture);
  return picture;
}

// Channels without notes have no entry, so comparing the whole map also catches notes on channels
// where none are expected.
std::map<int, int> rectsByChannel(const Picture& picture) {
  std::map<int, int> counts;
  for (const NoteRect& rect : picture.notes) ++counts[rect.channel];
  return counts;
}

// Plays and releases on channels 0 and 15, written as the case files write scores.
const Bytes kReleasedThenReplayed = score("90 3C 46  80 3C 46  90 3C 46  00 3C  60");
// Two plays of note 60, 70 ticks apart, with a single release at tick 140. Two rectangles and no
// hanging one are expected, so the second play has to end the first note.
const Bytes kReplayedWhileSounding = score("90 3C 46  90 3C 46  00 3C  60");
// Played, 70 ticks waited, then the end of the score with no release. At 140 ticks a second it
// lasts 0.5 s, the length that the --from cases below are built around.
const Bytes kHanging = score("90 3C 46  60");
// Channel 15 plays 0x24 without a volume byte. Channel 0 plays 0x3C with its high bit set (BC),
// which says that a volume follows: 0x40, or 64. Both are released 70 ticks later.
const Bytes kPercussion = score("1F 24  90 BC 40 46  0F 24  00 3C  60");
// Only a wheel event and the end of the score: valid music with nothing to draw.
const Bytes kNoNote = score("20 40  60");
// Only the third play has the high bit of its event byte set (92), so the 70 ticks follow it and
// all three notes start and end together.
const Bytes kThreeChannels = score("10 3C  11 40  92 43 46  00 3C  01 40  02 43  60");
// Notes 60, 62 and 64 at 0-0.5 s, 1-1.5 s and 2-2.5 s (70 ticks each, at 140 Hz).
const Bytes kThreeInTime = score("90 3C 46  80 3C 46  90 3E 46  80 3E 46  90 40 46  00 40  60");

TEST(ScorerollNotes, OneRectanglePerPlayOnEachChannel) {
  struct Case {
    const char* name;
    Bytes score;
    std::map<int, int> rects;
    int hanging;
  };
  const std::vector<Case> cases = {
      {"released then replayed", kReleasedThenReplayed, {{0, 2}}, 0},
      {"replayed while sounding", kReplayedWhileSounding, {{0, 2}}, 0},
      {"hanging", kHanging, {{0, 1}}, 1},
      {"percussion", kPercussion, {{0, 1}, {15, 1}}, 0},
      {"no note", kNoNote, {}, 0},
      {"three channels", kThreeChannels, {{0, 1}, {1, 1}, {2, 1}}, 0},
  };
  // Each case gets its own directory. A picture that does not parse ends the whole test, as ASSERT
  // returns from it, so the cases after it do not run.
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("s.mus", c.score);
    const RunResult run = roll(dir, {"s.mus"});
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    const Picture picture = parse(run.out);
    ASSERT_TRUE(picture.parsed) << c.name;
    EXPECT_EQ(rectsByChannel(picture), c.rects) << c.name;
    int hanging = 0;
    for (const NoteRect& rect : picture.notes) {
      hanging += rect.hanging ? 1 : 0;
      EXPECT_FALSE(rect.title.empty()) << c.name;
      EXPECT_GT(rect.width, 0) << c.name;
    }
    EXPECT_EQ(hanging, c.hanging) << c.name;
  }
}

TEST(ScorerollNotes, TitlesNameTheNote) {
  TempDir dir;
  dir.write("s.mus", kPercussion);
  const Picture picture = parse(roll(dir, {"s.mus"}).out);
  ASSERT_EQ(picture.notes.size(), 2u);
  std::vector<std::string> titles;
  for (const NoteRect& rect : picture.notes) titles.push_back(rect.title);
  // Sorted so that the test does not depend on the order in which the channels are drawn; "Bass"
  // comes before "C-5".
  std::sort(titles.begin(), titles.end());
  // Volume 127 is expected here although the play in kPercussion carries no volume byte. The end
  // is 70 ticks / 140 = 0.5 s.
  EXPECT_EQ(titles[0], "Bass Drum 1, channel 15, percussion, volume 127, 0:00.000 to 0:00.500");
  EXPECT_EQ(titles[1], "C-5, channel 0, Acoustic Grand Piano, volume 64, 0:00.000 to 0:00.500");
  // The title line, the octave labels and the percussion sound's label.
  EXPECT_EQ(picture.texts[0], "s.mus \xE2\x80\x94 0:00.500 \xE2\x80\x94 2 notes");
  // find compares whole texts, so the octave label must stand alone as "C-5"; a longer text that
  // contains it does not count.
  EXPECT_NE(std::find(picture.texts.begin(), picture.texts.end(), "C-5"), picture.texts.end());
  EXPECT_NE(std::find(picture.texts.begin(), picture.texts.end(), "Bass Drum 1"), picture.texts.end());
  EXPECT_NE(std::find(picture.texts.begin(), picture.texts.end(), "channel 0: Acoustic Grand Piano"),
            picture.texts.end());
}

// RGBA pixels of a PNG.
struct Image {
  // Both stay 0 when the file could not be read, so the size comparisons in the tests fail before
  // a pixel is looked up.
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  // Coordinates are cut down to whole pixels and must lie inside the image, as nothing checks them
  // here. Rows follow each other at 4 bytes a pixel: in an image 100 wide, (2, 3) starts at byte
  // (3 * 100 + 2) * 4 = 1208.
  std::array<std::uint8_t, 4> at(double x, double y) const {
    const auto ix = static_cast<unsigned>(x);
    const auto iy = static_cast<unsigned>(y);
    const std::size_t i = (static_cast<std::size_t>(iy) * width + ix) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
};

// Uses libpng's simplified reading: the header first, then the pixels converted to the format
// asked for, whatever the file stores.
Image readPng(const std::filesystem::path& path) {
  Image image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer's size from the format: 4 bytes
  // a pixel, so 10 by 5 pixels need 200.
  png.format = PNG_FORMAT_RGBA;
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 means rows packed without gaps, which Image::at counts on. No background
  // colour is needed because the alpha channel is kept.
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) return {};
  image.width = png.width;
  image.height = png.height;
  return image;
}

TEST(ScorerollPicture, RenderedNotesShowAndEmptyPlacesDoNot) {
  TempDir dir;
  dir.write("s.mus", kThreeInTime);
  const RunResult run = roll(dir, {"-o", "s.svg", "s.mus"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");  // the picture went to the file
  std::ifstream in(dir.path() / "s.svg");
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Picture picture = parse(svg);
  ASSERT_TRUE(picture.parsed);
  ASSERT_EQ(picture.notes.size(), 3u);

  // The renderer runs in the same directory, so "s.svg" names the file just written.
  RunSetup inDir;
  inDir.workingDirectory = dir.path();
  const RunResult render = runBinary("/usr/bin/rsvg-convert", {"-o", (dir.path() / "s.png").string(), "s.svg"}, inDir);
  ASSERT_EQ(render.status, 0) << render.err;
  const Image image = readPng(dir.path() / "s.png");
  // Equal sizes mean that one SVG unit is one pixel, which lets the rectangles' coordinates be
  // used directly as pixel positions below. An unreadable PNG has width 0 and stops here.
  ASSERT_EQ(image.width, static_cast<unsigned>(picture.width));
  ASSERT_EQ(image.height, static_cast<unsigned>(picture.height));
  // A point just inside the bottom left corner, where nothing is drawn, gives the colour to
  // compare with.
  const auto background = image.at(2, picture.height - 2);
  for (const NoteRect& rect : picture.notes) {
    EXPECT_NE(image.at(rect.x + rect.width / 2, rect.y + rect.height / 2), background) << rect.title;
    // Right after the note, on its row, is nothing: the next note is on another row.
    EXPECT_EQ(image.at(rect.x + rect.width + 5, rect.y + rect.height / 2), background) << rect.title;
  }
}

// A note held for 97 minutes (814800 ticks at 140 Hz): the picture is
// narrowed to what renderers open, and every time label is minutes and
// seconds, as on a short score.
TEST(ScorerollPicture, AVeryLongScoreStaysWithinTheWidestPicture) {
  TempDir dir;
  // The delay B1 DD 50 holds 7 bits a byte, high bit set on all but the last: 49 * 16384 + 93 *
  // 128 + 80 = 814800 ticks, and 814800 / 140 = 5820 s, or 97 minutes.
  dir.write("long.mus", score("90 3C  B1 DD 50  00 3C  60"));
  const RunResult run = roll(dir, {"-o", "long.svg", "long.mus"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(dir.path() / "long.svg");
  const Picture picture = parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  ASSERT_TRUE(picture.parsed);
  EXPECT_LE(picture.width, 32000);
  EXPECT_GT(picture.width, 31000);  // narrowed to the limit, not further
  ASSERT_EQ(picture.notes.size(), 1u);
  std::vector<std::string> labels;
  // Time labels are told from other texts by a leading digit and a colon: the title starts with
  // the file's name, and a legend line such as "channel 0: ..." with a letter. The cast is there
  // because isdigit is undefined for negative values.
  for (const std::string& text : picture.texts)
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && text.find(':') != std::string::npos)
      labels.push_back(text);
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels.front(), "0:00");
  EXPECT_EQ(labels.back(), "97:00");
  for (const std::string& label : labels) {
    const std::size_t colon = label.find(':');
    // Counts from the first colon: "97:00" leaves 5 - 2 = 3, while "1:37:00" would leave 7 - 1 = 6
    // and fail.
    EXPECT_EQ(label.size() - colon, 3u) << label;  // m:ss
  }

  RunSetup inDir;
  inDir.workingDirectory = dir.path();
  const RunResult render =
      runBinary("/usr/bin/rsvg-convert", {"-o", (dir.path() / "long.png").string(), "long.svg"}, inDir);
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(readPng(dir.path() / "long.png").width, static_cast<unsigned>(picture.width));

  // A scale given is kept, whatever the width it makes.
  const Picture scaled = parse(roll(dir, {"--scale=10", "long.mus"}).out);
  ASSERT_TRUE(scaled.parsed);
  // 5820 s at 10 pixels a second plus 190 pixels beside them make 58390, well over the 32000 that
  // the unscaled picture kept to.
  EXPECT_EQ(scaled.width, 170 + 5820 * 10 + 20);
}

TEST(ScorerollOptions, ChannelsFromAndToLeaveNotesOut) {
  TempDir dir;
  dir.write("perc.mus", kPercussion);
  dir.write("time.mus", kThreeInTime);
  // Gives the note names in document order, each title cut at its first comma: "D-5, channel 0,
  // ..." becomes "D-5". The checks inside are EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  const auto titles = [&](const std::vector<std::string>& arguments) {
    const RunResult run = roll(dir, arguments);
    EXPECT_EQ(run.status, 0);
    const Picture picture = parse(run.out);
    EXPECT_TRUE(picture.parsed);
    std::vector<std::string> names;
    for (const NoteRect& rect : picture.notes) names.push_back(rect.title.substr(0, rect.title.find(',')));
    return names;
  };
  EXPECT_EQ(titles({"--channels=15", "perc.mus"}), std::vector<std::string>{"Bass Drum 1"});
  EXPECT_EQ(titles({"-c", "0-3", "perc.mus"}), std::vector<std::string>{"C-5"});
  // Leaving out every channel that has notes is no error: the status is still 0 and the picture is
  // well-formed but empty, unlike a --from past the end, which gives status 1.
  EXPECT_EQ(titles({"-c", "1,2", "perc.mus"}), std::vector<std::string>{});
  // Only the second note, 1 to 1.5 s, touches the span from 0.9 to 1.6 s; the first ends at 0.5 s
  // and the third starts at 2 s.
  EXPECT_EQ(titles({"--from=0.9", "--to=1.6", "time.mus"}), std::vector<std::string>{"D-5"});
  // 1.2 s falls inside the second note, which is still drawn: a note counts when it sounds in the
  // span, not only when it starts there.
  EXPECT_EQ(titles({"--from=1.2", "time.mus"}), (std::vector<std::string>{"D-5", "E-5"}));
  EXPECT_EQ(titles({"--to=0:00.900", "time.mus"}), std::vector<std::string>{"C-5"});
  // The legend lists only the channels drawn.
  const Picture picture = parse(roll(dir, {"--channels=15", "perc.mus"}).out);
  EXPECT_EQ(std::count(picture.texts.begin(), picture.texts.end(), "channel 15: percussion"), 1);
  EXPECT_EQ(std::count(picture.texts.begin(), picture.texts.end(), "channel 0: Acoustic Grand Piano"), 0);
}

TEST(ScorerollInputs, ArchiveLumpsStandardInputAndOddNames) {
  TempDir dir;
  dir.write("music.wad", makeWad({{"D_ONE", kHanging}, {"D_MIDI", {'M', 'T', 'h', 'd'}}}));
  // The lump is stored as D_ONE and asked for in lower case, so the lookup must ignore case, while
  // the title keeps the spelling typed.
  RunResult run = roll(dir, {"music.wad:d_one"});
  EXPECT_EQ(run.status, 0);
  Picture picture = parse(run.out);
  ASSERT_TRUE(picture.parsed);
  EXPECT_EQ(picture.texts[0], "music.wad:d_one \xE2\x80\x94 0:00.500 \xE2\x80\x94 1 note");

  const auto path = dir.write("in.mus", kThreeInTime);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.stdinPath = path.string();
  // Calls runBinary itself because roll has no way to set standard input.
  run = runBinary(scorerollBinary(), {"-"}, setup);
  EXPECT_EQ(run.status, 0);
  picture = parse(run.out);
  ASSERT_TRUE(picture.parsed);
  EXPECT_EQ(picture.notes.size(), 3u);
  EXPECT_TRUE(picture.texts[0].starts_with("<stdin> ")) << picture.texts[0];

  // Names with markup and bytes that are no UTF-8 stay well-formed XML.
  const std::string odd = "a&b<c>\"d\xff.mus";
  dir.write(odd, kHanging);
  run = roll(dir, {odd});
  EXPECT_EQ(run.status, 0);
  picture = parse(run.out);
  ASSERT_TRUE(picture.parsed);
  // The parser has undone the escapes, so the markup characters come back as they were in the
  // name; the lone byte FF comes back as U+FFFD, the bytes EF BF BD.
  EXPECT_TRUE(picture.texts[0].starts_with("a&b<c>\"d\xEF\xBF\xBD.mus ")) << picture.texts[0];
}

// Status 2 stands for input that cannot be read as a score, 3 for a wrong command line, with the
// hint to try --help, and 1 for a readable score with nothing to draw.
TEST(ScorerollStatus, ErrorsAndUsage) {
  TempDir dir;
  // D_MIDI holds just the four letters of a MIDI header: enough to be taken for a MIDI file, too
  // short to be read as one.
  dir.write("music.wad", makeWad({{"D_ONE", kHanging}, {"D_MIDI", {'M', 'T', 'h', 'd'}}}));
  dir.write("notes.txt", {'h', 'i'});
  dir.write("s.mus", kHanging);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  const std::string tryHelp = "Try 'scoreroll --help' for more information.\n";
  // In the last case --rate=70 stretches the 70 ticks of s.mus to 1 s, so 1.001 s is just past the
  // end. Among the times refused, 1:75 has too many seconds beside its minute and 1.2345 has four
  // decimals.
  const std::vector<Case> cases = {
      {{"music.wad"}, 2, "scoreroll: music.wad: is a WAD archive; name one of its scores as music.wad:LUMP\n"},
      {{"music.wad:D_MIDI"},
       2,
       "scoreroll: music.wad:D_MIDI: a MIDI file that cannot be read: at offset 0x0: no MThd header chunk\n"},
      {{"music.wad:D_NOPE"}, 2, "scoreroll: music.wad:D_NOPE: no such lump in music.wad\n"},
      {{"notes.txt"}, 2, "scoreroll: notes.txt: not a MUS score\n"},
      {{"missing.mus"}, 2, "scoreroll: missing.mus: No such file or directory\n"},
      {{"."}, 2, "scoreroll: .: is a directory\n"},
      {{}, 3, "scoreroll: no FILE given\n" + tryHelp},
      {{"s.mus", "s.mus"}, 3, "scoreroll: one FILE only\n" + tryHelp},
      {{"--channels=16", "s.mus"},
       3,
       "scoreroll: --channels wants channels 0 to 15 such as 0-3,15, not '16'\n" + tryHelp},
      {{"-c", "3-1", "s.mus"}, 3, "scoreroll: --channels wants channels 0 to 15 such as 0-3,15, not '3-1'\n" + tryHelp},
      {{"--from=1:75", "s.mus"},
       3,
       "scoreroll: --from wants seconds (12.5) or minutes and seconds (1:02.300), not '1:75'\n" + tryHelp},
      {{"--to=1.2345", "s.mus"},
       3,
       "scoreroll: --to wants seconds (12.5) or minutes and seconds (1:02.300), not '1.2345'\n" + tryHelp},
      {{"--from=2", "--to=1", "s.mus"}, 3, "scoreroll: --to must come after --from\n" + tryHelp},
      {{"--rate=0", "s.mus"}, 3, "scoreroll: --rate wants a number from 1 to 65535, not '0'\n" + tryHelp},
      {{"--scale=0", "s.mus"}, 3, "scoreroll: --scale wants pixels per second from 1 to 100000, not '0'\n" + tryHelp},
      // s.mus lasts 0:00.500: a millisecond after is past its end.
      {{"--from=0.501", "s.mus"}, 1, "scoreroll: s.mus: note: nothing to draw: --from is past the end of the music\n"},
      {{"--from=1.001", "--rate=70", "s.mus"},
       1,
       "scoreroll: s.mus: note: nothing to draw: --from is past the end of the music\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = roll(dir, c.arguments);
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.out, "") << shown;  // nothing on standard output
    // Compares the whole of standard error, so a changed wording or one extra line fails; update
    // the text here together with the program's.
    EXPECT_EQ(run.err, c.err) << shown;
  }
  RunResult run = roll(dir, {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "scoreroll " + std::string(kPackageVersion) + "\n");
  // No output file is made for what is no score, nor when nothing is drawn;
  // a file of that name is left as it was.
  run = roll(dir, {"-o", "x.svg", "notes.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.svg"));
  run = roll(dir, {"-o", "x.svg", "--from=1", "s.mus"});
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.svg"));
  dir.write("kept.svg", {'o', 'l', 'd'});
  run = roll(dir, {"-o", "kept.svg", "--from=1", "s.mus"});
  EXPECT_EQ(run.status, 1);
  // Three bytes are the "old" written above; a file opened for writing too early would have been
  // cut to 0.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "kept.svg"), 3u);
  // Up to the end exactly is a picture (of the notes that end there), and
  // the end is where the rate puts it.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--from=0.5", "s.mus"}, {"--from=0.9", "--rate=70", "s.mus"}}) {
    // With --rate=70 the score ends at 1 s, so 0.9 s is inside it; at the usual 140 it would be
    // past the end at 0.5 s.
    run = roll(dir, arguments);
    EXPECT_EQ(run.status, 0) << arguments[0];
    EXPECT_TRUE(parse(run.out).parsed) << arguments[0];
  }
}

TEST(ScorerollDocs, TheSamplePictureIsCurrent) {
  // SAMPLES_DIR must not end in a slash: parent_path would then only drop the slash and not go up
  // to the directory that holds both samples and docs.
  const std::filesystem::path root = std::filesystem::path(SAMPLES_DIR).parent_path();
  RunSetup setup;
  // Run from the root so that the path in the picture's title is "samples/demo.mus", as in the
  // file in docs; another directory or spelling would change the output.
  setup.workingDirectory = root;
  const RunResult run = runBinary(scorerollBinary(), {"samples/demo.mus"}, setup);
  ASSERT_EQ(run.status, 0);
  std::ifstream in(root / "docs" / "demo.svg", std::ios::binary);
  const std::string checkedIn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(run.out, checkedIn) << "docs/demo.svg is out of date: scoreroll samples/demo.mus > docs/demo.svg";
  const Picture picture = parse(checkedIn);
  ASSERT_TRUE(picture.parsed);
  // Two equal pictures could both be wrong, so the count of notes is checked on its own.
  EXPECT_EQ(picture.notes.size(), 6u);
}

}  // namespace
}  // namespace scorevue::testing

namespace scorevue::testing {
namespace {

// A MIDI file, bare or as a lump, is drawn exactly as the MUS score the
// game made of it (written here by hand from the conversion's rules); the
// conversion's notes go to standard error, what is heard otherwise among
// them.
TEST(ScorerollMidi, AMidiFileIsDrawnAsItsConvertedScore) {
  // A note 60 at velocity 100 for 70 ticks at 70 a quarter (0.5 s), after
  // a 12-semitone bend range and a bend on MIDI 0.
  const std::vector<std::uint8_t> midi =
      smf("00 00 00 01 00 46", {"00 B0 65 00  00 B0 64 00  00 B0 06 0C  00 E0 00 60  00 90 3C 64  46 80 3C 40"
                                "  00 FF 2F 00"});
  // A wheel of 0x3000 / 64 = 192; the play with its volume, delay 70; the release.
  const std::vector<std::uint8_t> score =
      parseHexBytes("\"MUS\" 1A  09 00  12 00  01 00  00 00  01 00  00 00  00 00  20 C0  90 BC 64 46  00 3C  60");
  // Two directories with the same file names, one with the MIDI bytes and one with the MUS bytes:
  // the title shows the name, so only equal names let the two pictures be compared byte for byte.
  TempDir fromMidi;
  fromMidi.write("song.mid", midi);
  fromMidi.write("music.wad", makeWad({{"D_SONG", midi}}));
  TempDir fromMus;
  fromMus.write("song.mid", score);  // what a file is comes from its bytes
  fromMus.write("music.wad", makeWad({{"D_SONG", score}}));
  const std::string notes =
      "note: MIDI channel 0 bends with a pitch-bend range of 12 semitones (RPN 0); MUS bends 2 semitones at most, "
      "so its bends play narrower than written\n";
  for (const char* name : {"song.mid", "music.wad:D_SONG"}) {
    SCOPED_TRACE(name);
    const RunResult drawn = roll(fromMidi, {name});
    const RunResult expected = roll(fromMus, {name});
    // Asserted first, since two failed runs with empty output would otherwise compare as equal.
    ASSERT_EQ(expected.status, 0) << expected.err;
    EXPECT_EQ(expected.err, "");
    EXPECT_EQ(drawn.status, 0);
    EXPECT_EQ(drawn.out, expected.out);
    // The three dropped changes are the B0 events of the file: 65, 64 and 06 in hex are controls
    // 101, 100 and 6. Each note is a line of its own that starts with the program's and the
    // input's name, the bend range first.
    EXPECT_EQ(drawn.err, "scoreroll: " + std::string(name) + ": " + notes + "scoreroll: " + name +
                             ": note: 3 control changes MUS does not have were dropped (controls 101, 100 and 6)\n");
  }
}

}  // namespace
}  // namespace scorevue::testing
