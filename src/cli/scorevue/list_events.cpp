// The decoder's one pass with the listing and the usage counter as its consumers.
#include "cli/scorevue/list_events.h"

#include "score/event_decoder.h"
#include "stats/usage_counter.h"

namespace scorevue {
namespace {

// Feeds the listing, and the usage counter when there is one, from a single decoding pass.
// listEvents picks the listing type once from the options and builds it over the output buffer.
// decodeInto then pairs it with a counter only when usage tables are given.
template <class Listing>
void decodeInto(ScoreFile& file, const ScoreHeader& header, Listing& listing, UsageTables* usage) {
  EventDecoder decoder(file, header.scoreStart);
  if (usage == nullptr) return decoder.decode(listing);
  UsageCounter counter(*usage);
  BothConsumers both(listing, counter);
  decoder.decode(both);
}

}  // namespace

void listEvents(ScoreFile& file, const ScoreHeader& header, const ListingOptions& options, OutputBuffer& out,
                UsageTables* usage, std::uint64_t linesBeforeKeeping) {
  if (options.filters()) {
    FilteredListing listing(options, out, linesBeforeKeeping);
    decodeInto(file, header, listing, usage);
  } else {
    FullListing listing(options, out, linesBeforeKeeping);
    decodeInto(file, header, listing, usage);
  }
}

}  // namespace scorevue
