// The instrument usage report printed after the listing.
#pragma once

#include "stats/usage_tables.h"
#include "text/output_buffer.h"
#include "text/playing_time.h"

namespace scorevue {

void printUsageStatistics(const UsageTables& usage, TimeDisplay time, OutputBuffer& out);

}  // namespace scorevue
