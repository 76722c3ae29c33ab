// The event phase of a run: one pass of the decoder, feeding the listing
// and, with /S, the usage tables.
#pragma once

#include <cstdint>

#include "listing/event_listing.h"
#include "score/score_file.h"
#include "score/score_header.h"
#include "stats/usage_tables.h"
#include "text/output_buffer.h"

namespace scorevue {

// Lists from the header's score start to the end of the file. When `usage`
// is given, every play, release and delay, shown or not, is counted in it.
void listEvents(ScoreFile& file, const ScoreHeader& header, const ListingOptions& options, OutputBuffer& out,
                UsageTables* usage, std::uint64_t linesBeforeKeeping = kLinesBeforeKeeping);

}  // namespace scorevue
