// A score's listing: what the lister prints for it, from the lister's own
// run over the score's kept bytes.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "capi/capi_internal.h"
#include "cli/scorevue/exit_status.h"
#include "cli/scorevue/run.h"
#include "text/output_buffer.h"

using scorevue::capi::fail;
using scorevue::capi::guarded;
using scorevue::capi::succeed;

extern "C" {

int scorevue_listing(scorevue_archive* archive, std::size_t index, const char* switches, char** text,
                     std::size_t* length, int* exit_status) {
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return guarded(archive, [&] {
    if (text == nullptr) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no place for the text");
    *text = nullptr;
    if (length != nullptr) *length = 0;
    scorevue_archive::Score* score = nullptr;
    if (const int status = scorevue::capi::loadScore(archive, index, score)) return status;
    const scorevue::Subject subject = scorevue::capi::keptSubject(*score);
    const std::vector<std::string> words = scorevue::capi::splitOptions(switches);
    std::vector<std::string_view> arguments{subject.name};
    arguments.insert(arguments.end(), words.begin(), words.end());
    // A listing may run to megabytes (a header naming 65535 instruments):
    // kept in blocks, then copied once into the caller's memory.
    std::vector<std::string> blocks;
    int status = 0;
    {
      scorevue::OutputBuffer out(blocks);
      scorevue::RunTuning tuning;
      tuning.subject = &subject;
      status = scorevue::runScorevue(arguments, out, scorevue::kNoErrorStream, tuning);
    }
    if (exit_status != nullptr) *exit_status = status;
    // What the lister says of switches it takes for no switch or a second file.
    if (status == scorevue::kBadSwitch || status == scorevue::kTooManyFiles) {
      std::string said;
      for (const std::string& block : blocks) said += block;
      while (!said.empty() && said.back() == '\n') said.pop_back();
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, said);
    }
    std::size_t size = 0;
    for (const std::string& block : blocks) size += block.size();
    auto* copy = static_cast<char*>(std::malloc(size + 1));
    if (copy == nullptr) throw std::bad_alloc();
    char* at = copy;
    for (const std::string& block : blocks) at = std::copy(block.begin(), block.end(), at);
    *at = '\0';
    *text = copy;
    if (length != nullptr) *length = size;
    return succeed(archive);
  });
}

}  // extern "C"
