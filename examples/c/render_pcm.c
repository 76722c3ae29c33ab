/* render_pcm: one score played through the streaming player into a raw PCM
 * file: 16-bit signed samples in the machine's byte order, the channels
 * interleaved, no header; the same samples as scoreplay's WAV file of the
 * score with the same options.
 *
 *   cc render_pcm.c $(pkg-config --cflags --libs scorevue) -o render_pcm
 *   ./render_pcm DOOM2.WAD D_RUNNIN d_runnin.raw --synth=opl3
 *   play -t raw -r 44100 -e signed -b 16 -c 2 d_runnin.raw
 *
 * The score is named as scorevue_score_name names it ("D_RUNNIN",
 * "music/D_RUNNIN.mus"), or "-" for the file's first score. The options
 * after the output are the player's, as scoreplay takes them. On failure
 * the output is removed. */
#include <scorevue.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { FRAMES_A_FILL = 4096 };

/* The options, joined with spaces, as the player takes them: free with free. */
static char* join_options(int count, char** words) {
  size_t size = 1;
  int i;
  char* text;
  for (i = 0; i < count; ++i) size += strlen(words[i]) + 1;
  text = malloc(size);
  if (!text) return NULL;
  text[0] = '\0';
  for (i = 0; i < count; ++i) {
    if (i > 0) strcat(text, " ");
    strcat(text, words[i]);
  }
  return text;
}

/* The index of the score named `name` ("-": the first); -1 when none is. */
static long find_score(const scorevue_archive* archive, const char* name) {
  size_t index;
  if (strcmp(name, "-") == 0) return scorevue_score_count(archive) > 0 ? 0 : -1;
  for (index = 0; index < scorevue_score_count(archive); ++index)
    if (strcmp(scorevue_score_name(archive, index), name) == 0) return (long)index;
  return -1;
}

int main(int argc, char** argv) {
  scorevue_archive* archive = NULL;
  scorevue_player* player = NULL;
  FILE* out = NULL;
  char* options = NULL;
  int16_t* buffer = NULL;
  unsigned long long total = 0;
  long index;
  int status;
  int opened = 0;
  int ok = 0;

  if (argc < 4) {
    fprintf(stderr, "usage: %s FILE SCORE OUTPUT [OPTION...]\n", argv[0]);
    return 2;
  }

  status = scorevue_open_file(argv[1], &archive);
  if (status != SCOREVUE_OK) {
    fprintf(stderr, "%s: %s\n", argv[0], archive ? scorevue_archive_error(archive) : scorevue_status_text(status));
    scorevue_archive_free(archive);
    return 2;
  }
  index = find_score(archive, argv[2]);
  if (index < 0) {
    fprintf(stderr, "%s: %s holds no score %s\n", argv[0], argv[1], argv[2]);
    scorevue_archive_free(archive);
    return 2;
  }

  options = join_options(argc - 4, argv + 4);
  if (!options) {
    fprintf(stderr, "%s: out of memory\n", argv[0]);
    scorevue_archive_free(archive);
    return 2;
  }
  status = scorevue_player_new(options, &player);
  if (status == SCOREVUE_OK) status = scorevue_player_load(player, archive, (size_t)index);
  if (status != SCOREVUE_OK) {
    fprintf(stderr, "%s: %s\n", argv[0], player ? scorevue_player_error(player) : scorevue_status_text(status));
    goto done;
  }

  buffer = malloc(sizeof *buffer * FRAMES_A_FILL * scorevue_player_channels(player));
  out = fopen(argv[3], "wb");
  opened = out != NULL;
  if (!buffer || !out) {
    fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[3]);
    goto done;
  }
  for (;;) {
    size_t written = 0;
    status = scorevue_player_fill(player, SCOREVUE_FRAMES_S16, buffer, FRAMES_A_FILL, &written);
    if (status != SCOREVUE_OK) {
      fprintf(stderr, "%s: %s\n", argv[0], scorevue_player_error(player));
      goto done;
    }
    if (written == 0) break;
    if (fwrite(buffer, sizeof *buffer * scorevue_player_channels(player), written, out) != written) {
      fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[3]);
      goto done;
    }
    total += written;
  }
  if (fclose(out) != 0) {
    out = NULL;
    fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[3]);
    goto done;
  }
  out = NULL;
  printf("%s: %llu frames, %u Hz, %u channels\n", scorevue_score_name(archive, (size_t)index), total,
         scorevue_player_sample_rate(player), scorevue_player_channels(player));
  ok = 1;

done:
  if (out) fclose(out);
  if (!ok && opened) remove(argv[3]);
  free(buffer);
  free(options);
  scorevue_player_free(player);
  scorevue_archive_free(archive);
  return ok ? 0 : 2;
}
