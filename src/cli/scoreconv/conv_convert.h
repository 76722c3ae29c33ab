// One subject converted into its planned output: the notes, or the error
// that left nothing written for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/common/item_report.h"
#include "cli/scoreconv/conv_plan.h"

namespace scorevue {

struct ConvOutcome : ItemReport {
  ConvOutcome() = default;
  ConvOutcome(ItemReport report) : ItemReport(std::move(report)) {}  // NOLINT: an outcome is a report and its lump
  std::vector<std::uint8_t> lump;  // for an item with a lump: the MUS score to put in the archive
};

// `out` is standard output, for an item whose output is kStandardOutputName.
ConvOutcome convertItem(const PlannedItem& item, const ConvOptions& options, std::FILE* out);

}  // namespace scorevue
