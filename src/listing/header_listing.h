// The header lines and the instrument lines of the listing.
#pragma once

#include <string_view>

#include "score/score_header.h"
#include "text/output_buffer.h"

namespace scorevue {

// The header fields, with `fileName` on the "File" line, then one line per
// entry of the instrument list, then a blank line.
void listHeader(const ScoreHeader& header, const InstrumentList& instruments, std::string_view fileName,
                OutputBuffer& out);

}  // namespace scorevue
