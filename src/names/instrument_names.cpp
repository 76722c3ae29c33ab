// Instrument names by program number and percussion names by note.
#include <array>
#include <cstdint>

#include "names/names.h"

namespace scorevue {
namespace {

// A program's key is its index here, so the order of the entries is the mapping: key 40 gives
// "Violin". The size is fixed at 128; a surplus entry would not compile, but a dropped one would
// shift the names after it and leave an empty view at the end, which the lookup would return as a
// name.
constexpr std::array<std::string_view, 128> kInstrumentNames = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Rhodes Piano", "Chorused Piano", "Harpsichord", "Clavinet",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular-bell", "Dulcimer",
    "Hammond Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Bottle Blow", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiffer)",
    "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (5th sawtooth)", "Lead 8 (bass & lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
    "Pad 5 (bowed glass)", "Pad 6 (metal)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
    "FX 5 (brightness)", "FX 6 (goblin)", "FX 7 (echo drops)", "FX 8 (star-theme)",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bag Pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
    "Telephone Ring", "Helicopter", "Applause", "Gun Shot",
};

// Percussion notes 35-81, keyed as note + 100.
constexpr unsigned kFirstPercussionKey = 135;
// Entry i belongs to key 135 + i, so key 138 reads index 3, "Acoustic Snare", and key 181 reads
// index 46, "Open Triangle". Entries must stay in note order without gaps.
constexpr std::array<std::string_view, 47> kPercussionNames = {
    "Acoustic Bass Drum", "Bass Drum 1", "Slide Stick", "Acoustic Snare",
    "Hand Clap", "Electric Snare", "Low Floor Tom", "Closed High-Hat",
    "High Floor Tom", "Pedal High Hat", "Low Tom", "Open High Hat",
    "Low-Mid Tom", "High-Mid Tom", "Crash Cymbal 1", "High Tom",
    "Ride Cymbal 1", "Chinses Cymbal", "Ride Bell", "Tambourine",
    "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2", "High Bongo", "Low Bango", "Mute High Conga",
    "Open High Conga", "Low Conga", "High Timbale", "Low Timbale",
    "High Agogo", "Low Agogo", "Cabasa", "Maracas",
    "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro",
    "Claves", "High Wood Block", "Low Wood Block", "Mute Cuica",
    "Open Cuica", "Mute Triangle", "Open Triangle",
};

}  // namespace

// Tries the two key ranges in turn; they do not overlap, so a key has at most one name. The view
// returned points at a string literal, so it stays valid for the whole run and the caller frees
// nothing.
std::string_view instrumentName(int key) {
  // Only the low 16 bits count: -1 becomes 65535, past both tables, while 65576 wraps to 40 and is
  // named as key 40 is.
  const unsigned k = static_cast<std::uint16_t>(key);
  if (k < kInstrumentNames.size()) return kInstrumentNames[k];
  // The lower bound is tested first so that the unsigned subtraction cannot wrap. Key 181 leaves
  // 46 and passes; key 182 leaves 47, the table's size, and does not.
  if (k >= kFirstPercussionKey && k - kFirstPercussionKey < kPercussionNames.size())
    return kPercussionNames[k - kFirstPercussionKey];
  // Reached by keys 128 to 134, between the tables, and by those from 182 up.
  return kUnknownName;
}

}  // namespace scorevue
