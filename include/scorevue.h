/* scorevue.h: libscorevue, the scorevue tools as a C library.
 *
 * Reads MUS scores and MIDI files, loose or as lumps of WAD and PK3
 * archives; lists them as the scorevue lister does, checks them as
 * scorecheck does, converts and mends them as scoreconv does, draws them
 * as scoreroll does, and plays them as scoreplay does, through the game's
 * music driver on an emulated OPL chip, into the caller's buffers.
 *
 * The rules of every call:
 * - Every call that can fail returns a status, SCOREVUE_OK (0) or one of the
 *   errors below; the handle it was given keeps a message for its last
 *   error (scorevue_archive_error, scorevue_player_error). Bad input is an
 *   error, never a crash.
 * - Handles are opaque. The library keeps no state outside them: any number
 *   of handles may be used at once, each from one thread at a time.
 * - What the library hands out with a "free with scorevue_free" note is the
 *   caller's, to be freed with scorevue_free; everything else it hands out
 *   (names, messages, a score's bytes, findings) belongs to the handle and
 *   lasts until the handle's next call of the same kind or its free.
 * - Text is UTF-8 (what the tools print, byte for byte), not terminated by
 *   its length but always also ended by a NUL byte.
 * - Options are given as the matching tool takes them on its command line,
 *   in one string, separated by white space (spaces, tabs, line ends; an
 *   option's value holds none): "/S /T" for a listing,
 *   "--severity=info" for the checks, "--synth=opl3 --driver=doom-1.9" for
 *   a player. NULL or "" is the tool's defaults.
 */
#ifndef SCOREVUE_H
#define SCOREVUE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(SCOREVUE_BUILDING) && defined(__GNUC__)
#define SCOREVUE_API __attribute__((visibility("default")))
#else
#define SCOREVUE_API
#endif

/* The API's version: raised when a call is added; an incompatible change
 * would change the library's soname. */
#define SCOREVUE_API_VERSION 1

/* Statuses. */
#define SCOREVUE_OK 0
#define SCOREVUE_ERROR_ARGUMENT 1    /* a null pointer, an index out of range, a bad option */
#define SCOREVUE_ERROR_READ 2        /* a file could not be read */
#define SCOREVUE_ERROR_FORMAT 3      /* not what was expected, or too damaged to use */
#define SCOREVUE_ERROR_UNSUPPORTED 4 /* left out of this build (libzip, SoundFonts, the player) */
#define SCOREVUE_ERROR_MEMORY 5      /* memory ran out */
#define SCOREVUE_ERROR_STATE 6       /* the handle is not ready for the call (a player with no score) */

/* The kinds of score. */
#define SCOREVUE_KIND_MUS 0
#define SCOREVUE_KIND_MIDI 1

/* Frame formats of a player's output: interleaved, as many values a frame
 * as the player has channels. */
#define SCOREVUE_FRAMES_S16 0 /* int16_t, the samples of scoreplay's 16-bit WAV */
#define SCOREVUE_FRAMES_F32 1 /* float, full scale 1.0 */

/* Register log formats. */
#define SCOREVUE_LOG_VGM 0 /* VGM 1.51, as scoreplay -t vgm writes it */
#define SCOREVUE_LOG_DRO 1 /* DOSBox Raw OPL 2.0, as scoreplay -t dro writes it */
/* The driver's writes as records of 8 bytes, little-endian: the sample of
 * the chip's own rate (49716 Hz) at which the write is made (uint32), the
 * register with the second register set in its bit 8 and the chip's number
 * in bits 9-11 (uint16), the value (uint8), and one byte of 0. */
#define SCOREVUE_LOG_RECORDS 2
#define SCOREVUE_LOG_RECORD_SIZE 8
#define SCOREVUE_CHIP_RATE 49716

/* ---- Versions and memory ---- */

/* The package's version, as every tool's --version shows it: "1.64". */
SCOREVUE_API const char* scorevue_version(void);
/* SCOREVUE_API_VERSION of the library loaded. */
SCOREVUE_API int scorevue_api_version(void);
/* A status as text: "no error", "bad argument", ... */
SCOREVUE_API const char* scorevue_status_text(int status);
/* Frees what the library handed out to the caller; NULL is ignored. */
SCOREVUE_API void scorevue_free(void* pointer);

/* ---- Archives and their scores ---- */

/* A file opened: a MUS score, a MIDI file, a WAD or a PK3 archive (the WAD
 * archives inside a PK3 too). Its scores are the MUS and MIDI lumps in
 * archive order, or the file itself when it is a score. */
typedef struct scorevue_archive scorevue_archive;

/* Opens a file by path; or bytes in memory, copied, with the name the
 * tools would give the file (its base name, "DOOM2.WAD"; NULL: "<memory>").
 * Stores the handle in *archive even when the status is an error (NULL
 * only when memory ran out), so that the error's message can be read; the
 * handle is then to be freed and holds no scores. */
SCOREVUE_API int scorevue_open_file(const char* path, scorevue_archive** archive);
SCOREVUE_API int scorevue_open_memory(const void* bytes, size_t size, const char* name, scorevue_archive** archive);
SCOREVUE_API void scorevue_archive_free(scorevue_archive* archive);
/* The message of the handle's last error; "" when its last call succeeded. */
SCOREVUE_API const char* scorevue_archive_error(const scorevue_archive* archive);
/* The name the archive was opened by: the path, or the name given. */
SCOREVUE_API const char* scorevue_archive_name(const scorevue_archive* archive);
/* What the tools say of the archive beside its scores, one line each
 * ("music/D_RUNNIN.mid skipped: D_RUNNIN.lmp has the same name"), "" when
 * nothing. */
SCOREVUE_API const char* scorevue_archive_notes(const scorevue_archive* archive);

SCOREVUE_API size_t scorevue_score_count(const scorevue_archive* archive);
/* A score's name as the tools print it after the archive's name and its
 * colon ("D_RUNNIN"; "music/D_RUNNIN.mus", "maps/e1.wad:D_E1M1" in a PK3);
 * the file's own name for a loose score. NULL for an index out of range. */
SCOREVUE_API const char* scorevue_score_name(const scorevue_archive* archive, size_t index);
/* SCOREVUE_KIND_MUS or SCOREVUE_KIND_MIDI; -1 for an index out of range. */
SCOREVUE_API int scorevue_score_kind(const scorevue_archive* archive, size_t index);
/* The score's bytes (a compressed member inflated), kept by the handle
 * until it is freed. */
SCOREVUE_API int scorevue_score_bytes(scorevue_archive* archive, size_t index, const void** bytes, size_t* size);

/* ---- Listing, checks, drawing ---- */

/* What the lister prints on its standard output for the score, named as
 * the tools name it ("DOOM2.WAD:D_RUNNIN"; the file's name for a loose
 * score), with the lister's switches ("/S /T /C15"): text and length,
 * free with scorevue_free. *exit_status (when not NULL) is the lister's. */
SCOREVUE_API int scorevue_listing(scorevue_archive* archive, size_t index, const char* switches, char** text,
                                  size_t* length, int* exit_status);

/* One finding of the checks, as scorecheck reports it. */
typedef struct scorevue_finding {
  const char* check;    /* the check's name, "unlisted-instrument" */
  const char* severity; /* "error", "warning" or "info" */
  int64_t offset;       /* of the event in the score, -1 for none (the whole score, or a MIDI file's) */
  const char* time;     /* a MIDI file's: the time of the event, "0:02.500"; NULL for none */
  const char* message;  /* the message, without the count */
  uint64_t count;       /* how many times it was met */
} scorevue_finding;

/* The findings of one score's checks, with scorecheck's options
 * ("--severity=info --vanilla"). Belongs to the archive handle. */
typedef struct scorevue_findings scorevue_findings;
SCOREVUE_API int scorevue_check(scorevue_archive* archive, size_t index, const char* options,
                                const scorevue_findings** findings);
SCOREVUE_API size_t scorevue_findings_count(const scorevue_findings* findings);
SCOREVUE_API const scorevue_finding* scorevue_findings_get(const scorevue_findings* findings, size_t index);
/* The score's line of `scorecheck --format=json`, its newline included. */
SCOREVUE_API const char* scorevue_findings_json(const scorevue_findings* findings);
/* The score's summary line of scorecheck's text report, without the name
 * and its colon: "0 errors, 1 warning, 0 infos; 21 events, ...". */
SCOREVUE_API const char* scorevue_findings_summary(const scorevue_findings* findings);

/* The piano roll as scoreroll draws it, with its options: SVG text and
 * length, free with scorevue_free. */
SCOREVUE_API int scorevue_roll_svg(scorevue_archive* archive, size_t index, const char* options, char** svg,
                                   size_t* length);

/* ---- Conversion ---- */

/* Each writes bytes, free with scorevue_free, as scoreconv writes them with
 * its options (--rate=N, ...), and, when `notes` is not NULL, what
 * scoreconv would say of the conversion (what was dropped or changed), one
 * line each, free with scorevue_free.
 * to_midi: a MUS score as a Standard MIDI File (a MIDI score unchanged).
 * to_mus: a MIDI score as the game converted it (a MUS score unchanged).
 * mend: a MUS score mended as scoreconv --mend mends it. */
SCOREVUE_API int scorevue_to_midi(scorevue_archive* archive, size_t index, const char* options, void** bytes,
                                  size_t* size, char** notes);
SCOREVUE_API int scorevue_to_mus(scorevue_archive* archive, size_t index, const char* options, void** bytes,
                                 size_t* size, char** notes);
SCOREVUE_API int scorevue_mend(scorevue_archive* archive, size_t index, const char* options, void** bytes, size_t* size,
                               char** notes);
/* The archive, written again as scoreconv writes it, with the score's lump
 * (or member) holding `lump` in place of its bytes: a WAD as a PWAD, a PK3
 * as a PK3. Free with scorevue_free. */
SCOREVUE_API int scorevue_replace_score(scorevue_archive* archive, size_t index, const void* lump, size_t lump_size,
                                        void** bytes, size_t* size);

/* ---- Playback ---- */

/* The music driver's register writes for the score, with scoreplay's FM
 * options (--synth, --driver, --music-volume, --chips, --all-channels,
 * --rate, --loops, --from, --to, --bank=FILE), in one of the SCOREVUE_LOG_
 * formats: free with scorevue_free. The bank is the one set by
 * scorevue_archive_set_bank, else --bank's, else the nearest one as
 * scoreplay finds it (the archive's own GENMIDI, then the installed one). */
SCOREVUE_API int scorevue_register_log(scorevue_archive* archive, size_t index, const char* options, int format,
                                       void** bytes, size_t* size);
/* The instrument bank (GENMIDI lump or OP2 file bytes, copied) that the
 * archive's register logs and players loaded from it use. */
SCOREVUE_API int scorevue_archive_set_bank(scorevue_archive* archive, const void* bank, size_t size);

/* A streaming player: made with scoreplay's options (--synth=opl|opl3|
 * soundfont, --driver, --emulator, --chips, --music-volume, --sample-rate,
 * --rate, --all-channels, --raw, --swapped-stereo, --bank=FILE,
 * --soundfont=FILE), it plays one score at a time into the caller's
 * buffers: frame for frame what scoreplay writes for the score with the
 * same options, its tails included, when it is played from the start
 * without looping. Like scorevue_open_file, scorevue_player_new stores the
 * handle in *player even when the status is an error (NULL only when
 * memory ran out), so that the message can be read; it is then to be freed. */
typedef struct scorevue_player scorevue_player;
SCOREVUE_API int scorevue_player_new(const char* options, scorevue_player** player);
SCOREVUE_API void scorevue_player_free(scorevue_player* player);
SCOREVUE_API const char* scorevue_player_error(const scorevue_player* player);
/* The instrument bank for the scores loaded after (GENMIDI or OP2 bytes,
 * copied); without it a score plays with the bank of its archive's
 * scorevue_archive_set_bank, else --bank's, else the nearest one. */
SCOREVUE_API int scorevue_player_set_bank(scorevue_player* player, const void* bank, size_t size);
/* Loads a score (copied: the archive may be freed after) and puts the
 * player at its start. */
SCOREVUE_API int scorevue_player_load(scorevue_player* player, scorevue_archive* archive, size_t index);
SCOREVUE_API unsigned scorevue_player_sample_rate(const scorevue_player* player);
SCOREVUE_API unsigned scorevue_player_channels(const scorevue_player* player); /* 2 */
/* Looping: at the end of the music it starts again at once, as a game
 * plays it, and never ends; off (the default): the tails play, then the
 * player has no more frames. May be changed at any time. */
SCOREVUE_API int scorevue_player_set_loop(scorevue_player* player, int loop);
/* Fills `frames` frames of the format (SCOREVUE_FRAMES_S16 or _F32) into
 * `buffer`; *written (not NULL) is how many were made: fewer only at the
 * end, 0 once there are no more. */
SCOREVUE_API int scorevue_player_fill(scorevue_player* player, int format, void* buffer, size_t frames,
                                      size_t* written);
/* Puts the player at a time of the music, in milliseconds from its start
 * (of the first pass); past its end, the player is at its end. */
SCOREVUE_API int scorevue_player_seek(scorevue_player* player, uint64_t milliseconds);
/* Where the player is, in milliseconds of the music (within the pass when
 * looping), and how long one pass of the music lasts, tails left out. */
SCOREVUE_API uint64_t scorevue_player_position(const scorevue_player* player);
SCOREVUE_API uint64_t scorevue_player_length(const scorevue_player* player);

#ifdef __cplusplus
}
#endif

#endif /* SCOREVUE_H */
