// The instrument usage report printed after the listing.
#pragma once

#include "text/output_buffer.h"
#include "text/playing_time.h"
#include "stats/usage_tables.h"

namespace scorevue {

void printUsageStatistics(const UsageTables& usage, TimeDisplay time, OutputBuffer& out);

}  // namespace scorevue
