// What a scoreconv run does with each FILE: the subjects in argument and
// archive order, each with the output it is written to, or the error that
// keeps it from being converted; and the messages of what held no score.
// Planned before any conversion, so that what is written, and what is
// refused, is the same whatever the number of jobs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/common/output_plan.h"
#include "cli/scoreconv/conv_options.h"
#include "cli/scoreconv/conv_wad.h"

namespace scorevue {

struct PlannedItem : OutputItem {
  OutputFormat format = OutputFormat::Midi;  // what the subject is written as
  std::string lump;                          // not empty: the lump it is put in as, in the WAD output
};

struct ConvPlan {
  std::vector<PlannedItem> items;  // in argument order, an archive's in its order
  OutputFormat format = OutputFormat::Midi;
  std::optional<WadTarget> wad;  // the archive every score goes into, as lumps
  bool replaceWad = false;       // the file there is no PWAD, and --force replaces it
  std::string usageError;        // not empty: -o is refused, and nothing is done
};

ConvPlan planConversion(const ConvOptions& options);

}  // namespace scorevue
