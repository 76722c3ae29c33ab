// The SoundFont synthesizer over libfluidsynth, quiet and driverless.
#include "audio/soundfont_synth.h"

#include <string>

#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace scorevue::audio {
namespace {

// fluidsynth's messages go here instead of standard error; the last error
// is kept for the message of a failed load.
std::mutex logMutex;
std::string lastError;

void keepError(int level, const char* message, void*) {
  if (level != FLUID_ERR && level != FLUID_PANIC) return;
  const std::lock_guard lock(logMutex);
  lastError = message != nullptr ? message : "";
}

void quietLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, keepError, nullptr);
  });
}

// fluidsynth loads a SoundFont's samples in an OpenMP parallel loop, whose
// threads would then stay for the life of the process: the loading thread
// is held to one. The OpenMP library comes with fluidsynth, whichever it
// is, so its function is looked up rather than linked.
void oneLoadingThread() {
  using SetThreads = void (*)(int);
  if (void* found = ::dlsym(RTLD_DEFAULT, "omp_set_num_threads")) reinterpret_cast<SetThreads>(found)(1);
}

std::string takeLastError() {
  const std::lock_guard lock(logMutex);
  std::string text = lastError.empty() ? "not a SoundFont" : lastError;
  lastError.clear();
  return text;
}

}  // namespace

bool isSoundFont(const std::string& path) {
  quietLog();
  return fluid_is_soundfont(path.c_str()) != 0;
}

std::unique_ptr<SoundFontSynth> SoundFontSynth::open(const std::string& sf2Path, std::uint32_t sampleRate,
                                                     std::string& error) {
  quietLog();
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) {
    error = "cannot make the synthesizer's settings";
    return nullptr;
  }
  // A rate the synthesizer does not take would leave it at its own, and
  // every note at the wrong pitch and speed.
  if (fluid_settings_setnum(settings, "synth.sample-rate", static_cast<double>(sampleRate)) == FLUID_FAILED) {
    error = "the SoundFont synthesizer cannot run at " + std::to_string(sampleRate) + " Hz";
    delete_fluid_settings(settings);
    return nullptr;
  }
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) {
    error = "cannot make the synthesizer: " + takeLastError();
    delete_fluid_settings(settings);
    return nullptr;
  }
  std::unique_ptr<SoundFontSynth> made(new SoundFontSynth(settings, synth));
  takeLastError();
  // Only a SoundFont goes to the loader: other files reach libinstpatch,
  // which complains on standard error.
  oneLoadingThread();
  if (!isSoundFont(sf2Path) || fluid_synth_sfload(synth, sf2Path.c_str(), 1) == FLUID_FAILED) {
    error = "cannot load SoundFont " + sf2Path + ": " + takeLastError();
    return nullptr;
  }
  return made;
}

SoundFontSynth::~SoundFontSynth() {
  delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
}

void SoundFontSynth::message(std::uint8_t status, std::uint8_t first, std::uint8_t second) {
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth_, channel, first); break;
    case 0x90: fluid_synth_noteon(synth_, channel, first, second); break;
    case 0xA0: fluid_synth_key_pressure(synth_, channel, first, second); break;
    case 0xB0: fluid_synth_cc(synth_, channel, first, second); break;
    case 0xC0: fluid_synth_program_change(synth_, channel, first); break;
    case 0xD0: fluid_synth_channel_pressure(synth_, channel, first); break;
    case 0xE0: fluid_synth_pitch_bend(synth_, channel, first | second << 7); break;
    default: break;
  }
}

void SoundFontSynth::render(float* interleavedStereo, std::size_t frames) {
  while (frames > 0) {
    const std::size_t piece = std::min<std::size_t>(frames, INT_MAX / 2);
    fluid_synth_write_float(synth_, static_cast<int>(piece), interleavedStereo, 0, 2, interleavedStereo, 1, 2);
    interleavedStereo += 2 * piece;
    frames -= piece;
  }
}

}  // namespace scorevue::audio
