/* The C library's streaming player as a C program uses it: its calls and
 * their errors, fills cut small against one large fill, two players in two
 * threads at once against one after the other, and its 16-bit frames
 * against the samples of the WAV file scoreplay writes for the score. */
#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "scorevue.h"

#include "expect.h"

static const char* const kBank = "/usr/share/games/doom/freedoom2.wad";

/* A MUS score of one primary channel: notes and chords with the wheel and
 * the volume on the way, the last chord held to the end of the music. */
static size_t make_score(unsigned char* out, size_t room) {
  static const unsigned char events[] = {
      0x40, 0x00, 0x00,                   /* instrument 0 */
      0x40, 0x03, 0x64,                   /* volume 100 */
      0x90, 0xBC, 0x64, 0x40,             /* play 60 at 100, 64 ticks */
      0x10, 0x40, 0xA0, 0x30,             /* play 64, wheel, 48 ticks */
      0x00, 0x3C, 0x80, 0x40, 0x20,       /* release 60 and 64, 32 ticks */
      0x40, 0x00, 0x13,                   /* instrument 19 */
      0x10, 0x30, 0x10, 0x37, 0x90, 0x3B, 0x81, 0x00, /* a chord, 128 ticks */
      0x60};                              /* end of score */
  const size_t start = 18;
  const size_t length = sizeof events;
  if (room < start + length) return 0;
  memcpy(out, "MUS\x1a", 4);
  out[4] = (unsigned char)(length & 0xFF);
  out[5] = (unsigned char)(length >> 8);
  out[6] = (unsigned char)start;
  out[7] = 0;
  out[8] = 1; /* primary channels */
  out[9] = 0;
  out[10] = 0; /* secondary channels */
  out[11] = 0;
  out[12] = 2; /* instruments */
  out[13] = 0;
  out[14] = 0;
  out[15] = 0;
  out[16] = 0;
  out[17] = 0;
  out[18 - 2] = 0;
  memcpy(out + start, events, length);
  return start + length;
}

static int have_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  fclose(file);
  return 1;
}

/* Every frame of a player, in fills of `piece`, into a buffer it grows. */
static short* all_frames(scorevue_player* player, size_t piece, size_t* frames) {
  size_t room = 1 << 16, made = 0;
  short* out = malloc(2 * room * sizeof *out);
  for (;;) {
    size_t written = 0;
    if (made + piece > room) {
      room *= 2;
      out = realloc(out, 2 * room * sizeof *out);
    }
    EXPECT(scorevue_player_fill(player, SCOREVUE_FRAMES_S16, out + 2 * made, piece, &written) == SCOREVUE_OK);
    made += written;
    if (written < piece) break;
  }
  *frames = made;
  return out;
}

static scorevue_player* loaded_player(const char* options, scorevue_archive* archive) {
  scorevue_player* player = NULL;
  if (scorevue_player_new(options, &player) != SCOREVUE_OK) {
    fprintf(stderr, "%s: %s\n", options, scorevue_player_error(player));
    ++failures;
  }
  if (player != NULL && scorevue_player_load(player, archive, 0) != SCOREVUE_OK) {
    fprintf(stderr, "cannot load: %s\n", scorevue_player_error(player));
    ++failures;
  }
  return player;
}

static void test_errors(scorevue_archive* archive) {
  scorevue_player* player = NULL;
  float frames[2 * 16];
  size_t written = 99;
  static const unsigned char not_a_bank[] = "#OPL_II# and nothing more";
  EXPECT(scorevue_player_new("--synth=opl3", &player) == SCOREVUE_OK);
  EXPECT(scorevue_player_fill(player, SCOREVUE_FRAMES_F32, frames, 16, &written) == SCOREVUE_ERROR_STATE);
  EXPECT(written == 0);
  EXPECT(strcmp(scorevue_player_error(player), "no score loaded") == 0);
  EXPECT(scorevue_player_seek(player, 0) == SCOREVUE_ERROR_STATE);
  EXPECT(scorevue_player_set_bank(player, not_a_bank, sizeof not_a_bank) == SCOREVUE_ERROR_FORMAT);
  EXPECT(strncmp(scorevue_player_error(player), "not an instrument bank", 22) == 0);
  EXPECT(scorevue_player_load(player, archive, 5) == SCOREVUE_ERROR_ARGUMENT);
  EXPECT(scorevue_player_load(player, NULL, 0) == SCOREVUE_ERROR_ARGUMENT);
  EXPECT(scorevue_player_channels(player) == 2);
  EXPECT(scorevue_player_sample_rate(player) == 44100);
  scorevue_player_free(player);

  /* Options: one the player does not take, a bad value, a bank that is none. */
  player = NULL;
  EXPECT(scorevue_player_new("--from=3", &player) == SCOREVUE_ERROR_ARGUMENT);
  EXPECT(strstr(scorevue_player_error(player), "--from=3") != NULL);
  scorevue_player_free(player);
  player = NULL;
  EXPECT(scorevue_player_new("--synth=opl4", &player) == SCOREVUE_ERROR_ARGUMENT);
  EXPECT(strstr(scorevue_player_error(player), "opl4") != NULL);
  scorevue_player_free(player);
  player = NULL;
  EXPECT(scorevue_player_new("--bank=/nonexistent/GENMIDI.lmp", &player) == SCOREVUE_ERROR_FORMAT);
  EXPECT(strlen(scorevue_player_error(player)) > 0);
  scorevue_player_free(player);
  player = NULL;
  EXPECT(scorevue_player_new("--sample-rate=22050 --synth opl3", &player) == SCOREVUE_OK);
  EXPECT(scorevue_player_sample_rate(player) == 22050);
  scorevue_player_free(player);
  EXPECT(scorevue_player_new("", NULL) == SCOREVUE_ERROR_ARGUMENT);
  EXPECT(scorevue_player_fill(NULL, SCOREVUE_FRAMES_S16, frames, 1, &written) == SCOREVUE_ERROR_ARGUMENT);
}

/* Fills of 1, 7 and 1000 frames give what one large fill gives; the
 * floats, made 16-bit, too; a seek to 0 starts again. */
static void test_pieces(scorevue_archive* archive) {
  const char* const options = "--synth=opl3 --bank=/usr/share/games/doom/freedoom2.wad";
  static const size_t pieces[] = {1, 7, 1000};
  scorevue_player* player = loaded_player(options, archive);
  size_t whole = 0, i;
  short* expected;
  if (player == NULL) return;
  expected = all_frames(player, 1 << 20, &whole);
  EXPECT(whole > 44100);
  EXPECT(scorevue_player_position(player) == scorevue_player_length(player));
  for (i = 0; i < sizeof pieces / sizeof pieces[0]; ++i) {
    size_t frames = 0;
    short* got;
    EXPECT(scorevue_player_seek(player, 0) == SCOREVUE_OK);
    EXPECT(scorevue_player_position(player) == 0);
    got = all_frames(player, pieces[i], &frames);
    EXPECT(frames == whole);
    EXPECT(frames == whole && memcmp(got, expected, 4 * whole) == 0);
    free(got);
  }
  {
    size_t written = 0;
    float* floats = malloc(2 * (whole + 1) * sizeof *floats);
    EXPECT(scorevue_player_seek(player, 0) == SCOREVUE_OK);
    EXPECT(scorevue_player_fill(player, SCOREVUE_FRAMES_F32, floats, whole + 1, &written) == SCOREVUE_OK);
    EXPECT(written == whole);
    for (i = 0; i < 2 * written; ++i) {
      /* As the WAV writer makes them: scaled to 32 bits, rounded to the
       * nearest, the low 16 bits dropped, clipped. */
      const float scaled = floats[i] * 2147483648.0f;
      const short s = scaled >= 2147483647.0f    ? 32767
                      : scaled <= -2147483648.0f ? -32768
                                                 : (short)(lrintf(scaled) >> 16);
      if (s != expected[i]) {
        ++failures;
        fprintf(stderr, "float frame %lu: %d against %d\n", (unsigned long)i, s, expected[i]);
        break;
      }
    }
    free(floats);
  }
  /* Looping: no end, and the position within the pass. */
  {
    size_t written = 0, k;
    short buffer[2 * 4096];
    EXPECT(scorevue_player_set_loop(player, 1) == SCOREVUE_OK);
    EXPECT(scorevue_player_seek(player, 0) == SCOREVUE_OK);
    for (k = 0; k < 4 * whole / 4096; ++k) {
      EXPECT(scorevue_player_fill(player, SCOREVUE_FRAMES_S16, buffer, 4096, &written) == SCOREVUE_OK);
      if (written != 4096) {
        ++failures;
        fprintf(stderr, "a looping fill made %lu frames\n", (unsigned long)written);
        break;
      }
    }
    EXPECT(scorevue_player_position(player) < scorevue_player_length(player));
    /* Past the end without looping: nothing more. */
    EXPECT(scorevue_player_set_loop(player, 0) == SCOREVUE_OK);
    EXPECT(scorevue_player_seek(player, scorevue_player_length(player) + 1000) == SCOREVUE_OK);
    EXPECT(scorevue_player_fill(player, SCOREVUE_FRAMES_S16, buffer, 4096, &written) == SCOREVUE_OK);
    EXPECT(written == 0);
  }
  free(expected);
  scorevue_player_free(player);
}

struct Run {
  scorevue_archive* archive;
  const char* options;
  short* frames;
  size_t count;
};

static void* run_player(void* argument) {
  struct Run* run = argument;
  scorevue_player* player = loaded_player(run->options, run->archive);
  if (player != NULL) run->frames = all_frames(player, 333, &run->count);
  scorevue_player_free(player);
  return NULL;
}

static void test_threads(scorevue_archive* archive) {
  struct Run alone[2] = {{NULL, "--synth=opl --bank=/usr/share/games/doom/freedoom2.wad", NULL, 0},
                         {NULL, "--synth=opl3 --driver=doom2-1.666 --bank=/usr/share/games/doom/freedoom2.wad", NULL, 0}};
  struct Run together[2];
  pthread_t threads[2];
  int i;
  for (i = 0; i < 2; ++i) {
    alone[i].archive = archive;
    run_player(&alone[i]);
    together[i] = alone[i];
    together[i].frames = NULL;
    together[i].count = 0;
  }
  for (i = 0; i < 2; ++i) EXPECT(pthread_create(&threads[i], NULL, run_player, &together[i]) == 0);
  for (i = 0; i < 2; ++i) pthread_join(threads[i], NULL);
  for (i = 0; i < 2; ++i) {
    EXPECT(alone[i].count > 0 && together[i].count == alone[i].count);
    EXPECT(together[i].count == alone[i].count &&
           memcmp(together[i].frames, alone[i].frames, 4 * alone[i].count) == 0);
    free(alone[i].frames);
    free(together[i].frames);
  }
  EXPECT(alone[0].count == together[0].count);
}

static unsigned long le32(const unsigned char* at) {
  return (unsigned long)at[0] | (unsigned long)at[1] << 8 | (unsigned long)at[2] << 16 | (unsigned long)at[3] << 24;
}

/* The S16 frames against the samples of scoreplay's WAV file, read by the
 * RIFF chunks: "RIFF" size "WAVE", then chunks of a name and a length. */
static void test_wav(scorevue_archive* archive, const char* score_path, const char* folder) {
  static const char* const cases[] = {"--synth=opl", "--synth=opl3", "--synth=opl3 --sample-rate=48000 --music-volume=100"};
  size_t c;
  for (c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
    char command[4096], wav_path[1024];
    unsigned char* wav;
    long size;
    size_t at, frames = 0;
    short* got;
    FILE* file;
    char options[512];
    sprintf(options, "%s --bank=%s", cases[c], kBank);
    sprintf(wav_path, "%s/score%lu.wav", folder, (unsigned long)c);
    sprintf(command, "'%s' -q -f %s -o '%s' '%s'", SCOREPLAY_BINARY, options, wav_path, score_path);
    EXPECT(system(command) == 0);
    file = fopen(wav_path, "rb");
    EXPECT(file != NULL);
    if (file == NULL) continue;
    fseek(file, 0, SEEK_END);
    size = ftell(file);
    fseek(file, 0, SEEK_SET);
    wav = malloc((size_t)size);
    EXPECT(fread(wav, 1, (size_t)size, file) == (size_t)size);
    fclose(file);
    EXPECT(size > 12 && memcmp(wav, "RIFF", 4) == 0 && memcmp(wav + 8, "WAVE", 4) == 0);
    {
      scorevue_player* player = loaded_player(options, archive);
      got = player != NULL ? all_frames(player, 1234, &frames) : NULL;
      scorevue_player_free(player);
    }
    for (at = 12; at + 8 <= (size_t)size;) {
      const unsigned long length = le32(wav + at + 4);
      if (memcmp(wav + at, "fmt ", 4) == 0) {
        EXPECT(wav[at + 8] == 1 && wav[at + 10] == 2);        /* PCM, 2 channels */
        EXPECT(wav[at + 22] == 16);                           /* 16 bits */
      }
      if (memcmp(wav + at, "data", 4) == 0) {
        size_t i, differ = 0;
        EXPECT(length == 4 * frames);
        for (i = 0; i < 2 * frames && 2 * i + 1 < length; ++i) {
          const short sample = (short)(wav[at + 8 + 2 * i] | wav[at + 9 + 2 * i] << 8);
          if (sample != got[i] && differ++ < 5) fprintf(stderr, "sample %lu: %d against %d\n", (unsigned long)i, sample, got[i]);
        }
        EXPECT(differ == 0);
        if (differ != 0) fprintf(stderr, "%s: %lu samples differ\n", cases[c], (unsigned long)differ);
      }
      at += 8 + length + (length & 1);
    }
    free(got);
    free(wav);
  }
}

int main(void) {
  unsigned char score[256];
  const size_t size = make_score(score, sizeof score);
  char folder[] = "/tmp/capi_player_XXXXXX";
  char score_path[256];
  scorevue_archive* archive = NULL;
  FILE* file;
  if (!have_file(kBank)) {
    fprintf(stderr, "skipped: no %s\n", kBank);
    return 77;
  }
  if (mkdtemp(folder) == NULL) return 1;
  sprintf(score_path, "%s/score.mus", folder);
  file = fopen(score_path, "wb");
  EXPECT(file != NULL && fwrite(score, 1, size, file) == size);
  if (file != NULL) fclose(file);
  EXPECT(scorevue_open_file(score_path, &archive) == SCOREVUE_OK);
  if (archive == NULL || scorevue_score_count(archive) != 1) {
    fprintf(stderr, "cannot open the score: %s\n", archive != NULL ? scorevue_archive_error(archive) : "");
    return 1;
  }
  test_errors(archive);
  test_pieces(archive);
  test_threads(archive);
  test_wav(archive, score_path, folder);
  scorevue_archive_free(archive);
  /* A real score's many frames: some fall within a hair of a whole 16-bit
   * step, where a rounding of its own would part from the WAV writer's. */
  EXPECT(scorevue_open_file(SAMPLE_SCORE, &archive) == SCOREVUE_OK);
  test_wav(archive, SAMPLE_SCORE, folder);
  scorevue_archive_free(archive);
  {
    char command[512];
    sprintf(command, "rm -rf '%s'", folder);
    EXPECT(system(command) == 0);
  }
  if (failures != 0) {
    fprintf(stderr, "%d failed\n", failures);
    return 1;
  }
  return 0;
}
