#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qav {

// Which upper-case function a normalisation uses: kAsciiOrEmpty (UpperCaseOrEmpty) turns a
// blank value into the empty text, kAscii keeps it (upper-cased). Both upper-case the
// letters UpperUtf8 knows, not only ASCII (the names are those the passes have always used).
enum class MatchUpper : unsigned char { kAsciiOrEmpty, kAscii };

// Removes every "0" before the first other character: "000123" -> "123", "0" -> "",
// "-05" stays "-05".
std::string_view StripLeadingZeros(std::string_view v);
// The empty text for a blank value (IsBlank), else UpperUtf8.
std::string UpperCaseOrEmpty(std::string_view v);

// Room for one normalised value: inline for the usual short value, on the heap for a long
// one (up to kMaxValueBytes), so that matching compares whole values.
class MatchValueBuffer {
public:
    // Room for n bytes; it holds until the next call.
    char* room(std::size_t n) {
        if (n <= m_short.size()) [[likely]]
            return m_short.data();
        m_long.resize(n);
        return m_long.data();
    }

private:
    std::array<char, 256> m_short;  // left uninitialised: only written bytes are read
    std::string m_long;
};

// v upper-cased (UpperUtf8: ASCII and the Latin letters of UTF-8; the length stays): v
// itself when it has no small letter, else a copy in `buf`; both must outlive the result.
std::string_view UpperCaseInto(std::string_view v, MatchValueBuffer& buf);

// A rule value as it is compared: numeric text loses its leading zeros; otherwise, unless
// the comparison is case-strict, it is upper-cased with `upper`; else it stays as it is.
// The result points into `v` or into `buf`, so both must outlive it. No allocation for a
// value of up to 256 bytes: this runs for every pair a pass examines.
std::string_view NormalizeMatchValue(std::string_view v, MatchUpper upper, bool strictCase,
                                     MatchValueBuffer& buf);
// The same as a string.
std::string NormalizeMatchValue(std::string_view v, MatchUpper upper, bool strictCase);

}  // namespace qav
