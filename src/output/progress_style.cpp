/*
 * Picks a progress-list line's text and background colours from the draw mode and the line's
 * two-character prefix. Outside the two run modes, and for lines with no matching prefix, the
 * result is black on white.
 */
#include "output/progress_style.h"

namespace qav {

std::string ProgressPrefix(std::string_view text) {
    if (text.size() < 3) return " ";
    if (text[0] == ' ') return std::string(text.substr(1, 2));
    return std::string(text.substr(0, 2));
}

ProgressItemStyle ProgressLineStyle(std::string_view text, int index, std::uint8_t drawMode) {
    if (drawMode != kDrawVerboseRun && drawMode != kDrawPlainRun)
        return {kColourBlack, kColourWhite};
    const std::string prefix = ProgressPrefix(text);
    if (prefix == "Pr" && text.find("Process") != std::string_view::npos) {
        return {kColourLime, kColourBlack};
    }
    if (prefix == "=>") return {kColourWhite, kColourGrey};
    if (prefix == "->") return {kColourLime, kColourGrey};
    if (prefix == "..") return {kColourYellow, kColourBlack};
    // This test comes after the two-character matches, so "=>" and "->" keep their own colours.
    // ProgressPrefix always returns at least one character, so prefix[0] exists even for the " "
    // of a short text.
    if (prefix[0] == '>') return {kColourLime, kColourSilver};
    if (drawMode == kDrawVerboseRun && index % 2 == 0) return {kColourBlack, kColourSilver};
    return {kColourBlack, kColourWhite};
}

}  // namespace qav
