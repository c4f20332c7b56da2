#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qav {

// Colours of the progress list as 0xRRGGBB.
constexpr std::uint32_t kColourBlack = 0x000000;
constexpr std::uint32_t kColourWhite = 0xFFFFFF;
constexpr std::uint32_t kColourLime = 0x00FF00;
constexpr std::uint32_t kColourGrey = 0x808080;
constexpr std::uint32_t kColourSilver = 0xC0C0C0;
constexpr std::uint32_t kColourYellow = 0xFFFF00;

// How the progress list is coloured (RunSelection::ProgressDrawMode).
enum ProgressDrawMode : std::uint8_t {
    kDrawIdle = 0,  // idle or aborted: all black on white
    kDrawVerboseRun = 1,
    kDrawPlainRun = 2,
};

struct ProgressItemStyle {
    std::uint32_t text = kColourBlack;
    std::uint32_t background = kColourWhite;
    friend bool operator==(const ProgressItemStyle&, const ProgressItemStyle&) = default;
};

// The two characters that choose a line's colours: " " for a text shorter than 3;
// otherwise its first 3 characters less the first when that is a blank, else less the third.
std::string ProgressPrefix(std::string_view text);

// The colours of the progress-list item at `index` (0-based) in a ProgressDrawMode.
ProgressItemStyle ProgressLineStyle(std::string_view text, int index, std::uint8_t drawMode);

}  // namespace qav
