// What scoreconv writes: a Standard MIDI File or a MUS score, each by its
// -t name and its extensions; and the archive it puts MUS scores into.
#pragma once

#include <span>
#include <string_view>

#include "cli/common/output_formats.h"

namespace scorevue {

enum class OutputFormat { Midi, Mus };

inline constexpr OutputFormatRow<OutputFormat> kConvFormats[] = {
    {OutputFormat::Midi, "mid", ".mid", ".midi"},
    {OutputFormat::Mus, "mus", ".mus", {}},
};
inline constexpr std::span<const OutputFormatRow<OutputFormat>> kConvFormatTable{kConvFormats};

// An -o with this extension is a WAD archive the scores go into as lumps.
inline constexpr std::string_view kConvArchiveExtension = ".wad";

}  // namespace scorevue
