#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qav {

// Which upper-case function a normalisation uses: UpperAsciiOrEmpty turns a blank value
// into the empty text, UpperAscii keeps it (upper-cased).
enum class MatchUpper : unsigned char { kAsciiOrEmpty, kAscii };

// Removes every "0" before the first other character: "000123" -> "123", "0" -> "",
// "-05" stays "-05".
std::string_view StripLeadingZeros(std::string_view v);
// The empty text for a blank value (IsBlank), else UpperAscii.
std::string UpperAsciiOrEmpty(std::string_view v);

// Room for one normalised value (values are at most 255 bytes).
using MatchValueBuffer = std::array<char, 256>;

// The first 255 bytes of v with a-z upper-cased (other bytes kept): v itself when it has
// no lower-case letter, else a copy in `buf`; both must outlive the result.
std::string_view UpperAsciiInto(std::string_view v, MatchValueBuffer& buf);

// A rule value as it is compared: numeric text loses its leading zeros; otherwise, unless
// the comparison is case-strict, it is upper-cased with `upper`; else it stays as it is.
// The result is at most 255 bytes and points into `v` or into `buf`, so both must outlive
// it. No allocation: this runs for every pair a pass examines.
std::string_view NormalizeMatchValue(std::string_view v, MatchUpper upper, bool strictCase,
                                     MatchValueBuffer& buf);
// The same as a string.
std::string NormalizeMatchValue(std::string_view v, MatchUpper upper, bool strictCase);

}  // namespace qav
