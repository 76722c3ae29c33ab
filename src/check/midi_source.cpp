// The messages of the findings a MIDI subject's conversion makes.
#include "check/midi_source.h"

#include "check/check_messages.h"

namespace scorevue {

// Chooses the text shown for a finding: one kept from the MIDI conversion where it fits, otherwise
// the standard message made from the finding's own values.
std::string reportedMessage(const Finding& finding, const MidiSource* midi) {
  if (midi != nullptr) {
    const bool fromNote =
        finding.check == Check::MidiDropped || finding.check == Check::MidiDamaged || finding.check == Check::BendRange;
    // An index past the stored notes falls through to the standard message.
    if (fromNote && finding.values[0] < midi->dropped.size())
      return midi->dropped[static_cast<std::size_t>(finding.values[0])];
    if (finding.check == Check::TooLong && !midi->tooLong.empty()) return midi->tooLong;
    if (finding.check == Check::NotMus && !midi->error.empty())
      return "not a MUS score: a MIDI file that cannot be read: " + midi->error;
  }
  return findingMessage(finding);
}

}  // namespace scorevue
