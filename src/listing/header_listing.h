// The banner, the header lines and the instrument lines of the listing.
#pragma once

#include <string_view>

#include "score/score_header.h"
#include "text/output_buffer.h"

namespace scorevue {

// The listing's first line, written to standard error before anything else.
// It is fixed text of the listing format, not the package version: it stays
// as it is when the package's version moves on.
inline constexpr std::string_view kListingBanner = "Scorevue  Version 1.63\n";

// The header fields, with `fileName` on the "File" line, then one line per
// entry of the instrument list, then a blank line.
void listHeader(const ScoreHeader& header, const InstrumentList& instruments, std::string_view fileName,
                OutputBuffer& out);

}  // namespace scorevue
