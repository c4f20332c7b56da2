#include "base/letter_case.h"

#include <array>
#include <cstdint>

namespace qav {

namespace {

// The capital of every code point below U+0180; a code point without one maps to itself.
constexpr std::array<char16_t, 0x180> MakeUpperTable() {
    std::array<char16_t, 0x180> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = static_cast<char16_t>(c);
    for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = static_cast<char16_t>(c - 0x20);
    for (std::size_t c = 0xE0; c <= 0xFE; ++c) {
        if (c != 0xF7) t[c] = static_cast<char16_t>(c - 0x20);  // ÷ is no letter
    }
    t[0xFF] = 0x178;  // ÿ Ÿ
    // Latin Extended-A: capital then small letter, in three runs. Left out: İ U+0130 and
    // ı U+0131 (their partners are the ASCII i and I, a different length), ĸ U+0138, ŉ
    // U+0149 and ſ U+017F, which have no capital of their own here.
    const auto pairs = [&t](std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; c += 2) t[c + 1] = static_cast<char16_t>(c);
    };
    pairs(0x100, 0x130);
    pairs(0x132, 0x138);
    pairs(0x139, 0x149);
    pairs(0x14A, 0x178);
    pairs(0x179, 0x17F);
    return t;
}
constexpr std::array<char16_t, 0x180> kUpper = MakeUpperTable();

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The upper case of the character at v[i] written to out; returns its length in bytes (1
// for ASCII and for a byte that does not start a two-byte Latin character, 2 otherwise).
std::size_t UpperAt(std::string_view v, std::size_t i, char* out) {
    const auto c = static_cast<unsigned char>(v[i]);
    if (c < 0x80) {
        out[0] = static_cast<char>(kUpper[c]);
        return 1;
    }
    if (c >= 0xC3 && c <= 0xC5 && i + 1 < v.size() &&
        IsContinuation(static_cast<unsigned char>(v[i + 1]))) {
        const unsigned cp = (c & 0x1FU) << 6 | (static_cast<unsigned char>(v[i + 1]) & 0x3FU);
        const unsigned up = kUpper[cp];
        out[0] = static_cast<char>(0xC0 | up >> 6);
        out[1] = static_cast<char>(0x80 | (up & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(c);
    return 1;
}

}  // namespace

void UpperUtf8To(std::string_view v, char* out) {
    // ASCII values (nearly all) are done in one loop without a branch per byte, which the
    // compiler turns into vector code; a value with other bytes is done again character by
    // character.
    unsigned high = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        high |= static_cast<unsigned char>(c);
        out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (high < 0x80) return;
    for (std::size_t i = 0; i < v.size();) i += UpperAt(v, i, out + i);
}

std::string UpperUtf8(std::string_view v) {
    std::string out(v.size(), '\0');
    UpperUtf8To(v, out.data());
    return out;
}

bool EqualsIgnoreCaseUtf8(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Most values compared are the same byte for byte: one comparison of the whole.
    if (a == b) return true;
    for (std::size_t i = 0; i < a.size();) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        // ASCII on both sides: the usual case, one table look-up each.
        if ((ca | cb) < 0x80) {
            if (kUpper[ca] != kUpper[cb]) return false;
            ++i;
            continue;
        }
        char ua[2];
        char ub[2];
        const std::size_t na = UpperAt(a, i, ua);
        const std::size_t nb = UpperAt(b, i, ub);
        if (na != nb || ua[0] != ub[0] || (na == 2 && ua[1] != ub[1])) return false;
        i += na;
    }
    return true;
}

}  // namespace qav
