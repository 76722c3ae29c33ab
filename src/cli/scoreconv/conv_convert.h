// One subject converted into its planned output: the notes, or the error
// that left nothing written for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/scoreconv/conv_plan.h"

namespace scorevue {

struct ConvOutcome {
  bool failed = false;             // not converted, or not written: `lines` has the error
  bool noted = false;              // converted, with notes on what was dropped or changed
  std::string lines;               // "NAME: note: ..." and "NAME: error: ..." lines, as printed
  std::vector<std::uint8_t> lump;  // for an item with a lump: the MUS score to put in the archive
};

// `out` is standard output, for an item whose output is kStandardOutputName.
ConvOutcome convertItem(const PlannedItem& item, const ConvOptions& options, std::FILE* out);

}  // namespace scorevue
