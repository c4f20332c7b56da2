#pragma once

#include <string>
#include <string_view>

namespace qav::test {

// A UTF-8 text written as an export tool of another kind would write it, to give the
// decoders something real to read. Written independently of the decoders under test.
enum class Written { kUtf8, kUtf8Mark, kUtf16LeMark, kUtf16BeMark, kWindows1252 };

inline const char* WrittenName(Written w) {
    switch (w) {
        case Written::kUtf8:
            return "UTF-8";
        case Written::kUtf8Mark:
            return "UTF-8 with mark";
        case Written::kUtf16LeMark:
            return "UTF-16LE with mark";
        case Written::kUtf16BeMark:
            return "UTF-16BE with mark";
        case Written::kWindows1252:
            return "Windows-1252";
    }
    return "";
}

// The code points of a valid UTF-8 text, one at a time.
inline bool NextCodePoint(std::string_view& s, char32_t& c) {
    if (s.empty()) return false;
    const auto b = static_cast<unsigned char>(s[0]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    s.remove_prefix(static_cast<std::size_t>(n));
    return true;
}

// `utf8` in the form `w`; Windows-1252 takes the Latin-1 letters and the euro sign only.
inline std::string WriteAs(Written w, std::string_view utf8) {
    std::string out;
    char32_t c = 0;
    switch (w) {
        case Written::kUtf8:
            return std::string(utf8);
        case Written::kUtf8Mark:
            return "\xEF\xBB\xBF" + std::string(utf8);
        case Written::kWindows1252:
            while (NextCodePoint(utf8, c)) out += static_cast<char>(c == 0x20AC ? 0x80 : c);
            return out;
        case Written::kUtf16LeMark:
        case Written::kUtf16BeMark: {
            const bool le = w == Written::kUtf16LeMark;
            auto unit = [&](char32_t u) {
                const char hi = static_cast<char>(u >> 8);
                const char lo = static_cast<char>(u & 0xFF);
                out += le ? lo : hi;
                out += le ? hi : lo;
            };
            unit(0xFEFF);
            while (NextCodePoint(utf8, c)) {
                if (c >= 0x10000) {
                    unit(0xD800 + ((c - 0x10000) >> 10));
                    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    unit(c);
                }
            }
            return out;
        }
    }
    return out;
}

inline constexpr Written kEveryWritten[] = {Written::kUtf8, Written::kUtf8Mark,
                                            Written::kUtf16LeMark, Written::kUtf16BeMark,
                                            Written::kWindows1252};

}  // namespace qav::test
