// What scoreplay writes: 16-bit WAV or FLAC, each by its -t name and its
// extension.
#pragma once

#include <span>

#include "audio/sound_file.h"
#include "cli/common/output_formats.h"

namespace scorevue {

using SoundFileType = audio::SoundFormat;

inline constexpr OutputFormatRow<SoundFileType> kPlayFormats[] = {
    {SoundFileType::Wav, "wav", ".wav", {}},
    {SoundFileType::Flac, "flac", ".flac", {}},
};
inline constexpr std::span<const OutputFormatRow<SoundFileType>> kPlayFormatTable{kPlayFormats};

}  // namespace scorevue
