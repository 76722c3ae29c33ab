// One colour per channel, told apart also by the common forms of colour
// blindness: the Okabe-Ito colours and Paul Tol's muted ones, with a dark
// grey for percussion.
#pragma once

#include <array>
#include <string_view>

namespace scorevue {

inline constexpr std::array<std::string_view, 16> kChannelColours = {
    "#0072B2", "#E69F00", "#009E73", "#CC79A7", "#56B4E9", "#D55E00", "#332288", "#999933",
    "#882255", "#44AA99", "#F0E442", "#AA4499", "#117733", "#CC6677", "#88CCEE", "#555555",
};

// The outline of a note still sounding at the end.
inline constexpr std::string_view kHangingColour = "#E00000";

}  // namespace scorevue
