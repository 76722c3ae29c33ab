// What a converting tool prints for each item of its plan, and whether the
// item failed or was made with notes: the same for scoreconv and scoreplay.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/common/output_plan.h"

namespace scorevue {

struct ItemReport {
  bool failed = false;   // not made, or not written: `lines` has the error
  bool noted = false;    // made, with notes on what was dropped or changed
  bool nothing = false;  // nothing to make (--from past the end): nothing written, `lines` has the note
  std::string lines;     // "NAME: note: ..." and "NAME: error: ..." lines, as printed

  static ItemReport failure(std::string_view name, std::string_view message);
  // An item made and written, with its notes (not printed when `quiet`).
  static ItemReport made(std::string_view name, std::span<const std::string> notes, bool quiet);
  // An item with nothing to make, and nothing written: the notes say why
  // the status is not 0, so they are printed even when quiet.
  static ItemReport nothingMade(std::string_view name, std::span<const std::string> notes);
  // An item that is a message alone: an error, or a note (an archive held
  // no score), which is not printed when `quiet`.
  static ItemReport message(const OutputItem& item, bool quiet);
};

}  // namespace scorevue
