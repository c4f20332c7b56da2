#pragma once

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

// True when v holds a letter that upper-casing changes (or may: a lead byte of the two
// Latin blocks). A value of capitals, digits and signs only needs no copy.
bool MayHaveSmallLetters(std::string_view v);
// Writes v upper-cased to out (v.size() bytes).
void UpperUtf8To(std::string_view v, char* out);
// v upper-cased.
std::string UpperUtf8(std::string_view v);
// a and b are the same text when letter case is ignored.
bool EqualsIgnoreCaseUtf8(std::string_view a, std::string_view b);

}  // namespace qav
