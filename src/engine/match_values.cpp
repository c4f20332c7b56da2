/*
 * Turns a rule value into the form matching compares: numeric text loses leading zeros, other text
 * is upper-cased unless the comparison is case-strict, with results pointing into the input or a
 * caller's buffer.
 */
#include "engine/match_values.h"

#include "base/letter_case.h"
#include "base/text.h"

namespace qav {

std::string_view StripLeadingZeros(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && v[i] == '0') ++i;
    return v.substr(i);
}

std::string UpperCaseOrEmpty(std::string_view v) {
    return IsBlank(v) ? std::string() : UpperUtf8(v);
}

std::string_view UpperCaseInto(std::string_view v, MatchValueBuffer& buf) {
    // Most values are already upper case (or have no letters): no copy for those.
    if (!MayHaveSmallLetters(v)) return v;
    char* const out = buf.room(v.size());
    UpperUtf8To(v, out);
    return {out, v.size()};
}

std::string_view NormalizeMatchValue(std::string_view v, MatchUpper upper, bool strictCase,
                                     MatchValueBuffer& buf) {
    // Checked before `strictCase`, so "00042" becomes "42" even in a case-strict comparison.
    if (IsNumericText(v)) return StripLeadingZeros(v);
    if (strictCase) return v;
    // With kAscii a blank value falls through and is upper-cased instead.
    if (upper == MatchUpper::kAsciiOrEmpty && IsBlank(v)) return {};
    return UpperCaseInto(v, buf);
}

std::string NormalizeMatchValue(std::string_view v, MatchUpper upper, bool strictCase) {
    MatchValueBuffer buf;
    // Copied before `buf` ends, since the view may point into it.
    return std::string(NormalizeMatchValue(v, upper, strictCase, buf));
}

}  // namespace qav
