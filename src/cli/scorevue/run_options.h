// The settings that the command line makes for one run.
#pragma once

#include <optional>
#include <string>

#include "listing/event_listing.h"

namespace scorevue {

struct RunOptions {
  std::optional<std::string> fileName;  // upper-cased, as every message shows it
  std::string typedFileName;            // as typed: what is opened first
  bool help = false;
  bool noHeader = false;
  bool statistics = false;
  ListingOptions listing;  // channel and type masks, time display and ticks per second
};

}  // namespace scorevue
