/* list_scores: every score of a file (a MUS or MIDI file, a WAD or a PK3
 * archive), each with its kind, the summary of its checks, and the first
 * lines of its listing.
 *
 *   cc list_scores.c $(pkg-config --cflags --libs scorevue) -o list_scores
 *   ./list_scores DOOM2.WAD [LINES]
 *
 * Prints, for each score in archive order:
 *
 *   D_RUNNIN (MUS): 0 errors, 0 warnings, 0 infos; ...
 *       <the listing's first LINES lines (8 by default), indented>
 *
 * Exits with 0 when every score is free of errors, 1 when a check found an
 * error in one, 2 when the file could not be read or a call failed. */
#include <scorevue.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Prints the first `lines` lines of `text`, each indented by four spaces. */
static void print_lines(const char* text, size_t length, long lines) {
  size_t at = 0;
  while (at < length && lines > 0) {
    const char* end = memchr(text + at, '\n', length - at);
    size_t line_length = end ? (size_t)(end - (text + at)) : length - at;
    printf("    %.*s\n", (int)line_length, text + at);
    at += line_length + 1;
    --lines;
  }
}

int main(int argc, char** argv) {
  scorevue_archive* archive = NULL;
  long lines = 8;
  int result = 0;
  size_t index;
  int status;

  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s FILE [LINES]\n", argv[0]);
    return 2;
  }
  if (argc == 3) {
    char* end;
    lines = strtol(argv[2], &end, 10);
    if (*end != '\0' || lines < 0) {
      fprintf(stderr, "%s: not a number of lines: %s\n", argv[0], argv[2]);
      return 2;
    }
  }

  status = scorevue_open_file(argv[1], &archive);
  if (status != SCOREVUE_OK) {
    /* The handle, when there is one, says why. */
    fprintf(stderr, "%s: %s\n", argv[0], archive ? scorevue_archive_error(archive) : scorevue_status_text(status));
    scorevue_archive_free(archive);
    return 2;
  }
  if (scorevue_archive_notes(archive)[0] != '\0') fputs(scorevue_archive_notes(archive), stderr);

  for (index = 0; index < scorevue_score_count(archive); ++index) {
    const char* name = scorevue_score_name(archive, index);
    const char* kind = scorevue_score_kind(archive, index) == SCOREVUE_KIND_MUS ? "MUS" : "MIDI";
    const scorevue_findings* findings = NULL;
    char* listing = NULL;
    size_t length = 0;
    size_t finding;

    status = scorevue_check(archive, index, NULL, &findings);
    if (status != SCOREVUE_OK) {
      fprintf(stderr, "%s: %s: %s\n", argv[0], name, scorevue_archive_error(archive));
      result = 2;
      continue;
    }
    printf("%s (%s): %s\n", name, kind, scorevue_findings_summary(findings));
    for (finding = 0; finding < scorevue_findings_count(findings); ++finding)
      if (strcmp(scorevue_findings_get(findings, finding)->severity, "error") == 0 && result == 0) result = 1;

    /* The listing as the lister prints it with no switches. */
    status = scorevue_listing(archive, index, NULL, &listing, &length, NULL);
    if (status != SCOREVUE_OK) {
      fprintf(stderr, "%s: %s: %s\n", argv[0], name, scorevue_archive_error(archive));
      result = 2;
      continue;
    }
    print_lines(listing, length, lines);
    scorevue_free(listing);
  }

  scorevue_archive_free(archive);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "%s: standard output could not be written\n", argv[0]);
    return 2;
  }
  return result;
}
