// The streaming player: a score played into the caller's buffers.
#include <string>

#include "capi/capi_internal.h"

struct scorevue_player {
  std::string error;
};

namespace {

int notBuilt(scorevue_player* player) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  player->error = scorevue::capi::kNotBuilt;
  return SCOREVUE_ERROR_UNSUPPORTED;
}

}  // namespace

extern "C" {

int scorevue_player_new(const char*, scorevue_player** player) {
  if (player == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  *player = new (std::nothrow) scorevue_player;
  if (*player == nullptr) return SCOREVUE_ERROR_MEMORY;
  return notBuilt(*player);
}

void scorevue_player_free(scorevue_player* player) { delete player; }

const char* scorevue_player_error(const scorevue_player* player) {
  return player != nullptr ? player->error.c_str() : "no player";
}

int scorevue_player_set_bank(scorevue_player* player, const void*, std::size_t) { return notBuilt(player); }

int scorevue_player_load(scorevue_player* player, scorevue_archive*, std::size_t) { return notBuilt(player); }

unsigned scorevue_player_sample_rate(const scorevue_player*) { return 0; }

unsigned scorevue_player_channels(const scorevue_player*) { return 2; }

int scorevue_player_set_loop(scorevue_player* player, int) { return notBuilt(player); }

int scorevue_player_fill(scorevue_player* player, int, void*, std::size_t, std::size_t* written) {
  if (written != nullptr) *written = 0;
  return notBuilt(player);
}

int scorevue_player_seek(scorevue_player* player, std::uint64_t) { return notBuilt(player); }

std::uint64_t scorevue_player_position(const scorevue_player*) { return 0; }

std::uint64_t scorevue_player_length(const scorevue_player*) { return 0; }

}  // extern "C"
