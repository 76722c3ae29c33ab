// The streaming player: a score played into the caller's buffers, made
// with scoreplay's options, its synthesizer and its bank found as
// scoreplay finds them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "capi/capi_internal.h"

#include "audio/soundfont_synth.h"
#include "cli/common/midi_subject.h"
#include "cli/scoreplay/play_render.h"
#include "cli/scoreplay_base/play_bank.h"
#include "cli/scoreplay_base/play_formats.h"
#include "cli/scoreplay_base/play_options.h"
#include "opl/genmidi_bank.h"
#include "play/stream_player.h"

// Plays one score at a time into buffers the caller owns. Making a player parses its options and
// then checks its SoundFont or reads its --bank; a load copies the score's bytes out of the
// archive and builds a stream, which filling, seeking, position and length then work on. Filling
// or seeking with no stream gives SCOREVUE_ERROR_STATE. The status calls share one error string: a
// failure writes it and a success clears it.
struct scorevue_player {
  std::string error;
  scorevue::PlayOptions options;
  std::string soundfont;                                   // the SoundFont synth's
  std::shared_ptr<const scorevue::opl::GenmidiBank> bank;  // set, or --bank's
  std::unique_ptr<scorevue::play::StreamPlayer> player;    // the score loaded
  std::vector<float> floats;                               // an S16 fill's frames on their way
  bool loop = false;
};

namespace {

// Takes a null player, so an entry point can refuse a missing handle and a bad argument in one
// test, as scorevue_player_set_bank does.
int fail(scorevue_player* player, int status, std::string message) {
  if (player != nullptr) player->error = std::move(message);
  return status;
}

// Unlike fail, needs a player that is not null.
int succeed(scorevue_player* player) {
  player->error.clear();
  return SCOREVUE_OK;
}

// Keeps exceptions from crossing into C callers. bad_alloc derives from std::exception, so its
// handler has to come first to give the memory status.
template <typename Body>
int guarded(scorevue_player* player, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fail(player, SCOREVUE_ERROR_MEMORY, "out of memory");
  } catch (const std::exception& error) {
    return fail(player, SCOREVUE_ERROR_FORMAT, error.what());
  } catch (...) {
    return fail(player, SCOREVUE_ERROR_FORMAT, "unexpected failure");
  }
}

using namespace scorevue;

// The options a player takes: scoreplay's of the sound, not of the files.
constexpr std::string_view kPlayerOptions[] = {
    "--synth", "--driver", "--emulator",     "--chips", "--music-volume",   "--sample-rate",
    "--rate",  "--raw",    "--all-channels", "--bank",  "--swapped-stereo", "--soundfont",
};

// The options read by scoreplay's own parser, or the message it gave.
int readOptions(scorevue_player& p, const char* text) {
  const std::vector<std::string> given = capi::splitOptions(text);
  bool value = false;  // the word is the value of the option before
  for (const std::string& word : given) {
    // A bare word passes only straight after an option that awaits a value, and uses that up: in
    // "--rate 140 150" the 150 is refused. A separate value that starts with a dash is checked as
    // an option name instead.
    if (word.empty() || word[0] != '-') {
      if (!value) return fail(&p, SCOREVUE_ERROR_ARGUMENT, "not an option for a player: " + word);
      value = false;
      continue;
    }
    // "--rate=140" gives "--rate"; with no equals sign, find returns npos and the whole word is
    // the name. The match is exact, so shortened option names are refused here.
    const std::string name = word.substr(0, word.find('='));
    if (std::find(std::begin(kPlayerOptions), std::end(kPlayerOptions), name) == std::end(kPlayerOptions))
      return fail(&p, SCOREVUE_ERROR_ARGUMENT, "not an option for a player: " + word);
    // An option with a value may have it as the next word.
    value = word.find('=') == std::string::npos && name != "--raw" && name != "--all-channels" &&
            name != "--swapped-stereo";
  }
  std::vector<std::string> argv{"scoreplay"};
  argv.insert(argv.end(), given.begin(), given.end());
  // Ends the options, so that the placeholder after it is read as a file name.
  argv.emplace_back("--");
  argv.emplace_back("score.mus");  // the parser wants a file to play
  // These point into the strings of argv, which must not grow or change once they are taken.
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  // getopt_long, under the parser, keeps its place in globals: one parse
  // at a time, whichever thread asks.
  static std::mutex parsing;
  const std::lock_guard lock(parsing);
  char* said = nullptr;
  std::size_t saidSize = 0;
  std::FILE* err = ::open_memstream(&said, &saidSize);
  if (err == nullptr) return fail(&p, SCOREVUE_ERROR_MEMORY, "out of memory");
  std::optional<PlayOptions> options = parsePlayOptions(static_cast<int>(pointers.size()), pointers.data(), err);
  // The memory stream's pointer and size are settled by the close, so the text is read only after
  // it. The buffer is then ours to free.
  std::fclose(err);
  std::string message(said != nullptr ? said : "", saidSize);
  std::free(said);
  if (!options) {
    // scoreplay's first line, without its name and its hint of --help.
    message = message.substr(0, message.find('\n'));
    // 11 is the length of "scoreplay: ", and rfind from position 0 matches only at the start of
    // the message.
    if (message.rfind("scoreplay: ", 0) == 0) message.erase(0, 11);
    return fail(&p, SCOREVUE_ERROR_ARGUMENT, message.empty() ? "bad options" : message);
  }
  // Reached only when the parse succeeded. The rate worked out next is the one the streams are
  // made with and scorevue_player_sample_rate reports.
  p.options = std::move(*options);
  p.options.render.sampleRate = outputRate(PlayFormat::Wav, p.options);
  return SCOREVUE_OK;
}

// The synthesizer's needs, found as scoreplay finds them before playing.
int readSetup(scorevue_player& p) {
  if (p.options.render.synth == play::SynthKind::SoundFont) {
    p.soundfont = p.options.soundfont.value_or(kDefaultSoundfont);
    // Only the default path is tested for existence, to give a message that names the option to
    // use. A path given by the caller goes straight to the fitness check, whose message carries
    // the path.
    if (!p.options.soundfont && !exists(p.soundfont))
      return fail(&p, SCOREVUE_ERROR_READ, "no SoundFont: name one with --soundfont");
    if (const std::string unfit = unfitSoundfont(p.soundfont); !unfit.empty())
      return fail(&p, SCOREVUE_ERROR_FORMAT, p.soundfont + ": " + unfit);
  } else if (p.options.bank) {
    // Read while the player is made, so a bad --bank fails there and not at a load. It goes into
    // the field that scorevue_player_set_bank replaces, so a bank set later wins over it.
    const BankChoice named = readNamedBank(*p.options.bank);
    if (!named.bank) return fail(&p, SCOREVUE_ERROR_FORMAT, named.error);
    p.bank = named.bank;
  }
  return SCOREVUE_OK;
}

// The bank a score of the archive plays with: the player's, the
// archive's, --bank's, else the nearest one as scoreplay finds it.
BankChoice bankFor(const scorevue_player& p, const scorevue_archive& archive, std::size_t index) {
  // This field holds a bank set on the player or the one --bank named, so both come before the
  // archive's.
  if (p.bank) return {p.bank, {}, {}};
  if (archive.bank) {
    const opl::BankReading reading = opl::readGenmidiBank(*archive.bank);
    if (!reading.bank) return {nullptr, "the archive's instrument bank: " + reading.error, {}};
    return {std::make_shared<const opl::GenmidiBank>(*reading.bank), {}, {}};
  }
  BankFinder finder;
  // Needs an index in range, which load has checked.
  return finder.forSubject(archive.scores[index].subject.name).choice;
}

// The index and the score's bytes are checked before the old stream is dropped, so those failures
// leave the earlier score playing. A failure after the reset leaves no score loaded.
int load(scorevue_player& p, scorevue_archive& archive, std::size_t index) {
  if (index >= archive.scores.size()) return fail(&p, SCOREVUE_ERROR_ARGUMENT, "no score of that number");
  const void* data = nullptr;
  std::size_t size = 0;
  if (const int status = scorevue_score_bytes(&archive, index, &data, &size); status != SCOREVUE_OK)
    return fail(&p, status, archive.error);
  const auto* first = static_cast<const std::uint8_t*>(data);
  // The archive keeps its own bytes, and the stream may outlive it, so the stream is given a copy.
  std::vector<std::uint8_t> bytes(first, first + size);
  const play::RenderOptions& render = p.options.render;
  const bool midi = archive.scores[index].kind == SCOREVUE_KIND_MIDI;
  std::string error;
  p.player.reset();
  if (midi && render.synth == play::SynthKind::SoundFont) {
    // Captured by value, so the opener does not depend on the player's field.
    const std::string soundfont = p.soundfont;
    p.player = play::StreamPlayer::ofMidi(
        std::move(bytes), render,
        [soundfont](std::uint32_t rate, std::string& e) { return audio::SoundFontSynth::open(soundfont, rate, e); },
        error);
    if (!p.player) return fail(&p, SCOREVUE_ERROR_FORMAT, error);
  } else {
    // Without the SoundFont synth, a MIDI file is first turned into MUS data. The bytes are moved
    // into the conversion and then filled again from its result, so both kinds go on through
    // ofScore.
    if (midi) {
      const std::optional<GameScore> game =
          midiAsTheGame(ByteSource::ofMemory(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))),
                        render.ticksPerSecond);
      if (!game) return fail(&p, SCOREVUE_ERROR_FORMAT, "cannot be read");
      if (!game->mus) return fail(&p, SCOREVUE_ERROR_FORMAT, "a MIDI file that cannot be read: " + game->error);
      bytes = *game->mus;
    }
    PlaySetup setup;
    setup.soundfont = p.soundfont;
    // The SoundFont synth needs no instrument bank, so a missing one cannot fail its load.
    if (render.synth != play::SynthKind::SoundFont) {
      BankChoice bank = bankFor(p, archive, index);
      if (!bank.bank) return fail(&p, SCOREVUE_ERROR_FORMAT, bank.error);
      setup.bank = std::move(bank.bank);
    }
    // The synth maker holds copies of the options and the setup, so a bank set later reaches the
    // next load and not this stream.
    const PlayOptions options = p.options;
    p.player = play::StreamPlayer::ofScore(
        std::move(bytes), render, [options, setup](std::string& e) { return makeSynth(options, setup, e); }, error);
    if (!p.player) return fail(&p, SCOREVUE_ERROR_FORMAT, error);
  }
  // A new stream knows nothing of an earlier scorevue_player_set_loop, so the kept choice is
  // passed on.
  p.player->setLooping(p.loop);
  return succeed(&p);
}

// A float frame value as the WAV writer (libsndfile, clipping) makes it a
// 16-bit sample: scaled to 32 bits in float, rounded to the nearest, the
// low 16 bits shifted away (so rounded down at 16), clipped.
std::int16_t sample16(float value) {
  // 0.5 scales to 1073741824 and gives 16384; -0.00001 scales to about -21475 and gives -1, since
  // the shift rounds down. The upper bound is itself 2147483648 as a float, so 1.0 is clipped to
  // 32767 before lrintf.
  const float scaled = value * 2147483648.0f;
  if (scaled >= 2147483647.0f) return 32767;
  if (scaled <= -2147483648.0f) return -32768;
  return static_cast<std::int16_t>(std::lrintf(scaled) >> 16);
}

}  // namespace

extern "C" {

// Once the handle is made, a bad option or setup still leaves it in *player, so that its message
// can be read; the caller must free it then too.
int scorevue_player_new(const char* options, scorevue_player** player) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  *player = new (std::nothrow) scorevue_player;
  if (*player == nullptr) return SCOREVUE_ERROR_MEMORY;
  return guarded(*player, [&] {
    scorevue_player& p = **player;
    if (const int status = readOptions(p, options); status != SCOREVUE_OK) return status;
    if (const int status = readSetup(p); status != SCOREVUE_OK) return status;
    return succeed(&p);
  });
}

void scorevue_player_free(scorevue_player* player) { delete player; }

// The text belongs to the player and lasts until a later call changes the error or the player is
// freed.
const char* scorevue_player_error(const scorevue_player* player) {
  return player != nullptr ? player->error.c_str() : "no player";
}

int scorevue_player_set_bank(scorevue_player* player, const void* bank, std::size_t size) {
  if (player == nullptr || (bank == nullptr && size > 0)) return fail(player, SCOREVUE_ERROR_ARGUMENT, "no bank");
  return guarded(player, [&] {
    const auto* first = static_cast<const std::uint8_t*>(bank);
    const opl::BankReading reading = opl::readGenmidiBank(std::span(first, size));
    if (!reading.bank) return fail(player, SCOREVUE_ERROR_FORMAT, "not an instrument bank: " + reading.error);
    // Replaced only after a good reading, so a refused bank leaves the earlier one in use.
    player->bank = std::make_shared<const opl::GenmidiBank>(*reading.bank);
    return succeed(player);
  });
}

int scorevue_player_load(scorevue_player* player, scorevue_archive* archive, std::size_t index) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  if (archive == nullptr) return fail(player, SCOREVUE_ERROR_ARGUMENT, "no archive");
  return guarded(player, [&] { return load(*player, *archive, index); });
}

unsigned scorevue_player_sample_rate(const scorevue_player* player) {
  return player != nullptr ? player->options.render.sampleRate : 0;
}

unsigned scorevue_player_channels(const scorevue_player*) { return 2; }

// May be called before a load: the choice is kept for streams to come as well as given to the
// current one.
int scorevue_player_set_loop(scorevue_player* player, int loop) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  player->loop = loop != 0;
  if (player->player) player->player->setLooping(player->loop);
  return succeed(player);
}

int scorevue_player_fill(scorevue_player* player, int format, void* buffer, std::size_t frames, std::size_t* written) {
  if (written != nullptr) *written = 0;
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  if (format != SCOREVUE_FRAMES_S16 && format != SCOREVUE_FRAMES_F32)
    return fail(player, SCOREVUE_ERROR_ARGUMENT, "no such frame format");
  if (buffer == nullptr && frames > 0) return fail(player, SCOREVUE_ERROR_ARGUMENT, "no buffer");
  if (!player->player) return fail(player, SCOREVUE_ERROR_STATE, "no score loaded");
  return guarded(player, [&] {
    play::StreamPlayer& stream = *player->player;
    std::size_t made = 0;
    if (format == SCOREVUE_FRAMES_F32) {
      made = stream.fill(static_cast<float*>(buffer), frames);
    } else {
      // In pieces, so that a large fill needs no large buffer of floats.
      constexpr std::size_t kPiece = 4096;
      auto* out = static_cast<std::int16_t*>(buffer);
      // Two floats a frame. Filling 10000 frames asks for 4096, 4096 and 1808, all through this
      // one buffer.
      player->floats.resize(2 * std::min(frames, kPiece));
      while (made < frames) {
        const std::size_t asked = std::min(frames - made, kPiece);
        const std::size_t got = stream.fill(player->floats.data(), asked);
        for (std::size_t i = 0; i < 2 * got; ++i) out[2 * made + i] = sample16(player->floats[i]);
        made += got;
        // A short piece means the stream has no more to give now; asking on could loop without
        // end.
        if (got < asked) break;
      }
    }
    // Set before the error is looked at, so the caller learns how many frames were made ahead of a
    // failure.
    if (written != nullptr) *written = made;
    if (!stream.error().empty()) return fail(player, SCOREVUE_ERROR_READ, stream.error());
    return succeed(player);
  });
}

int scorevue_player_seek(scorevue_player* player, std::uint64_t milliseconds) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  if (!player->player) return fail(player, SCOREVUE_ERROR_STATE, "no score loaded");
  return guarded(player, [&] {
    // The stream's own message is copied to the player, where scorevue_player_error finds it.
    if (!player->player->seek(milliseconds)) return fail(player, SCOREVUE_ERROR_FORMAT, player->player->error());
    return succeed(player);
  });
}

// 0 also stands for no player or no score loaded, and no error is set to tell these apart.
std::uint64_t scorevue_player_position(const scorevue_player* player) {
  return player != nullptr && player->player ? player->player->position() : 0;
}

std::uint64_t scorevue_player_length(const scorevue_player* player) {
  return player != nullptr && player->player ? player->player->length() : 0;
}

}  // extern "C"
