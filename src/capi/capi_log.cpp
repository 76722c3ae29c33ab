// The music driver's register writes for a score, through scoreplay's own
// option parser, bank finder and register logs: VGM and DRO files as
// scoreplay writes them, and the writes as plain records.
#include "capi/capi_internal.h"

#include "cli/common/output_plan.h"
#include "cli/scoreplay_base/play_bank.h"
#include "cli/scoreplay_base/play_formats.h"
#include "cli/scoreplay_base/play_log.h"
#include "cli/scoreplay_base/play_options.h"
#include "subjects/archive.h"
#include "subjects/subjects.h"

using scorevue::capi::fail;
using scorevue::capi::guarded;
using scorevue::capi::succeed;

namespace {

using namespace scorevue;

// The bank set on the handle, else --bank's, else the nearest one: the
// archive's own GENMIDI lump (for bytes in memory: the one of the archive
// handed over), else the installed one.
BankChoice bankFor(const scorevue_archive& archive, const scorevue_archive::Score& score, const PlayOptions& options) {
  if (archive.bank) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(*archive.bank);
    return readBankSubject(subjectOfBytes("<bank>", ByteSource::ofMemory(bytes)));
  }
  if (options.bank) return readNamedBank(*options.bank);
  if (!archive.inMemory) return BankFinder().forSubject(score.subject.name).choice;
  if (archive.file && isArchive(archive.file->kind)) {
    const LoadedBytes loaded = archive.file->load();
    if (loaded.bytes) {
      const OpenedArchive opened = openArchive(*loaded.bytes, archive.file->kind);
      if (opened.archive) {
        const MemberLookup lookup = opened.archive->find("GENMIDI", archive.name);
        if (lookup.member) {
          Subject lump;
          lump.name = archive.name + ":" + lookup.member->path;
          lump.load = [opened, id = lookup.member->id] {
            MemberBytes bytes = opened.archive->bytes(id);
            return LoadedBytes{std::move(bytes.bytes), std::move(bytes.error)};
          };
          return readBankSubject(lump);
        }
      }
    }
  }
  // A name with no archive in it: the installed bank.
  return BankFinder().forSubject("").choice;
}

// The names the log carries, as scoreplay gives them run in the file's
// folder on its bare name: for bytes in memory, the archive handed over is
// that file, and a score of it names it as its game.
reglog::LogTags tagsFor(const scorevue_archive& archive, const PlayItem& item, const PlayOptions& options) {
  reglog::LogTags tags = logTags(item, options.render);
  const std::size_t colon = item.name.rfind(':');
  if (archive.inMemory && colon != std::string::npos && item.name.substr(0, colon) == archive.name)
    tags.game = archive.name.substr(archive.name.rfind('/') + 1);
  return tags;
}

// Whether a word of the options says what is written, or where: the call
// says what, and hands it back.
bool namesOutput(const std::string& word) {
  for (const char* option : {"--format", "--output", "--pack", "--play"})
    if (word.starts_with(option)) return true;
  // -t and -o, alone or among other short options.
  return word.size() > 1 && word[0] == '-' && word[1] != '-' && word.find_first_of("to") != std::string::npos;
}

}  // namespace

extern "C" {

int scorevue_register_log(scorevue_archive* archive, std::size_t index, const char* options, int format, void** bytes,
                          std::size_t* size) {
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return guarded(archive, [&] {
    if (bytes == nullptr || size == nullptr) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no place for the bytes");
    *bytes = nullptr;
    *size = 0;
    if (format != SCOREVUE_LOG_VGM && format != SCOREVUE_LOG_DRO && format != SCOREVUE_LOG_RECORDS)
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no register log format " + std::to_string(format));
    scorevue_archive::Score* score = nullptr;
    if (const int status = capi::loadScore(archive, index, score)) return status;
    for (const std::string& word : capi::splitOptions(options))
      if (namesOutput(word))
        return fail(archive, SCOREVUE_ERROR_ARGUMENT,
                    "scoreplay: " + word + ": the call says what is written and hands it back");
    // The options are read as scoreplay reads them for the log asked for
    // (the records as a VGM log's: neither has a chip's sound).
    const PlayFormat type = format == SCOREVUE_LOG_DRO ? PlayFormat::Dro : PlayFormat::Vgm;
    std::string line = type == PlayFormat::Dro ? "--format=dro" : "--format=vgm";
    if (options != nullptr) (line += ' ') += options;
    const Subject subject = capi::keptSubject(*score);
    capi::CommandLine command("scoreplay", line.c_str(), subject.name);
    capi::MessageStream messages;
    std::optional<PlayOptions> parsed = parsePlayOptions(command.argc(), command.argv(), messages.stream());
    if (!parsed) return fail(archive, SCOREVUE_ERROR_ARGUMENT, messages.text());
    if (parsed->files.size() != 1)
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, "scoreplay: the options name a FILE of their own");
    if (const std::string refusal = formatUsageError(type, *parsed, 1); !refusal.empty())
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, "scoreplay: " + refusal);
    parsed->render.sampleRate = outputRate(type, *parsed);
    const BankChoice bank = bankFor(*archive, *score, *parsed);
    if (!bank.bank) return fail(archive, SCOREVUE_ERROR_FORMAT, bank.error);
    PlayItem item;
    item.subject = subject;
    item.name = subject.name;
    item.output = std::string(kStandardOutputName);
    item.type = type;
    // The records are the renderer's own log, at the chip's rate.
    const reglog::LogFormat log = format == SCOREVUE_LOG_RECORDS ? reglog::LogFormat::Records
                                  : format == SCOREVUE_LOG_DRO   ? reglog::LogFormat::Dro
                                                                 : reglog::LogFormat::Vgm;
    capi::MessageStream made;
    const PlayOutcome outcome =
        logItem(item, log, *parsed, *bank.bank, tagsFor(*archive, item, *parsed), made.stream());
    if (outcome.failed || outcome.nothing) {
      std::string message = outcome.lines;
      if (!message.empty() && message.back() == '\n') message.pop_back();
      return fail(archive, outcome.nothing ? SCOREVUE_ERROR_ARGUMENT : SCOREVUE_ERROR_FORMAT, message);
    }
    const std::string written = made.whole();
    *bytes = capi::copyBytes(written.data(), written.size());
    *size = written.size();
    return succeed(archive);
  });
}

}  // extern "C"
