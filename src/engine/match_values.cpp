#include "engine/match_values.h"

#include "base/text.h"

namespace qav {

namespace {

constexpr std::size_t kMaxMatchValue = 255;

bool HasLowerAscii(std::string_view v) {
    for (char c : v) {
        if (c >= 'a' && c <= 'z') return true;
    }
    return false;
}

}  // namespace

std::string_view StripLeadingZeros(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && v[i] == '0') ++i;
    return v.substr(i);
}

std::string UpperAsciiOrEmpty(std::string_view v) {
    return IsBlank(v) ? std::string() : UpperAscii(v);
}

std::string_view UpperAsciiInto(std::string_view v, MatchValueBuffer& buf) {
    v = v.substr(0, kMaxMatchValue);
    // Most values are already upper case (or have no letters): no copy for those.
    if (!HasLowerAscii(v)) return v;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        buf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return {buf.data(), v.size()};
}

std::string_view NormalizeMatchValue(std::string_view v, MatchUpper upper, bool strictCase,
                                     MatchValueBuffer& buf) {
    v = v.substr(0, kMaxMatchValue);
    if (IsNumericText(v)) return StripLeadingZeros(v);
    if (strictCase) return v;
    if (upper == MatchUpper::kAsciiOrEmpty && IsBlank(v)) return {};
    return UpperAsciiInto(v, buf);
}

std::string NormalizeMatchValue(std::string_view v, MatchUpper upper, bool strictCase) {
    MatchValueBuffer buf;
    return std::string(NormalizeMatchValue(v, upper, strictCase, buf));
}

}  // namespace qav
