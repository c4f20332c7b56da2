#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qav {

// Letter case of UTF-8 values, for the comparisons that ignore it. The letters of ASCII,
// of Latin-1 Supplement (À..Þ with à..þ; × and ÷ are no letters, ß has no capital, ÿ pairs
// with Ÿ U+0178) and of Latin Extended-A (U+0100..U+017F, its capital and small pairs)
// change; every other byte, character and any byte that is not UTF-8 stays as it is. A
// letter and its capital take the same number of bytes, so upper-casing never changes the
// length of a value: a value is compared, hashed and cut as before.

// The bytes where upper-casing may change something: a..z, and the lead bytes of U+00C0..
// U+017F (Latin-1 Supplement's letters and Latin Extended-A).
constexpr std::array<bool, 256> MakeMayChangeCase() {
    std::array<bool, 256> t{};
    for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = true;
    t[0xC3] = t[0xC4] = t[0xC5] = true;
    return t;
}
inline constexpr std::array<bool, 256> kMayChangeCase = MakeMayChangeCase();

// True when v holds a letter that upper-casing changes (or may: a lead byte of the two
// Latin blocks). A value of capitals, digits and signs only needs no copy. Inline: it is
// asked of every value a matching pass compares.
inline bool MayHaveSmallLetters(std::string_view v) {
    for (const char c : v) {
        if (kMayChangeCase[static_cast<unsigned char>(c)]) return true;
    }
    return false;
}
// Writes v upper-cased to out (v.size() bytes).
void UpperUtf8To(std::string_view v, char* out);
// v upper-cased.
std::string UpperUtf8(std::string_view v);
// a and b are the same text when letter case is ignored.
bool EqualsIgnoreCaseUtf8(std::string_view a, std::string_view b);

}  // namespace qav
