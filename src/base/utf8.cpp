/*
 * Checks a whole buffer for well-formed UTF-8 in one pass, reporting neither where it fails nor
 * what the characters are.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace qav {

bool IsValidUtf8(std::string_view v) {
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    const std::size_t n = v.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: most text is.
        if (i + 8 <= n) {
            std::uint64_t w = 0;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned lo = 0x80;  // the range of the second byte (excludes overlong forms,
        unsigned hi = 0xBF;  // surrogates and code points above U+10FFFF)
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // A sequence cut by the end of v fails. Only the second byte has the narrowed range
        // lo..hi; later bytes need only the 10xxxxxx pattern.
        if (i + len > n) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

}  // namespace qav
