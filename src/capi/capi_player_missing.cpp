// The streaming player in a build without the player's sound libraries
// (libadplug, libsamplerate, libsndfile, libfluidsynth): every call that
// would play says so. Register logs need none of them and are still made.
#include <string>

#include "capi/capi_internal.h"

namespace {

// Answers the player's C calls with no player behind them. Arguments are checked first, and a call
// that passes gets SCOREVUE_ERROR_UNSUPPORTED with this text as the handle's error. A handle is
// still made, so that the caller has somewhere to read the reason.
constexpr const char* kLeftOut =
    "the player is left out of this build (it was built without libadplug, libsamplerate, libsndfile and "
    "libfluidsynth); register logs are made without them";

}  // namespace

struct scorevue_player {
  std::string error;
};

namespace {

// Needs a player that is not null; callers test for that first.
int unsupported(scorevue_player* player) {
  player->error = kLeftOut;
  return SCOREVUE_ERROR_UNSUPPORTED;
}

// Takes a null player, which then gets the status alone.
int refused(scorevue_player* player, const char* message) {
  if (player != nullptr) player->error = message;
  return SCOREVUE_ERROR_ARGUMENT;
}

}  // namespace

extern "C" {

// Fails even when the handle is made: *player is then not null, holds the reason and must be freed
// by the caller.
int scorevue_player_new(const char* /*options*/, scorevue_player** player) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  *player = new (std::nothrow) scorevue_player;
  if (*player == nullptr) return SCOREVUE_ERROR_MEMORY;
  return unsupported(*player);
}

void scorevue_player_free(scorevue_player* player) { delete player; }

const char* scorevue_player_error(const scorevue_player* player) {
  return player != nullptr ? player->error.c_str() : "no player";
}

int scorevue_player_set_bank(scorevue_player* player, const void* bank, std::size_t size) {
  // A null bank of size 0 passes this test and gets the unsupported status.
  if (player == nullptr || (bank == nullptr && size > 0)) return refused(player, "no bank");
  return unsupported(player);
}

int scorevue_player_load(scorevue_player* player, scorevue_archive* archive, std::size_t /*index*/) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  if (archive == nullptr) return refused(player, "no archive");
  return unsupported(player);
}

unsigned scorevue_player_sample_rate(const scorevue_player* /*player*/) { return 0; }

unsigned scorevue_player_channels(const scorevue_player* /*player*/) { return 2; }

int scorevue_player_set_loop(scorevue_player* player, int /*loop*/) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return unsupported(player);
}

int scorevue_player_fill(scorevue_player* player, int format, void* buffer, std::size_t frames, std::size_t* written) {
  // Cleared before any check, so a caller that ignores the status still sees no frames.
  if (written != nullptr) *written = 0;
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  if (format != SCOREVUE_FRAMES_S16 && format != SCOREVUE_FRAMES_F32) return refused(player, "no such frame format");
  if (buffer == nullptr && frames > 0) return refused(player, "no buffer");
  return unsupported(player);
}

int scorevue_player_seek(scorevue_player* player, std::uint64_t /*milliseconds*/) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return unsupported(player);
}

// With no score ever loaded, position and length stay 0.
std::uint64_t scorevue_player_position(const scorevue_player* /*player*/) { return 0; }

std::uint64_t scorevue_player_length(const scorevue_player* /*player*/) { return 0; }

}  // extern "C"
