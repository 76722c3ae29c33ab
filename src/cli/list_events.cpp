// The decoder's one pass with the listing and the usage counter as its consumers.
#include "cli/list_events.h"

#include "score/event_decoder.h"
#include "stats/usage_counter.h"

namespace scorevue {

void listEvents(ScoreFile& file, const ScoreHeader& header, const ListingOptions& options, OutputBuffer& out,
                UsageTables* usage, std::uint64_t linesBeforeKeeping) {
  EventDecoder decoder(file, header.scoreStart);
  EventListing listing(options, out, linesBeforeKeeping);
  if (usage == nullptr) return decoder.decode(listing);
  UsageCounter counter(*usage);
  BothConsumers both(listing, counter);
  decoder.decode(both);
}

}  // namespace scorevue
