/*
 * Converts between bytes and base-64 text. A 256-entry table, built at compile time, maps each
 * byte to its digit value. Decoding reads four digits at a time into a 24-bit value that yields up
 * to three bytes. Encoding packs three bytes into 24 bits, writes four digits, and pads a final
 * one or two bytes with "=". EncodeBase64 is AppendBase64 onto an empty string.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace qav {

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of every byte as a base-64 digit; 64 for a byte that is none.
constexpr std::array<std::uint8_t, 256> MakeDigitTable() {
    std::array<std::uint8_t, 256> t{};
    // Every entry starts at 64, so any byte outside the alphabet, "=" included, reads as no digit.
    for (auto& d : t) d = 64;
    for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kDigits[i])] = i;
    return t;
}
constexpr std::array<std::uint8_t, 256> kDigitValue = MakeDigitTable();

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool DecodeBase64(std::string_view text, std::string& out) {
    while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
    out.clear();
    // Text that is empty after trimming passes with zero groups and gives an empty `out`.
    if (text.size() % 4 != 0) return false;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        unsigned v = 0;
        int pad = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // "=" only as the last one or two digits of the text ("A===" is no group).
            if (c == '=' && last && j >= 2) {
                ++pad;
                // Shifting in zero bits for each pad keeps the real digits at the top, so the byte
                // extraction below is the same for padded groups.
                v <<= 6;
                continue;
            }
            const std::uint8_t d = kDigitValue[static_cast<unsigned char>(c)];
            // A pad already seen means a digit after "=", which is rejected.
            if (d == 64 || pad > 0) {
                out.clear();
                return false;
            }
            v = v << 6 | d;
        }
        // Three digits and one "=" carry 18 real bits, two whole bytes (pad 1). Two digits and
        // "==" carry 12 bits, one byte (pad 2).
        out.push_back(static_cast<char>((v >> 16) & 0xFF));
        if (pad < 2) out.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(v & 0xFF));
    }
    return true;
}

void AppendBase64(std::string& out, std::string_view bytes) {
    // Room for the padded output, for example four bytes take (4 + 2) / 3 * 4 = 8 digits.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size so that fewer than three bytes never underflows; the loop leaves
    // zero, one or two bytes in `rest`.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) v |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        // One leftover byte gives two digits then "=="; two give three digits then "=".
        out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    AppendBase64(out, bytes);
    return out;
}

}  // namespace qav
