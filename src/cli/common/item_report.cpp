// The lines printed for an item.
#include "cli/common/item_report.h"

#include "cli/common/gnu_tool.h"

namespace scorevue {

// Builds the report for one item by its outcome: failed, made, nothing made, or a message alone.
// Each sets its flag for the caller and adds the lines to print, and `quiet` holds back lines but
// leaves the flags as they are.
ItemReport ItemReport::failure(std::string_view name, std::string_view message) {
  ItemReport report;
  report.failed = true;
  addMessageLine(report.lines, name, "error", message);
  return report;
}

ItemReport ItemReport::made(std::string_view name, std::span<const std::string> notes, bool quiet) {
  ItemReport report;
  // Set whether or not the notes are printed, so a quiet run still knows of them.
  report.noted = !notes.empty();
  if (!quiet)
    for (const std::string& note : notes) addMessageLine(report.lines, name, "note", note);
  return report;
}

ItemReport ItemReport::nothingMade(std::string_view name, std::span<const std::string> notes) {
  ItemReport report;
  report.nothing = true;
  for (const std::string& note : notes) addMessageLine(report.lines, name, "note", note);
  return report;
}

ItemReport ItemReport::message(const OutputItem& item, bool quiet) {
  if (!item.error.empty()) return failure(item.name, item.error);
  ItemReport report;
  report.noted = true;
  if (!quiet) addMessageLine(report.lines, item.name, "note", item.note);
  return report;
}

}  // namespace scorevue
