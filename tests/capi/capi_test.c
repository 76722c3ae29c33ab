/* The C library as a C program uses it: every call, its errors, and what
 * it makes compared with what the tools themselves print or write for the
 * same file (the tools are run through the shell, their output read
 * whole). */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scorevue.h"

#include "expect.h"

/* Bytes read whole: a file's, or a command's standard output. */
typedef struct {
  /* Heap memory grown by append and freed by whoever holds the blob. Once append has run, a zero
     byte stands at bytes[size], so strcmp and strstr can read it as text. */
  char* bytes;
  /* Counts the bytes read, without the zero byte append puts after them. */
  size_t size;
  /* A file that was read has 0 here and one that could not be opened has -1; a command ended by a
     signal also has -1. */
  int status; /* a command's exit status */
} blob;

/* Starts from a zeroed blob, since realloc of NULL allocates. Adding 2 bytes to a blob of 3 asks
   for 6, copies to offset 3, sets size to 5 and puts the zero at offset 5. Adding "" with size 0
   turns a NULL blob into an empty string. */
static void append(blob* b, const char* bytes, size_t size) {
  b->bytes = realloc(b->bytes, b->size + size + 1);
  if (b->bytes == NULL) abort();
  memcpy(b->bytes + b->size, bytes, size);
  /* The old size is where the copy went, so it moves on after memcpy; the new size is then the
     place of the closing zero. */
  b->size += size;
  b->bytes[b->size] = '\0';
}

/* Reads until fread gives nothing, so a read error ends the blob just as the end of the stream
   does. The status stays 0 for the caller to overwrite. */
static blob read_stream(FILE* in) {
  blob b = {NULL, 0, 0};
  char chunk[65536];
  size_t got;
  /* Makes an empty stream an empty string and not NULL, since callers hand the bytes straight to
     strcmp and strstr. */
  append(&b, "", 0);
  while ((got = fread(chunk, 1, sizeof chunk, in)) > 0) append(&b, chunk, got);
  return b;
}

/* A file that does not open is no failure by itself: it gives an empty string with status -1.
   test_register_logs tells by that status whether the optional game archive is there. */
static blob read_file(const char* path) {
  FILE* in = fopen(path, "rb");
  blob b = {NULL, 0, -1};
  if (in == NULL) {
    append(&b, "", 0);
    return b;
  }
  b = read_stream(in);
  fclose(in);
  return b;
}

/* A command's standard output, with its exit status; standard error goes
 * to `err_path` when not NULL, else is dropped. */
static blob run(const char* command, const char* err_path) {
  char line[4096];
  FILE* pipe;
  blob b;
  int status;
  /* The redirection is put after the command text, so in a list of commands joined by && or ; the
     shell applies it to the last one. */
  snprintf(line, sizeof line, "%s 2>%s", command, err_path != NULL ? err_path : "/dev/null");
  pipe = popen(line, "r");
  if (pipe == NULL) abort();
  b = read_stream(pipe);
  /* The output is read to its end before this. pclose then waits for the shell, so files the
     command wrote are complete when run returns. */
  status = pclose(pipe);
  /* A wait status holds more than the exit code, so it is unpacked here. -1 is no exit code, so a
     crash cannot pass for one the tests accept. */
  b.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return b;
}

/* The sizes are compared first, so memcmp stays inside both blocks. With both sizes 0 the pointers
   are not read and may be NULL. */
static int same(const void* a, size_t a_size, const void* b, size_t b_size) {
  return a_size == b_size && (a_size == 0 || memcmp(a, b, a_size) == 0);
}

/* The do-while makes the macro one statement, which the unbraced if and else in expect_replaced
   need. The arguments are evaluated again for the message, so they must have no side effects. */
#define EXPECT_SAME(a, a_size, b, b_size)                                                            \
  do {                                                                                               \
    if (!same((a), (a_size), (b), (b_size))) {                                                       \
      fprintf(stderr, "%s:%d: %s (%lu bytes) differs from %s (%lu bytes)\n", __FILE__, __LINE__, #a, \
              (unsigned long)(a_size), #b, (unsigned long)(b_size));                                 \
      ++failures;                                                                                    \
    }                                                                                                \
  } while (0)

/* Hands out eight static buffers in turn, so a path stays as it is through seven more calls and is
   overwritten by the eighth. Tests rely on this when they keep wad_path while asking for other
   paths. The result is not to be freed. */
static const char* fixture(const char* name) {
  static char paths[8][1024];
  static int next = 0;
  char* path = paths[next++ % 8];
  snprintf(path, sizeof paths[0], "%s/%s", FIXTURES, name);
  return path;
}

/* For archives a test cannot go on without: a failed open ends the whole program with status 1, so
   callers use the handle unchecked. They free it with scorevue_archive_free. */
static scorevue_archive* open_or_die(const char* path) {
  scorevue_archive* archive = NULL;
  int status = scorevue_open_file(path, &archive);
  if (status != SCOREVUE_OK) {
    fprintf(stderr, "cannot open %s: %s\n", path, archive != NULL ? scorevue_archive_error(archive) : "");
    exit(1);
  }
  return archive;
}

static void test_versions(void) {
  EXPECT(strcmp(scorevue_version(), SCOREVUE_PACKAGE_VERSION) == 0);
  EXPECT(scorevue_api_version() == SCOREVUE_API_VERSION);
  EXPECT(strcmp(scorevue_status_text(SCOREVUE_OK), "no error") == 0);
  EXPECT(strcmp(scorevue_status_text(SCOREVUE_ERROR_ARGUMENT), "bad argument") == 0);
  /* 99 stands for a number that is no status: the call must still give a text that strcmp can
     read. */
  EXPECT(strcmp(scorevue_status_text(99), "unknown status") == 0);
  /* Freeing NULL must do nothing; other tests free results without asking whether they were set. */
  scorevue_free(NULL);
}

/* Opening what is no archive or score, or is not there. */
static void test_open_errors(void) {
  static const struct {
    const char* name;
    int status;
    const char* message; /* a part of the error's message */
  } cases[] = {
      {"missing.wad", SCOREVUE_ERROR_READ, "No such file or directory"},
      {"garbage.bin", SCOREVUE_ERROR_FORMAT, "not a MUS score, a MIDI file, a WAD or a PK3 archive"},
  };
  size_t i;
  scorevue_archive* archive = NULL;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const char* path = fixture(cases[i].name);
    /* Cleared each round, so the check after the call proves that this failed open made a handle
       of its own to carry the message. */
    archive = NULL;
    EXPECT_STATUS(scorevue_open_file(path, &archive), cases[i].status);
    EXPECT(archive != NULL);
    if (archive == NULL) continue;
    EXPECT(strstr(scorevue_archive_error(archive), cases[i].message) != NULL);
    /* strstr gives back the start of the message itself when the path stands at its very
       beginning, so this asks for "PATH..." and not just for the path somewhere in the text. */
    EXPECT(strstr(scorevue_archive_error(archive), path) == scorevue_archive_error(archive));
    /* The handle of a failed open acts as an archive with no scores, so index 0 is already past
       its end. */
    EXPECT(scorevue_score_count(archive) == 0);
    EXPECT(scorevue_score_name(archive, 0) == NULL);
    scorevue_archive_free(archive);
  }
  EXPECT_STATUS(scorevue_open_file(NULL, &archive), SCOREVUE_ERROR_ARGUMENT);
  scorevue_archive_free(archive);
  EXPECT_STATUS(scorevue_open_file(fixture("music.wad"), NULL), SCOREVUE_ERROR_ARGUMENT);
  /* A NULL block said to hold 4 bytes is refused, yet the handle that comes back carries the name
     given, as the next check shows. */
  EXPECT_STATUS(scorevue_open_memory(NULL, 4, "X", &archive), SCOREVUE_ERROR_ARGUMENT);
  EXPECT(strcmp(scorevue_archive_name(archive), "X") == 0);
  scorevue_archive_free(archive);
  /* Nothing at all is no score. */
  EXPECT_STATUS(scorevue_open_memory("", 0, NULL, &archive), SCOREVUE_ERROR_FORMAT);
  EXPECT(strcmp(scorevue_archive_name(archive), "<memory>") == 0);
  scorevue_archive_free(archive);
  /* Calls on no handle. */
  EXPECT(scorevue_score_count(NULL) == 0);
  /* The number-valued calls answer for a missing handle with 0 or -1 and the text call with NULL,
     so a program can ask before it looks at the open's status. */
  EXPECT(scorevue_score_kind(NULL, 0) == -1);
  EXPECT(scorevue_archive_name(NULL) == NULL);
  scorevue_archive_free(NULL);
}

/* The scores of an archive in its order, named as the tools name them, and
 * the archive's notes as scorecheck says them. */
static void expect_scores(const char* path, const char* const* names, const int* kinds, size_t count) {
  char command[2048];
  char err_path[1024];
  blob said, notes;
  size_t i;
  scorevue_archive* archive = open_or_die(path);
  EXPECT(scorevue_score_count(archive) == count);
  /* Bounded by both counts, so a wrong number of scores is reported above without reading past the
     names expected or comparing a NULL name. */
  for (i = 0; i < count && i < scorevue_score_count(archive); ++i) {
    EXPECT(strcmp(scorevue_score_name(archive, i), names[i]) == 0);
    EXPECT(scorevue_score_kind(archive, i) == kinds[i]);
  }
  /* With `count` scores the index `count` is the first one out of range: NULL for the name, -1 for
     the kind. */
  EXPECT(scorevue_score_name(archive, count) == NULL);
  EXPECT(scorevue_score_kind(archive, count) == -1);
  EXPECT(strcmp(scorevue_archive_name(archive), path) == 0);
  /* One notes.txt serves all calls: the shell empties it when it redirects to it, so it holds the
     last run's standard error. */
  snprintf(err_path, sizeof err_path, "%s/notes.txt", FIXTURES);
  snprintf(command, sizeof command, "%s %s", SCORECHECK_BINARY, path);
  /* The report on standard output is not looked at here, just freed; the notes come from standard
     error. */
  said = run(command, err_path);
  /* "scorecheck: LINE" for each note. */
  notes = read_file(err_path);
  {
    /* Rebuilds the notes as the library gives them by taking the tool's name off each line:
       "scorecheck: a\nscorecheck: b\n" becomes "a\nb\n". A line without the prefix is kept whole. */
    blob expected = {NULL, 0, 0};
    const char* at = notes.bytes;
    append(&expected, "", 0);
    while (*at != '\0') {
      const char* end = strchr(at, '\n');
      const char* prefix = "scorecheck: ";
      /* A last line without a newline ends at the closing zero. */
      if (end == NULL) end = at + strlen(at);
      if (strncmp(at, prefix, strlen(prefix)) == 0) at += strlen(prefix);
      /* `end` was found before the prefix was skipped, so the length is that of the rest alone.
         For "scorecheck: cut\n" that is 3 bytes, and 1 for the newline. */
      append(&expected, at, (size_t)(end - at) + (*end == '\n' ? 1u : 0u));
      at = *end == '\n' ? end + 1 : end;
    }
    EXPECT(strcmp(scorevue_archive_notes(archive), expected.bytes) == 0);
    /* EXPECT shows just the expression, so both texts are printed to make a difference readable. */
    if (strcmp(scorevue_archive_notes(archive), expected.bytes) != 0)
      fprintf(stderr, "notes:\n%s\nscorecheck said:\n%s\n", scorevue_archive_notes(archive), expected.bytes);
    free(expected.bytes);
  }
  free(said.bytes);
  free(notes.bytes);
  scorevue_archive_free(archive);
}

static void test_scores(void) {
  /* The fixture has four lumps, but MAP01 is empty and GENMIDI is a bank; two scores are left,
     numbered 0 and 1 in directory order. */
  static const char* const wad_names[] = {"D_DEMO", "D_MIDI"};
  static const int wad_kinds[] = {SCOREVUE_KIND_MUS, SCOREVUE_KIND_MIDI};
  static const char* const loose_names[] = {"demo.mus"};
  static const int loose_kinds[] = {SCOREVUE_KIND_MUS};
  /* A WAD directory entry is 16 bytes and the fixture loses its last 20: all of GENMIDI's entry
     and 4 bytes of D_MIDI's. D_DEMO and MAP01 stay whole, and of these D_DEMO is the one score. It
     shares loose_kinds, also a single MUS. */
  static const char* const truncated_names[] = {"D_DEMO"};
  expect_scores(fixture("music.wad"), wad_names, wad_kinds, 2);
  expect_scores(SAMPLES_DIR "/demo.mus", loose_names, loose_kinds, 1);
  /* What a damaged directory still holds, and the damage as a note. */
  expect_scores(fixture("truncated.wad"), truncated_names, loose_kinds, 1);
#ifdef SCOREVUE_HAVE_LIBZIP
  {
    /* A score in a WAD inside the PK3 is named by the inner file's path, a colon and the lump. The
       second file called D_DEMO does not appear, so later indexes count without it: the inner
       score is 2. */
    static const char* const pk3_names[] = {"D_DEMO", "music/D_SONG.mid", "maps/e1.wad:D_E1M1"};
    static const int pk3_kinds[] = {SCOREVUE_KIND_MUS, SCOREVUE_KIND_MIDI, SCOREVUE_KIND_MUS};
    expect_scores(fixture("music.pk3"), pk3_names, pk3_kinds, 3);
  }
#endif
}

/* A score's bytes are the lump's, from a file or from memory alike. */
static void test_bytes(void) {
  blob demo = read_file(SAMPLES_DIR "/demo.mus");
  blob wad = read_file(fixture("music.wad"));
  /* Points at bytes the handle lends out; this test does not free them and compares them while the
     handle is open. */
  const void* bytes = NULL;
  size_t size = 0;
  scorevue_archive* archive = open_or_die(fixture("music.wad"));
  scorevue_archive* memory = NULL;
  EXPECT_STATUS(scorevue_score_bytes(archive, 0, &bytes, &size), SCOREVUE_OK);
  EXPECT_SAME(bytes, size, demo.bytes, demo.size);
  /* Index 2 is one past the last of two scores. The message names both the index asked for and the
     count. */
  EXPECT_STATUS(scorevue_score_bytes(archive, 2, &bytes, &size), SCOREVUE_ERROR_ARGUMENT);
  EXPECT(strcmp(scorevue_archive_error(archive), "no score 2: the archive holds 2") == 0);
  EXPECT_STATUS(scorevue_score_bytes(archive, 0, NULL, &size), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_score_bytes(NULL, 0, &bytes, &size), SCOREVUE_ERROR_ARGUMENT);
  /* A call that succeeds clears the message. */
  EXPECT_STATUS(scorevue_score_bytes(archive, 0, &bytes, &size), SCOREVUE_OK);
  EXPECT(strcmp(scorevue_archive_error(archive), "") == 0);
  EXPECT_STATUS(scorevue_open_memory(wad.bytes, wad.size, "MUSIC.WAD", &memory), SCOREVUE_OK);
  EXPECT(scorevue_score_count(memory) == 2);
  EXPECT(strcmp(scorevue_score_name(memory, 1), "D_MIDI") == 0);
  EXPECT_STATUS(scorevue_score_bytes(memory, 0, &bytes, &size), SCOREVUE_OK);
  EXPECT_SAME(bytes, size, demo.bytes, demo.size);
  /* The handle goes before wad.bytes is freed below, so the test does not depend on whether the
     library keeps the caller's block in use. */
  scorevue_archive_free(memory);
  scorevue_archive_free(archive);
  free(demo.bytes);
  free(wad.bytes);
}

/* The listing against `scorevue NAME SWITCHES`. */
static void expect_listing(scorevue_archive* archive, size_t index, const char* name, const char* switches) {
  char command[2048];
  char* text = NULL;
  size_t length = 0;
  /* -1 is no exit code, so a call that left the status unset would differ from the tool's. */
  int exit_status = -1;
  blob listed;
  snprintf(command, sizeof command, "%s %s %s", SCOREVUE_BINARY, name, switches);
  listed = run(command, NULL);
  /* The call is OK even when the lister itself would fail on the score, as for a MIDI lump: the
     text is then the lister's message and exit_status carries its code. */
  EXPECT_STATUS(scorevue_listing(archive, index, switches, &text, &length, &exit_status), SCOREVUE_OK);
  EXPECT(text != NULL);
  if (text != NULL) {
    EXPECT_SAME(text, length, listed.bytes, listed.size);
    /* Shows both that the text is closed with a zero and that no zero byte lies inside it. */
    EXPECT(strlen(text) == length);
  }
  EXPECT(exit_status == listed.status);
  scorevue_free(text);
  free(listed.bytes);
}

static void test_listing(void) {
  static const char* const switches[] = {"", "/S /T", "/C15", "/N /S", "/?"};
  char name[1024];
  size_t i;
  const char* wad_path = fixture("music.wad");
  scorevue_archive* wad = open_or_die(wad_path);
  scorevue_archive* loose = open_or_die(SAMPLES_DIR "/demo.mus");
  blob bytes = read_file(wad_path);
  scorevue_archive* memory = NULL;
  /* Neither this pointer nor the length of 1 is a real result. They are set so that the refused
     call below must itself put NULL and 0 there, which the check after it asks for. */
  char* text = (char*)1;
  size_t length = 1;
  int exit_status = -1;
  snprintf(name, sizeof name, "%s:D_DEMO", wad_path);
  for (i = 0; i < sizeof switches / sizeof switches[0]; ++i) {
    expect_listing(wad, 0, name, switches[i]);
    expect_listing(loose, 0, SAMPLES_DIR "/demo.mus", switches[i]);
  }
  /* A MIDI lump is no score to the lister: "Bad file." and its status. */
  snprintf(name, sizeof name, "%s:D_MIDI", wad_path);
  expect_listing(wad, 1, name, "");
  /* Bytes in memory named as the file is. */
  EXPECT_STATUS(scorevue_open_memory(bytes.bytes, bytes.size, wad_path, &memory), SCOREVUE_OK);
  snprintf(name, sizeof name, "%s:D_DEMO", wad_path);
  expect_listing(memory, 0, name, "/S");
  scorevue_archive_free(memory);
  /* A bad switch is the lister's message and status. */
  EXPECT_STATUS(scorevue_listing(wad, 0, "/S /Q", &text, &length, &exit_status), SCOREVUE_ERROR_ARGUMENT);
  /* A refused call gives no text to free. The message is on the handle instead. */
  EXPECT(text == NULL && length == 0);
  EXPECT(exit_status == 2);
  EXPECT(strcmp(scorevue_archive_error(wad), "Invalid option /Q") == 0);
  /* The exit status is optional, so NULL is passed for it here and in the next two calls. These
     fail for the index, the place for the text and the handle. */
  EXPECT_STATUS(scorevue_listing(wad, 5, "", &text, &length, NULL), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_listing(wad, 0, "", NULL, &length, NULL), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_listing(NULL, 0, "", &text, &length, NULL), SCOREVUE_ERROR_ARGUMENT);
  free(bytes.bytes);
  scorevue_archive_free(loose);
  scorevue_archive_free(wad);
}

/* The checks of one score against scorecheck's JSON and text reports of it. */
static void expect_checks(scorevue_archive* archive, size_t index, const char* name, const char* options) {
  char command[2048];
  blob json, text;
  const scorevue_findings* findings = NULL;
  const char* line;
  size_t i, lines = 0;
  /* The tool runs twice with the same options: its JSON is matched as a whole, and its text report
     is taken apart line by line against the records. */
  snprintf(command, sizeof command, "%s --format=json %s %s", SCORECHECK_BINARY, options, name);
  json = run(command, NULL);
  snprintf(command, sizeof command, "%s %s %s", SCORECHECK_BINARY, options, name);
  text = run(command, NULL);
  /* The findings are lent by the library: nothing here frees them, and they are read before the
     archive is freed. */
  EXPECT_STATUS(scorevue_check(archive, index, options, &findings), SCOREVUE_OK);
  EXPECT(findings != NULL);
  if (findings == NULL) return;
  EXPECT(strcmp(scorevue_findings_json(findings), json.bytes) == 0);
  /* The summary: the text report's first line without "NAME: " or "NAME (MIDI): ". */
  line = strstr(text.bytes, ": ");
  EXPECT(line != NULL &&
         strncmp(scorevue_findings_summary(findings), line + 2, strlen(scorevue_findings_summary(findings))) == 0);
  /* After as many characters as the summary has, the line must end. Without this a summary cut
     short would pass the comparison above. */
  EXPECT(line != NULL && line[2 + strlen(scorevue_findings_summary(findings))] == '\n');
  /* One record for each line after it, its check named at the line's end,
   * its message and count in the line. */
  line = strchr(text.bytes, '\n');
  /* `line` stands on the newline before a record. For "S\nA\nB\n" it starts after S and checks A,
     moves on and checks B, then finds the closing zero after the last newline and stops with 2
     lines. */
  for (i = 0; line != NULL && line[1] != '\0'; ++i, line = strchr(line + 1, '\n')) {
    const scorevue_finding* finding = scorevue_findings_get(findings, i);
    char expected[1024];
    const char* end = strchr(line + 1, '\n');
    /* Counted before the checks that may leave the loop, so a missing record still shows as a
       wrong count below. */
    ++lines;
    EXPECT(finding != NULL);
    if (finding == NULL || end == NULL) break;
    snprintf(expected, sizeof expected, "[%s]", finding->check);
    /* Compared backwards from the newline, so the check's name in brackets must be the last thing
       on the line. */
    EXPECT(strncmp(end - strlen(expected), expected, strlen(expected)) == 0);
    /* strstr searches to the end of the whole report. The comparison with `end` keeps a match in a
       later line from counting for this one. */
    EXPECT(strstr(line, finding->message) != NULL && strstr(line, finding->message) < end);
    snprintf(expected, sizeof expected, ": %s: %s", finding->severity, finding->message);
    EXPECT(strstr(line, expected) != NULL && strstr(line, expected) < end);
    /* A count of 1 has no "(N times)" to look for. */
    if (finding->count > 1) {
      snprintf(expected, sizeof expected, "(%lu times)", (unsigned long)finding->count);
      EXPECT(strstr(line, expected) != NULL && strstr(line, expected) < end);
    }
    /* A negative offset means the finding has no place in the file. Otherwise it stands in the
       line as six hex digits at least: 0x30 is looked for as ":000030: ". */
    if (finding->offset >= 0) {
      snprintf(expected, sizeof expected, ":%06lX: ", (unsigned long)finding->offset);
      EXPECT(strstr(line, expected) != NULL && strstr(line, expected) < end);
    }
    /* NULL means the finding has no time, so there is none to look for in the line. */
    if (finding->time != NULL) {
      snprintf(expected, sizeof expected, ":%s: ", finding->time);
      EXPECT(strstr(line, expected) != NULL && strstr(line, expected) < end);
    }
  }
  EXPECT(scorevue_findings_count(findings) == lines);
  /* The first index past the end gives NULL, so a program can walk the findings without asking for
     the count. */
  EXPECT(scorevue_findings_get(findings, lines) == NULL);
  free(json.bytes);
  free(text.bytes);
}

static void test_checks(void) {
  char name[1024];
  const char* wad_path = fixture("music.wad");
  scorevue_archive* wad = open_or_die(wad_path);
  const scorevue_findings* findings = NULL;
  const scorevue_finding* finding;
  snprintf(name, sizeof name, "%s:D_DEMO", wad_path);
  expect_checks(wad, 0, name, "");
  expect_checks(wad, 0, name, "--severity=info --vanilla");
  expect_checks(wad, 0, name, "--rate=70");
  snprintf(name, sizeof name, "%s:D_MIDI", wad_path);
  expect_checks(wad, 1, name, "--severity=info");
  /* The demo's one warning, by hand. */
  EXPECT_STATUS(scorevue_check(wad, 0, NULL, &findings), SCOREVUE_OK);
  EXPECT(scorevue_findings_count(findings) == 1);
  finding = scorevue_findings_get(findings, 0);
  EXPECT(finding != NULL);
  if (finding != NULL) {
    EXPECT(strcmp(finding->check, "unlisted-instrument") == 0);
    EXPECT(strcmp(finding->severity, "warning") == 0);
    /* These values are written out by hand, so an error the library and the tool have in common
       would still show here. */
    EXPECT(finding->offset == 0x30);
    EXPECT(finding->time == NULL);
    EXPECT(strcmp(finding->message, "instrument 136 (Bass Drum 1) is played but not in the instrument list") == 0);
    EXPECT(finding->count == 2);
  }
  EXPECT(strcmp(scorevue_findings_summary(findings),
                "0 errors, 1 warning, 0 infos; 21 events, 6 notes, 4 voices at most, 0:02.500 at 140 Hz") == 0);
  /* A bad option is scorecheck's usage error. */
  EXPECT_STATUS(scorevue_check(wad, 0, "--severity=loud", &findings), SCOREVUE_ERROR_ARGUMENT);
  /* The pointer held the demo's findings until now; a refused call must put NULL there, so that
     old results are not read as new. */
  EXPECT(findings == NULL);
  EXPECT(strncmp(scorevue_archive_error(wad), "scorecheck: ", 12) == 0);
  /* The score is given by its index, so a file name among the options is refused. */
  EXPECT_STATUS(scorevue_check(wad, 0, "other.mus", &findings), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_check(wad, 9, "", &findings), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_check(wad, 0, "", NULL), SCOREVUE_ERROR_ARGUMENT);
  EXPECT(scorevue_findings_count(NULL) == 0);
  EXPECT(scorevue_findings_json(NULL) == NULL);
  scorevue_archive_free(wad);
}

/* Every score of a real game's archive: the checks' JSON lines, one after
 * another, are scorecheck's report of the whole archive. */
static void test_iwad(void) {
  const char* path = "/usr/share/games/doom/freedoom2.wad";
  char command[2048];
  blob json;
  blob lines = {NULL, 0, 0};
  size_t i, count;
  scorevue_archive* archive = NULL;
  FILE* exists = fopen(path, "rb");
  if (exists == NULL) {
    printf("skipped: %s is not installed\n", path);
    return;
  }
  fclose(exists);
  archive = open_or_die(path);
  count = scorevue_score_count(archive);
  /* Makes sure there is something to compare: with no scores, two empty reports would match. */
  EXPECT(count > 20);
  append(&lines, "", 0);
  for (i = 0; i < count; ++i) {
    const scorevue_findings* findings = NULL;
    EXPECT_STATUS(scorevue_check(archive, i, "--severity=info", &findings), SCOREVUE_OK);
    /* Nothing is put between the records, so each must already carry the line end it has in the
       tool's report. */
    if (findings != NULL) append(&lines, scorevue_findings_json(findings), strlen(scorevue_findings_json(findings)));
  }
  snprintf(command, sizeof command, "%s --format=json --severity=info %s", SCORECHECK_BINARY, path);
  json = run(command, NULL);
  EXPECT_SAME(lines.bytes, lines.size, json.bytes, json.size);
  /* And the first score's listing. */
  snprintf(command, sizeof command, "%s:%s", path, scorevue_score_name(archive, 0));
  /* The buffer is used again, now holding the score's name as "ARCHIVE:LUMP" and no longer a
     command. */
  expect_listing(archive, 0, command, "/S");
  free(json.bytes);
  free(lines.bytes);
  scorevue_archive_free(archive);
}

/* The roll against scoreroll's picture; scoreroll's SVG is parsed by
 * nothing here: it is the tool's own bytes that are matched. */
static void expect_roll(scorevue_archive* archive, size_t index, const char* name, const char* options) {
  char command[2048];
  char* svg = NULL;
  size_t length = 0;
  blob drawn;
  snprintf(command, sizeof command, "%s %s %s", SCOREROLL_BINARY, options, name);
  drawn = run(command, NULL);
  /* Asks for a real picture first, so that two empty outputs cannot pass as equal. */
  EXPECT(drawn.status == 0 && drawn.size > 100);
  EXPECT_STATUS(scorevue_roll_svg(archive, index, options, &svg, &length), SCOREVUE_OK);
  if (svg != NULL) EXPECT_SAME(svg, length, drawn.bytes, drawn.size);
  scorevue_free(svg);
  free(drawn.bytes);
}

static void test_roll(void) {
  char name[1024];
  const char* wad_path = fixture("music.wad");
  scorevue_archive* wad = open_or_die(wad_path);
  char* svg = NULL;
  size_t length = 0;
  snprintf(name, sizeof name, "%s:D_DEMO", wad_path);
  expect_roll(wad, 0, name, "");
  expect_roll(wad, 0, name, "--channels=0-3 --scale=50");
  snprintf(name, sizeof name, "%s:D_MIDI", wad_path);
  expect_roll(wad, 1, name, "--from=0.5");
  /* The demo lasts 2.5 seconds, so a picture that starts at nine minutes has nothing in it. That
     is an error, not an empty picture. */
  EXPECT_STATUS(scorevue_roll_svg(wad, 0, "--from=9:00", &svg, &length), SCOREVUE_ERROR_ARGUMENT);
  EXPECT(strstr(scorevue_archive_error(wad), "nothing to draw") != NULL);
  EXPECT_STATUS(scorevue_roll_svg(wad, 0, "--scale=0", &svg, &length), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_roll_svg(wad, 0, "-o x.svg", &svg, &length), SCOREVUE_ERROR_ARGUMENT);
  /* Checked after three refusals with different causes: none of them may leave a picture behind. */
  EXPECT(svg == NULL);
  EXPECT_STATUS(scorevue_roll_svg(wad, 3, "", &svg, &length), SCOREVUE_ERROR_ARGUMENT);
  scorevue_archive_free(wad);
}

/* The shape shared by scorevue_to_midi, scorevue_to_mus and scorevue_mend, so one helper can test
   them. The three last arguments receive the bytes, their size and the notes; bytes and notes are
   freed with scorevue_free. */
typedef int (*conversion)(scorevue_archive*, size_t, const char*, void**, size_t*, char**);

/* A conversion against scoreconv's output and what it said. */
static void expect_conversion(conversion convert, scorevue_archive* archive, size_t index, const char* name,
                              const char* tool_options, const char* options) {
  char command[2048];
  char err_path[1024];
  void* bytes = NULL;
  size_t size = 0;
  char* notes = NULL;
  blob written, said;
  snprintf(err_path, sizeof err_path, "%s/said.txt", FIXTURES);
  /* `tool_options` goes to the tool alone: it says what the call says by its name, such as "-t
     mus" for scorevue_mend. `options` goes to both. "-o -" sends the result down the pipe, which
     keeps it apart from the notes on standard error. */
  snprintf(command, sizeof command, "%s -o - %s %s %s", SCORECONV_BINARY, tool_options, options, name);
  written = run(command, err_path);
  said = read_file(err_path);
  /* Status 1 still comes with a written score: the tool uses it when it has something to note.
     Higher codes are failures. */
  EXPECT(written.status == 0 || written.status == 1);
  EXPECT_STATUS(convert(archive, index, options, &bytes, &size, &notes), SCOREVUE_OK);
  EXPECT_SAME(bytes, size, written.bytes, written.size);
  /* The notes are a string even when there are none, so an empty one must match a tool that said
     nothing. */
  EXPECT(notes != NULL && strcmp(notes, said.bytes) == 0);
  scorevue_free(bytes);
  scorevue_free(notes);
  free(written.bytes);
  free(said.bytes);
}

static void test_conversions(void) {
  char name[1024];
  const char* wad_path = fixture("music.wad");
  scorevue_archive* wad = open_or_die(wad_path);
  blob demo = read_file(SAMPLES_DIR "/demo.mus");
  const void* midi_lump = NULL;
  size_t midi_size = 0;
  void* bytes = NULL;
  size_t size = 0;
  char* notes = NULL;
  snprintf(name, sizeof name, "%s:D_DEMO", wad_path);
  expect_conversion(scorevue_to_midi, wad, 0, name, "", "");
  expect_conversion(scorevue_to_midi, wad, 0, name, "", "--rate=70");
  /* Mending a MUS is what the tool does when asked to turn a MUS into a MUS. */
  expect_conversion(scorevue_mend, wad, 0, name, "-t mus", "");
  expect_conversion(scorevue_mend, wad, 0, name, "-t mus", "--quiet");
  snprintf(name, sizeof name, "%s:D_MIDI", wad_path);
  expect_conversion(scorevue_to_mus, wad, 1, name, "-t mus", "");
  expect_conversion(scorevue_to_midi, wad, 1, name, "-t mid", "");
  /* Already of the kind asked for: the bytes as they are. */
  EXPECT_STATUS(scorevue_to_mus(wad, 0, "", &bytes, &size, &notes), SCOREVUE_OK);
  EXPECT_SAME(bytes, size, demo.bytes, demo.size);
  EXPECT(notes != NULL && notes[0] == '\0');
  scorevue_free(bytes);
  scorevue_free(notes);
  EXPECT_STATUS(scorevue_score_bytes(wad, 1, &midi_lump, &midi_size), SCOREVUE_OK);
  /* NULL for the options means the defaults, and NULL for the notes means the caller does not want
     them. */
  EXPECT_STATUS(scorevue_to_midi(wad, 1, NULL, &bytes, &size, NULL), SCOREVUE_OK);
  EXPECT_SAME(bytes, size, midi_lump, midi_size);
  scorevue_free(bytes);
  /* Errors. */
  EXPECT_STATUS(scorevue_mend(wad, 1, "", &bytes, &size, NULL), SCOREVUE_ERROR_ARGUMENT);
  /* `bytes` still held the address freed above, so NULL here shows that the refused call cleared
     both results itself. */
  EXPECT(bytes == NULL && size == 0);
  EXPECT_STATUS(scorevue_to_midi(wad, 0, "--rate=0", &bytes, &size, NULL), SCOREVUE_ERROR_ARGUMENT);
  EXPECT(strncmp(scorevue_archive_error(wad), "scoreconv: ", 11) == 0);
  /* Where the result goes and, in the next line, what kind it is are settled by the call, so the
     tool's options for them are refused. */
  EXPECT_STATUS(scorevue_to_midi(wad, 0, "-o out.mid", &bytes, &size, NULL), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_to_midi(wad, 0, "-t mus", &bytes, &size, NULL), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_to_midi(wad, 2, "", &bytes, &size, NULL), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_to_midi(wad, 0, "", NULL, &size, NULL), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_to_mus(NULL, 0, "", &bytes, &size, NULL), SCOREVUE_ERROR_ARGUMENT);
  free(demo.bytes);
  scorevue_archive_free(wad);
}

/* An option the tool's parser refuses: the handle's message is what the
 * tool says of it, word for word, and nothing goes to the program's own
 * standard error stream. */
static void test_refused_options(void) {
  static const char* const refused[] = {"--bogus=1", "-Z", "--vanilla=1", "-qZ", "--v=1", "--severity"};
  char command[2048];
  char err_path[1024];
  char quiet_path[1024];
  size_t i;
  const char* wad_path = fixture("music.wad");
  scorevue_archive* wad = open_or_die(wad_path);
  const scorevue_findings* findings = NULL;
  blob said, stray;
  int saved, quiet;
  /* The length of the folder part, for the "%.*s" below, which takes an int. With
     "/b/tools/scorecheck" the last slash is at 8, which prints "/b/tools". */
  const int tool_folder = (int)(strrchr(SCORECHECK_BINARY, '/') - SCORECHECK_BINARY);
  snprintf(err_path, sizeof err_path, "%s/refused.txt", FIXTURES);
  snprintf(quiet_path, sizeof quiet_path, "%s/stray.txt", FIXTURES);
  for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    /* Found on the PATH, the tool names itself as getopt_long does: argv[0]. */
    snprintf(command, sizeof command, "PATH=%.*s:\"$PATH\" scorecheck %s %s:D_DEMO", tool_folder, SCORECHECK_BINARY,
             refused[i], wad_path);
    /* What counts is the message on standard error, so the output is freed at once. */
    free(run(command, err_path).bytes);
    said = read_file(err_path);
    while (said.size > 0 && said.bytes[said.size - 1] == '\n') said.bytes[--said.size] = '\0';
    /* Text still waiting in stderr must go out before descriptor 2 is pointed elsewhere, or it
       would land in stray.txt and count as the library's. */
    fflush(stderr);
    /* Descriptor 2 belongs to the whole process, so the real one is kept aside to be put back.
       This test runs while no other thread does. */
    saved = dup(2);
    /* Emptied each round, so what is found in it came from this option alone. */
    quiet = open(quiet_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT(saved >= 0 && quiet >= 0 && dup2(quiet, 2) == 2);
    EXPECT_STATUS(scorevue_check(wad, 0, refused[i], &findings), SCOREVUE_ERROR_ARGUMENT);
    /* Anything the call left in stderr's buffer has to reach stray.txt before the descriptor is
       switched back, or it would go unseen. */
    fflush(stderr);
    /* Put back before the copies are closed, so the checks that follow print where they should. */
    dup2(saved, 2);
    close(saved);
    close(quiet);
    stray = read_file(quiet_path);
    EXPECT(stray.size == 0);
    if (strcmp(scorevue_archive_error(wad), said.bytes) != 0)
      fprintf(stderr, "%s: \"%s\", not \"%s\"\n", refused[i], scorevue_archive_error(wad), said.bytes);
    EXPECT(strcmp(scorevue_archive_error(wad), said.bytes) == 0);
    free(said.bytes);
    free(stray.bytes);
  }
  scorevue_archive_free(wad);
}

/* Two archives used from two threads at once, each with its own options:
 * every call's output (listing, checks, picture, conversion, register log,
 * and a bad option's message) is what the same calls made alone, each
 * time. The tools' parsers keep their place in process-wide state; no
 * call may see another's. */
typedef struct {
  /* The options of one thread, a string for each call do_work makes. */
  const char* switches;
  const char* check_options;
  /* Chosen to be refused, so that the error path and its message are also run beside the other
     thread's calls. */
  const char* bad_check_options;
  const char* roll_options;
  const char* midi_options;
  /* Read just in builds that have the player program. */
  const char* log_options;
} thread_work;

typedef struct {
  const thread_work* work;
  /* What the same work gave before any thread was started; freed after the join. */
  blob expected;
  /* Each thread counts in its own run, and the count is read after the join, so it needs no lock. */
  int rounds_differing;
} thread_run;

/* A clash between threads shows by chance, so the work is repeated to give the two many moments to
   meet. */
enum { kThreadRounds = 100 };

/* The size goes in front of the bytes, so output moving from one part to the next still shows:
   "ab" then "c" starts with "\n--2--\n", "a" then "bc" with "\n--1--\n". With size 0 the pointer
   is not read and may be NULL. */
static void append_part(blob* b, const void* bytes, size_t size) {
  char mark[32];
  snprintf(mark, sizeof mark, "\n--%lu--\n", (unsigned long)size);
  append(b, mark, strlen(mark));
  if (size != 0) append(b, bytes, size);
}

/* Every call of the work on the archive, their outputs one after another. */
static blob do_work(const thread_work* work) {
  blob made = {NULL, 0, 0};
  scorevue_archive* wad = NULL;
  const scorevue_findings* findings = NULL;
  char* text = NULL;
  size_t length = 0;
  void* bytes = NULL;
  size_t size = 0;
  int status;
  append(&made, "", 0);
  status = scorevue_open_file(fixture("music.wad"), &wad);
  /* The status goes in as its raw bytes; both sides of the comparison are made in this process, so
     the byte order does not matter. */
  append_part(&made, &status, sizeof status);
  if (status != SCOREVUE_OK) {
    scorevue_archive_free(wad);
    return made;
  }
  status = scorevue_listing(wad, 0, work->switches, &text, &length, NULL);
  /* After a failure the length counts as 0: the part is empty, and the difference shows as a
     comparison that fails and not as a crash. */
  append_part(&made, text, status == SCOREVUE_OK ? length : 0);
  scorevue_free(text);
  status = scorevue_check(wad, 1, work->check_options, &findings);
  append_part(&made, status == SCOREVUE_OK ? scorevue_findings_json(findings) : "",
              status == SCOREVUE_OK ? strlen(scorevue_findings_json(findings)) : 0);
  /* A refused call stands between good ones on the same handle, so the later calls also show that
     it leaves nothing behind. */
  status = scorevue_check(wad, 0, work->bad_check_options, &findings);
  append_part(&made, &status, sizeof status);
  append_part(&made, scorevue_archive_error(wad), strlen(scorevue_archive_error(wad)));
  status = scorevue_roll_svg(wad, 0, work->roll_options, &text, &length);
  append_part(&made, text, status == SCOREVUE_OK ? length : 0);
  scorevue_free(text);
  /* `text` takes the conversion's notes here; they are added as a part of their own after the
     bytes. */
  status = scorevue_to_midi(wad, 0, work->midi_options, &bytes, &size, &text);
  append_part(&made, bytes, status == SCOREVUE_OK ? size : 0);
  if (status == SCOREVUE_OK) append_part(&made, text, strlen(text));
  scorevue_free(bytes);
  scorevue_free(text);
  text = NULL;
#ifdef SCOREPLAY_BINARY
  status = scorevue_register_log(wad, 0, work->log_options, SCOREVUE_LOG_VGM, &bytes, &size);
  append_part(&made, bytes, status == SCOREVUE_OK ? size : 0);
  scorevue_free(bytes);
#endif
  scorevue_archive_free(wad);
  return made;
}

/* Opens a fresh archive in each round through do_work, so the threads share no handle. Differences
   are counted in the run and reported by test_threads, which leaves the common failure count to
   the main thread. */
static void* run_work(void* argument) {
  thread_run* run_of = argument;
  int round;
  for (round = 0; round < kThreadRounds; ++round) {
    blob made = do_work(run_of->work);
    if (!same(made.bytes, made.size, run_of->expected.bytes, run_of->expected.size)) ++run_of->rounds_differing;
    free(made.bytes);
  }
  return NULL;
}

static void test_threads(void) {
  static const thread_work works[2] = {
      {"/S /T", "--severity=info --vanilla", "--severity=loud", "--channels=0-3 --scale=50", "--rate=70",
       "--synth=opl3 --driver=doom-1.9"},
      {"/N /C15", "--rate=70", "--voices=x", "--from=0.5", "", "--synth=opl --loops=2"},
  };
  thread_run runs[2];
  pthread_t threads[2];
  size_t i;
  for (i = 0; i < 2; ++i) {
    runs[i].work = &works[i];
    /* Made before either thread exists, so these are the results of calls with nothing beside
       them. */
    runs[i].expected = do_work(&works[i]);
    runs[i].rounds_differing = 0;
  }
  /* The two works differ, so a call seeing the other's options would show. */
  EXPECT(!same(runs[0].expected.bytes, runs[0].expected.size, runs[1].expected.bytes, runs[1].expected.size));
  for (i = 0; i < 2; ++i) EXPECT(pthread_create(&threads[i], NULL, run_work, &runs[i]) == 0);
  /* Both must have ended before their counts are read and the expected bytes they compare with are
     freed. */
  for (i = 0; i < 2; ++i) pthread_join(threads[i], NULL);
  for (i = 0; i < 2; ++i) {
    EXPECT(runs[i].rounds_differing == 0);
    free(runs[i].expected.bytes);
  }
}

/* Option strings as a program builds them: runs of spaces, tabs and line
 * ends between the options are the same as one space; an empty string is
 * the defaults, as NULL is; a very long string is read whole; and what
 * names the output, which the call decides, is refused with a message. */
static void test_option_strings(void) {
  /* `given` is the untidy form and `plain` the form it must equal. The rows cover spaces at both
     ends, tabs, a line end of two characters, and a string of nothing but blanks. */
  static const struct {
    const char* given;
    const char* plain;
  } listings[] = {
      {"  /S   /T  ", "/S /T"}, {"\t/S\t/T\n", "/S /T"}, {"/S\r\n/C15", "/S /C15"}, {"", ""}, {" \t\n", ""}};
  static const struct {
    const char* given;
    const char* plain;
  } checks[] = {{"\t--severity=info  --vanilla\n", "--severity=info --vanilla"}, {"   ", ""}};
  char name[1024];
  char* long_switches;
  size_t i;
  const char* wad_path = fixture("music.wad");
  scorevue_archive* wad = open_or_die(wad_path);
  const scorevue_findings* findings = NULL;
  char *text = NULL, *plain = NULL;
  size_t length = 0, plain_length = 0;
  char* json;
  void* bytes = NULL;
  size_t size = 0;
  snprintf(name, sizeof name, "%s:D_DEMO", wad_path);
  for (i = 0; i < sizeof listings / sizeof listings[0]; ++i) {
    /* Ties the plain form to the tool's own output; the two calls below then tie the untidy form
       to the plain one. The tool is not given the untidy string, because the shell would split it
       itself. */
    expect_listing(wad, 0, name, listings[i].plain);
    EXPECT_STATUS(scorevue_listing(wad, 0, listings[i].given, &text, &length, NULL), SCOREVUE_OK);
    EXPECT_STATUS(scorevue_listing(wad, 0, listings[i].plain, &plain, &plain_length, NULL), SCOREVUE_OK);
    if (text != NULL && plain != NULL) EXPECT_SAME(text, length, plain, plain_length);
    scorevue_free(text);
    scorevue_free(plain);
    text = plain = NULL;
  }
  for (i = 0; i < sizeof checks / sizeof checks[0]; ++i) {
    expect_checks(wad, 0, name, checks[i].plain);
    EXPECT_STATUS(scorevue_check(wad, 0, checks[i].plain, &findings), SCOREVUE_OK);
    /* Copied before the second check is made, so the comparison does not depend on the first
       findings outliving it. */
    json = strdup(scorevue_findings_json(findings));
    EXPECT_STATUS(scorevue_check(wad, 0, checks[i].given, &findings), SCOREVUE_OK);
    EXPECT(json != NULL && findings != NULL && strcmp(scorevue_findings_json(findings), json) == 0);
    free(json);
  }
  expect_conversion(scorevue_to_midi, wad, 0, name, "", "--rate=70");
  EXPECT_STATUS(scorevue_to_midi(wad, 0, "\t--rate=70\n", &bytes, &size, NULL), SCOREVUE_OK);
  EXPECT_STATUS(scorevue_to_midi(wad, 0, "--rate=70", (void**)&plain, &plain_length, NULL), SCOREVUE_OK);
  EXPECT_SAME(bytes, size, plain, plain_length);
  scorevue_free(bytes);
  scorevue_free(plain);
  plain = NULL;
  /* 100000 spaces, then a switch, then 100000 more; and a switch that long. */
  long_switches = malloc(200004);
  EXPECT(long_switches != NULL);
  if (long_switches != NULL) {
    memset(long_switches, ' ', 200003);
    memcpy(long_switches + 100000, "/S", 2);
    long_switches[200003] = '\0';
    EXPECT_STATUS(scorevue_listing(wad, 0, long_switches, &text, &length, NULL), SCOREVUE_OK);
    EXPECT_STATUS(scorevue_listing(wad, 0, "/S", &plain, &plain_length, NULL), SCOREVUE_OK);
    if (text != NULL && plain != NULL) EXPECT_SAME(text, length, plain, plain_length);
    scorevue_free(text);
    scorevue_free(plain);
    text = plain = NULL;
    /* The same buffer becomes a single switch: a slash and 200002 times Q. The closing zero at
       200003 is not touched by the memset. */
    memset(long_switches, 'Q', 200003);
    long_switches[0] = '/';
    EXPECT_STATUS(scorevue_listing(wad, 0, long_switches, &text, &length, NULL), SCOREVUE_ERROR_ARGUMENT);
    /* How a name this long is worded is left open; there must be a message and no text. */
    EXPECT(text == NULL && *scorevue_archive_error(wad) != '\0');
    free(long_switches);
  }
  /* Where the output goes is the call's to say. */
  EXPECT_STATUS(scorevue_roll_svg(wad, 0, "-o picture.svg", &text, &length), SCOREVUE_ERROR_ARGUMENT);
  /* The message uses the option's long name although "-o" was given. */
  EXPECT(text == NULL && strstr(scorevue_archive_error(wad), "--output") != NULL);
  EXPECT_STATUS(scorevue_to_mus(wad, 0, "\t-o\tout.mus", &bytes, &size, NULL), SCOREVUE_ERROR_ARGUMENT);
  EXPECT(bytes == NULL && strstr(scorevue_archive_error(wad), "--output") != NULL);
  scorevue_archive_free(wad);
}

/* A program that has chosen a locale with a decimal comma for its own
 * numbers still gets the tools' text: here the note of a conversion whose
 * tick rate cannot be given exactly ("65520.999994 ticks a second"). The
 * locale is made for the test with localedef, where its sources are. */
static void test_locale(void) {
  char command[4096];
  char folder[1024];
  char number[16];
  const char* wad_path = fixture("music.wad");
  scorevue_archive* wad = open_or_die(wad_path);
  snprintf(folder, sizeof folder, "%s/locales", FIXTURES);
  snprintf(command, sizeof command, "mkdir -p %s && localedef -i de_DE -f UTF-8 %s/de_DE.UTF-8 >/dev/null 2>&1", folder,
           folder);
  /* LOCPATH makes setlocale look in the folder just made. If localedef is missing or fails,
     setlocale finds no such locale and gives NULL, which leads to the message and not to a
     failure. LC_NUMERIC alone is changed. */
  if (system(command) == -1 || setenv("LOCPATH", folder, 1) != 0 || setlocale(LC_NUMERIC, "de_DE.UTF-8") == NULL) {
    fprintf(stderr, "no locale with a decimal comma could be made: the notes in one are not tested\n");
  } else {
    /* Proves the comma is really in use before anything is concluded from the conversion. */
    snprintf(number, sizeof number, "%.1f", 0.5);
    EXPECT(strcmp(number, "0,5") == 0);
    snprintf(command, sizeof command, "%s:D_DEMO", wad_path);
    /* setlocale changes this process and not the tool, which runs in one of its own. The library's
       note must therefore have the decimal point although printf here writes a comma. */
    expect_conversion(scorevue_to_midi, wad, 0, command, "", "--rate=65521");
    /* Put back, so numbers written by the tests that follow have a point again. */
    setlocale(LC_NUMERIC, "C");
  }
  scorevue_archive_free(wad);
}

/* The archive written again with a score replaced: read back, it holds the
 * new bytes there and the old everywhere else; a WAD as scoreconv writes
 * it into a copy of the archive. */
static void expect_replaced(const char* path, size_t index, const char* lump, size_t lump_size) {
  scorevue_archive* archive = open_or_die(path);
  scorevue_archive* written = NULL;
  void* bytes = NULL;
  size_t size = 0, i, count = scorevue_score_count(archive);
  EXPECT_STATUS(scorevue_replace_score(archive, index, lump, lump_size, &bytes, &size), SCOREVUE_OK);
  EXPECT_STATUS(scorevue_open_memory(bytes, size, "NEW", &written), SCOREVUE_OK);
  EXPECT(scorevue_score_count(written) == count);
  for (i = 0; i < count && i < scorevue_score_count(written); ++i) {
    const void* old_bytes = NULL;
    const void* new_bytes = NULL;
    size_t old_size = 0, new_size = 0;
    /* The new archive is opened under another name, but its scores keep theirs and their order,
       the replaced one included. */
    EXPECT(strcmp(scorevue_score_name(written, i), scorevue_score_name(archive, i)) == 0);
    EXPECT_STATUS(scorevue_score_bytes(archive, i, &old_bytes, &old_size), SCOREVUE_OK);
    EXPECT_STATUS(scorevue_score_bytes(written, i, &new_bytes, &new_size), SCOREVUE_OK);
    if (i == index)
      EXPECT_SAME(new_bytes, new_size, lump, lump_size);
    else
      EXPECT_SAME(new_bytes, new_size, old_bytes, old_size);
  }
  scorevue_free(bytes);
  scorevue_archive_free(written);
  scorevue_archive_free(archive);
}

static void test_replace(void) {
  char command[4096];
  const char* copy = fixture("copy.wad");
  scorevue_archive* wad = open_or_die(fixture("music.wad"));
  void* bytes = NULL;
  size_t size = 0;
  blob demo = read_file(SAMPLES_DIR "/demo.mus");
  blob written;
  /* A clean score, which scoreconv -t mus writes as it is. */
  void* mended = NULL;
  size_t mended_size = 0;
  /* The mended form is used because it is what scoreconv puts into an archive; the comparison with
     the tool below needs the same bytes on both sides. */
  EXPECT_STATUS(scorevue_mend(wad, 0, "", &mended, &mended_size, NULL), SCOREVUE_OK);
  expect_replaced(fixture("music.wad"), 0, mended, mended_size);
  /* Score 1 is the MIDI lump and gets a MUS: a replacement may be of another kind, and the name
     stays. */
  expect_replaced(fixture("music.wad"), 1, demo.bytes, demo.size);
  /* scoreconv putting the mended demo into a copy of the archive writes the same bytes. */
  snprintf(command, sizeof command, "cp %s %s && %s -q -t mus -o %s:D_DEMO %s; cat %s", fixture("music.wad"), copy,
           SCORECONV_BINARY, copy, SAMPLES_DIR "/demo.mus", copy);
  /* The tool changes copy.wad in place and writes nothing of it to the pipe, so the command ends
     with cat to bring the whole copy back. music.wad itself stays as it was for the other tests. */
  written = run(command, NULL);
  EXPECT(written.status == 0 || written.status == 1); /* 1: mended, with notes */
  EXPECT_STATUS(scorevue_replace_score(wad, 0, mended, mended_size, &bytes, &size), SCOREVUE_OK);
  EXPECT_SAME(bytes, size, written.bytes, written.size);
  scorevue_free(bytes);
#ifdef SCOREVUE_HAVE_LIBZIP
  expect_replaced(fixture("music.pk3"), 0, mended, mended_size);
  /* Score 2 lies in the WAD inside the PK3, so the inner archive has to be written again and then
     the outer one around it. */
  expect_replaced(fixture("music.pk3"), 2, mended, mended_size);
#endif
  EXPECT_STATUS(scorevue_replace_score(wad, 2, demo.bytes, demo.size, &bytes, &size), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_replace_score(wad, 0, NULL, 5, &bytes, &size), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_replace_score(wad, 0, demo.bytes, demo.size, NULL, &size), SCOREVUE_ERROR_ARGUMENT);
  scorevue_free(mended);
  free(written.bytes);
  free(demo.bytes);
  scorevue_archive_free(wad);
}

#ifdef SCOREPLAY_BINARY
/* A register log against scoreplay's. */
static void expect_log(scorevue_archive* archive, size_t index, const char* name, int format, const char* options) {
  char command[2048];
  void* bytes = NULL;
  size_t size = 0;
  blob written;
  snprintf(command, sizeof command, "%s -q -t %s -o - %s %s", SCOREPLAY_BINARY,
           format == SCOREVUE_LOG_VGM ? "vgm" : "dro", options, name);
  written = run(command, NULL);
  /* More than 64 bytes are asked for so that a log with hardly anything in it does not pass by
     matching an equally empty one. */
  EXPECT(written.status == 0 && written.size > 64);
  EXPECT_STATUS(scorevue_register_log(archive, index, options, format, &bytes, &size), SCOREVUE_OK);
  EXPECT_SAME(bytes, size, written.bytes, written.size);
  scorevue_free(bytes);
  free(written.bytes);
}
#endif

/* Put together byte by byte, so neither the machine's byte order nor the alignment matters: 10 02
   00 00 gives 0x210. The casts come before the shifts because a top byte of 0x80 or more would not
   fit an int. */
static uint32_t little32(const unsigned char* at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

/* The records hold the VGM log's writes, in its order, at times that
 * never go back. */
static void expect_records_as_vgm(scorevue_archive* archive, size_t index, const char* options) {
  void* vgm = NULL;
  void* records = NULL;
  size_t vgm_size = 0, records_size = 0, at, record = 0;
  uint32_t last_sample = 0;
  const unsigned char* v;
  const unsigned char* r;
  EXPECT_STATUS(scorevue_register_log(archive, index, options, SCOREVUE_LOG_VGM, &vgm, &vgm_size), SCOREVUE_OK);
  EXPECT_STATUS(scorevue_register_log(archive, index, options, SCOREVUE_LOG_RECORDS, &records, &records_size),
                SCOREVUE_OK);
  /* No part of a record may be left over, and there must be at least one. */
  EXPECT(records_size % SCOREVUE_LOG_RECORD_SIZE == 0 && records_size > 0);
  /* In a VGM header the field at 0x34 holds the distance from itself to the commands: a value of
     0x4C puts them at 0x80. The field at 0x18 holds the length in samples of 44100 a second. */
  v = vgm;
  r = records;
  if (vgm == NULL || records == NULL || vgm_size < 0x80) return;
  /* The commands after the header: 0x5A/0x5E/0x5F/0xAA aa dd writes, 0x61 nn nn and 0x62/0x63 waits, 0x66 the end. */
  for (at = 0x34 + little32(v + 0x34); at < vgm_size && v[at] != 0x66;) {
    unsigned char command = v[at];
    if (command == 0x61) {
      /* The command and a count of two bytes. How long the wait is does not matter here: the
         records carry their own times. */
      at += 3;
    } else if (command == 0x62 || command == 0x63 || (command >= 0x70 && command <= 0x7F)) {
      /* These waits have their length in the command itself, so there are no bytes after it. */
      at += 1;
    } else {
      /* Folds the chip and its port into one number as the records have it. 0x5F is an OPL3's
         second port and adds 0x100, so register 0x04 there is 0x104; 0xAA is a second OPL2 and
         adds 0x200, so 0xBD there is 0x2BD. */
      unsigned reg = v[at + 1] | (command == 0x5F ? 0x100u : 0u) | (command == 0xAA ? 1u << 9 : 0u);
      const unsigned char* rec = r + record * SCOREVUE_LOG_RECORD_SIZE;
      EXPECT(record * SCOREVUE_LOG_RECORD_SIZE < records_size);
      /* Leaves before a record past the end is read; the expectation above has already counted the
         failure. */
      if (record * SCOREVUE_LOG_RECORD_SIZE >= records_size) break;
      /* A record is the time in bytes 0 to 3, the register in 4 and 5, the value in 6 and a zero
         in 7, the numbers low byte first. */
      EXPECT((unsigned)(rec[4] | rec[5] << 8) == reg);
      EXPECT(rec[6] == v[at + 2] && rec[7] == 0);
      EXPECT(little32(rec) >= last_sample);
      /* After the loop this is the last write's time. It is held against the VGM's length turned
         from 44100 to the chip's rate, so 88200 samples allow twice SCOREVUE_CHIP_RATE plus 2. The
         product is made in 64 bits because a long score would overflow 32. */
      last_sample = little32(rec);
      ++record;
      at += 3;
    }
  }
  /* Together with the check in the loop this makes the two counts equal: no write is missing from
     the records and none is added. */
  EXPECT(record * SCOREVUE_LOG_RECORD_SIZE == records_size);
  /* The last write's time, in the chip's samples, is the VGM's in its own,
   * to within a sample of either. */
  EXPECT(last_sample <= (uint32_t)((uint64_t)little32(v + 0x18) * SCOREVUE_CHIP_RATE / 44100 + 2));
  scorevue_free(vgm);
  scorevue_free(records);
}

/* Register logs are made in every build, with the player or without:
 * where scoreplay is built they are its own, byte for byte. */
static void test_register_logs(void) {
  const char* wad_path = fixture("music.wad");
  scorevue_archive* wad = open_or_die(wad_path);
  blob bank = read_file(fixture("bank.op2"));
  /* Read for its status alone, which is 0 when the archive is installed; the part with --bank
     depends on it. */
  blob freedoom = read_file("/usr/share/games/doom/freedoom2.wad");
  void* bytes = NULL;
  size_t size = 0;
#ifdef SCOREPLAY_BINARY
  char name[1024];
  char options[1200];
  snprintf(name, sizeof name, "%s:D_DEMO", wad_path);
  expect_log(wad, 0, name, SCOREVUE_LOG_VGM, "");
  expect_log(wad, 0, name, SCOREVUE_LOG_DRO, "");
  expect_log(wad, 0, name, SCOREVUE_LOG_VGM, "--synth=opl3 --driver=doom-1.9 --loops=2");
  expect_log(wad, 0, name, SCOREVUE_LOG_VGM, "--synth=opl --chips=2 --music-volume=8");
  snprintf(name, sizeof name, "%s:D_MIDI", wad_path);
  expect_log(wad, 1, name, SCOREVUE_LOG_DRO, "");
#endif
  expect_records_as_vgm(wad, 0, "");
  expect_records_as_vgm(wad, 0, "--synth=opl --chips=2");
  expect_records_as_vgm(wad, 0, "--synth=opl3");
  /* A MIDI lump is logged as the score the game made of it. */
  expect_records_as_vgm(wad, 1, "--synth=opl3");
#ifdef SCOREPLAY_BINARY
  /* --bank names the bank; scorevue_archive_set_bank sets it first. */
  if (freedoom.status == 0) {
    void* named = NULL;
    size_t named_size = 0;
    blob own;
    snprintf(options, sizeof options, "--bank=%s", "/usr/share/games/doom/freedoom2.wad");
    snprintf(name, sizeof name, "%s:D_DEMO", wad_path);
    expect_log(wad, 0, name, SCOREVUE_LOG_VGM, options);
    EXPECT_STATUS(scorevue_register_log(wad, 0, options, SCOREVUE_LOG_VGM, &named, &named_size), SCOREVUE_OK);
    /* The bank stays with the handle for later calls, so the logs that must match scoreplay
       without it were compared before this. */
    EXPECT_STATUS(scorevue_archive_set_bank(wad, bank.bytes, bank.size), SCOREVUE_OK);
    EXPECT_STATUS(scorevue_register_log(wad, 0, options, SCOREVUE_LOG_VGM, &bytes, &size), SCOREVUE_OK);
    /* The bank set (the test bank, the archive's own) goes before --bank's:
     * the log is the one scoreplay writes with the archive's own. */
    EXPECT(!same(bytes, size, named, named_size));
    /* `options` has served its purpose and holds the tool's command line from here on. No --bank
       is given, so scoreplay falls back on the bank in the archive. */
    snprintf(options, sizeof options, "%s -q -t vgm -o - %s", SCOREPLAY_BINARY, name);
    own = run(options, NULL);
    EXPECT_SAME(bytes, size, own.bytes, own.size);
    free(own.bytes);
    scorevue_free(named);
    scorevue_free(bytes);
    /* Set back to NULL so that the check at the end sees what the refused calls leave, and not
       this freed log. */
    bytes = NULL;
  }
#endif
  /* Errors. */
  EXPECT_STATUS(scorevue_register_log(wad, 0, "", 7, &bytes, &size), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_register_log(wad, 0, "--synth=soundfont", SCOREVUE_LOG_VGM, &bytes, &size),
                SCOREVUE_ERROR_ARGUMENT);
  EXPECT(strstr(scorevue_archive_error(wad), "--synth=opl or opl3") != NULL);
  EXPECT_STATUS(scorevue_register_log(wad, 0, "-o x.vgm", SCOREVUE_LOG_VGM, &bytes, &size), SCOREVUE_ERROR_ARGUMENT);
  /* Two chips were accepted above with --synth=opl; with opl3 they are refused. */
  EXPECT_STATUS(scorevue_register_log(wad, 0, "--synth=opl3 --chips=2", SCOREVUE_LOG_DRO, &bytes, &size),
                SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_register_log(wad, 4, "", SCOREVUE_LOG_VGM, &bytes, &size), SCOREVUE_ERROR_ARGUMENT);
  /* The eight bytes that open a bank with nothing after them are a bad format, while no block at
     all is a bad argument. */
  EXPECT_STATUS(scorevue_archive_set_bank(wad, "#OPL_II#", 8), SCOREVUE_ERROR_FORMAT);
  EXPECT_STATUS(scorevue_archive_set_bank(wad, NULL, 0), SCOREVUE_ERROR_ARGUMENT);
  EXPECT(bytes == NULL);
  free(bank.bytes);
  free(freedoom.bytes);
  scorevue_archive_free(wad);
}

#ifndef SCOREPLAY_BINARY
/* Without the player's sound libraries every player call says it is left
 * out, and nothing it is given is touched. */
static void test_player_left_out(void) {
  scorevue_player* player = NULL;
  scorevue_archive* wad = open_or_die(fixture("music.wad"));
  short frames[64];
  /* Starts at a number the call could not make from 32 frames, so the 0 checked below was written
     by the call. */
  size_t written = 99;
  EXPECT_STATUS(scorevue_player_new("--synth=opl3", &player), SCOREVUE_ERROR_UNSUPPORTED);
  /* As with a failed open, the handle is made all the same, since it is what carries the message. */
  EXPECT(player != NULL && strstr(scorevue_player_error(player), "left out of this build") != NULL);
  EXPECT(strstr(scorevue_player_error(player), "register logs are made") != NULL);
  EXPECT_STATUS(scorevue_player_load(player, wad, 0), SCOREVUE_ERROR_UNSUPPORTED);
  /* A bad argument is reported as one even in this build, so the arguments are looked at before
     the player is found to be left out. The fill with frame format 9 below shows the same. */
  EXPECT_STATUS(scorevue_player_load(player, NULL, 0), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_player_fill(player, SCOREVUE_FRAMES_S16, frames, 32, &written), SCOREVUE_ERROR_UNSUPPORTED);
  EXPECT(written == 0);
  EXPECT_STATUS(scorevue_player_fill(player, 9, frames, 32, &written), SCOREVUE_ERROR_ARGUMENT);
  EXPECT_STATUS(scorevue_player_seek(player, 1000), SCOREVUE_ERROR_UNSUPPORTED);
  EXPECT_STATUS(scorevue_player_set_loop(player, 1), SCOREVUE_ERROR_UNSUPPORTED);
  /* The calls without a status have no way to say "unsupported", so they answer 0. */
  EXPECT(scorevue_player_sample_rate(player) == 0 && scorevue_player_length(player) == 0);
  scorevue_player_free(player);
  scorevue_archive_free(wad);
}
#endif

/* The tests share no handles; each opens and frees its own. Those that change the whole process,
   test_refused_options with descriptor 2 and test_locale with the locale and environment, run
   while no threads are active. A failed expectation is counted and the run goes on, but
   open_or_die ends it at once. */
int main(void) {
  test_versions();
  test_open_errors();
  test_scores();
  test_bytes();
  test_listing();
  test_checks();
  test_iwad();
  test_roll();
  test_conversions();
  test_option_strings();
  test_refused_options();
  test_threads();
  test_locale();
  test_replace();
  test_register_logs();
#ifndef SCOREPLAY_BINARY
  test_player_left_out();
#endif
  if (failures != 0) {
    fprintf(stderr, "%d failed\n", failures);
    return 1;
  }
  return 0;
}
