/*
 * Decodes exported text into UTF-8 block by block, and recognises an encoding from a name, a
 * byte-order mark or the bytes themselves. Utf8At classifies one character and SkipAscii jumps
 * over ASCII runs; ValidUtf8Prefix, JudgeEncoding and the UTF-8 decoder are built on these two.
 * TextDecoder::decode settles the encoding on the first piece holding a non-ASCII byte, then sends
 * each piece to one of three decoders, which copy good bytes and pass each run that does not
 * decode to replace. m_offset, advanced by decode after each piece, places every recorded problem
 * in the decoded text, so pieces must come in order and any bytes left over must be fed again.
 */
#include "base/text_encoding.h"

#include <cstring>

namespace qav {

namespace {

// The top bit of each of the eight bytes in a word: a word ANDed with it is zero only when all
// eight bytes are ASCII, whatever the byte order.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Reads eight bytes from any address; memcpy avoids unaligned loads and aliasing problems. The
// caller must have eight readable bytes at p.
std::uint64_t Word(const unsigned char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// One step over UTF-8: a whole character (`valid`), bytes that cannot be one (`length` of
// them read as one U+FFFD: the longest start of a character they form, at least one byte),
// or the start of a character cut by the end of the bytes (`cut`).
struct Utf8Step {
    // Counted from the step's first byte; for a cut step it is the number of bytes present, not
    // the character's full length.
    int length = 1;
    bool valid = false;
    bool cut = false;
};

// Classifies the character at p, which must be before end. lo and hi bound only the second byte,
// narrowed by the lead byte. A bad continuation ends the step before it, so that byte is read
// again as the start of the next step: E2 28 gives a one-byte invalid step, then 28 as ASCII.
Utf8Step Utf8At(const unsigned char* p, const unsigned char* end) {
    const unsigned c = p[0];
    if (c < 0x80) return {1, true, false};
    int need = 0;
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    // The single lead bytes E0, ED, F0 and F4 are tested before the ranges that contain them, so
    // their narrower second-byte bounds take effect.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c == 0xE0) {
        need = 2;
        lo = 0xA0;  // shorter forms would do
    } else if (c == 0xED) {
        need = 2;
        hi = 0x9F;  // U+D800..U+DFFF are surrogates
    } else if (c >= 0xE1 && c <= 0xEF) {
        need = 2;
    } else if (c == 0xF0) {
        need = 3;
        lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        need = 3;
    } else if (c == 0xF4) {
        need = 3;
        hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {1, false, false};  // 80..C1, F5..FF never start a character
    }
    for (int i = 1; i <= need; ++i) {
        // The bytes end before the character is whole: i bytes are present, so a lone E2 at the
        // end gives {1, false, true}.
        if (p + i >= end) return {i, false, true};
        const unsigned b = p[i];
        if (b < lo || b > hi) return {i, false, false};
        // Only the second byte has a narrowed range; every later continuation byte may be 80..BF.
        lo = 0x80;
        hi = 0xBF;
    }
    return {need + 1, true, false};
}

// Skips ASCII bytes from p, eight at a time where it can.
const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* end) {
    while (end - p >= 8 && (Word(p) & kHighBits) == 0) p += 8;
    while (p < end && *p < 0x80) ++p;
    return p;
}

// Windows-1252 bytes 80..9F; 0 for the five bytes the code page leaves undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// What the first piece with a byte above 0x7F says: kUtf8, kWindows1252, or kDetect when
// its only such bytes are a character cut by the end of the piece.
TextEncoding JudgeEncoding(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::size_t whole = 0;
    std::size_t bad = 0;
    bool cut = false;
    // SkipAscii steps over ASCII, so only non-ASCII characters are counted; a cut character stops
    // the count, and whatever was counted before it still decides.
    for (p = SkipAscii(p, end); p < end; p = SkipAscii(p, end)) {
        const Utf8Step s = Utf8At(p, end);
        if (s.cut) {
            cut = true;
            break;
        }
        if (s.valid) {
            ++whole;
        } else {
            ++bad;
        }
        p += s.length;
    }
    // Nothing but a cut character was found, so the piece says nothing yet.
    if (whole == 0 && bad == 0 && cut) return TextEncoding::kDetect;
    // Ties go to Windows-1252: one valid pair and one bad byte give whole 1 and bad 1, so
    // Windows-1252.
    return whole > bad ? TextEncoding::kUtf8 : TextEncoding::kWindows1252;
}

// The digit of the low four bits only; callers pass v >> 4 for the high digit.
char Hex(unsigned v) {
    return "0123456789ABCDEF"[v & 0xF];
}

}  // namespace

std::string_view TextEncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::kDetect:
            return {};
        case TextEncoding::kUtf8:
            return "UTF-8";
        case TextEncoding::kUtf16Le:
            return "UTF-16LE";
        case TextEncoding::kUtf16Be:
            return "UTF-16BE";
        case TextEncoding::kWindows1252:
            return "Windows-1252";
    }
    // Reached only for a value outside the named enumerators.
    return {};
}

// The key drops hyphens, underscores and spaces and upper-cases ASCII letters, so "utf-16 le" and
// "Utf_16LE" both become UTF16LE. A name made only of those separators leaves the key empty and so
// gives kDetect. On false, out is left unchanged.
bool TextEncodingOf(std::string_view name, TextEncoding& out) {
    std::string key;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (key.empty()) {
        out = TextEncoding::kDetect;
    } else if (key == "UTF8") {
        out = TextEncoding::kUtf8;
    } else if (key == "UTF16LE") {
        out = TextEncoding::kUtf16Le;
    } else if (key == "UTF16BE") {
        out = TextEncoding::kUtf16Be;
    } else if (key == "WINDOWS1252" || key == "CP1252") {
        out = TextEncoding::kWindows1252;
    } else {
        return false;
    }
    return true;
}

// substr keeps short inputs in range: a one-byte start matches nothing and gives the default,
// kDetect with length 0.
ByteOrderMark FindByteOrderMark(std::string_view start) {
    if (start.substr(0, 3) == "\xEF\xBB\xBF") return {TextEncoding::kUtf8, 3};
    if (start.substr(0, 2) == "\xFF\xFE") return {TextEncoding::kUtf16Le, 2};
    if (start.substr(0, 2) == "\xFE\xFF") return {TextEncoding::kUtf16Be, 2};
    return {};
}

bool IsAscii(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    // No early exit per word: the loop stays branch-free, and most blocks are all ASCII.
    std::uint64_t any = 0;
    // Four words per pass; leftover words, then single bytes, are ORed into the same accumulator.
    // Single bytes land in its low byte, whose top bit kHighBits also tests. Empty input gives
    // true.
    for (; end - p >= 32; p += 32) any |= Word(p) | Word(p + 8) | Word(p + 16) | Word(p + 24);
    for (; end - p >= 8; p += 8) any |= Word(p);
    for (; p < end; ++p) any |= *p;
    return (any & kHighBits) == 0;
}

std::size_t ValidUtf8Prefix(std::string_view bytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    for (const unsigned char* p = SkipAscii(begin, end); p < end; p = SkipAscii(p, end)) {
        const Utf8Step s = Utf8At(p, end);
        // Stops at the first character that is invalid or cut by the end, so a trailing partial
        // character is excluded: for 41 C3 the result is 1.
        if (!s.valid) return static_cast<std::size_t>(p - begin);
        p += s.length;
    }
    return bytes.size();
}

// Picks the shortest form by range: U+00E9 is below 0x800, giving C0|3 = C3 and 80|29 = A9.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string DescribeDecodeProblem(const DecodeProblem& problem) {
    // The wording follows the count, so one byte reads in the singular; each byte is written as
    // two upper-case hex digits.
    std::string text = problem.count == 1 ? "byte " : "bytes ";
    for (std::size_t i = 0; i < problem.count; ++i) {
        if (i > 0) text += ' ';
        text += Hex(problem.bytes[i] >> 4);
        text += Hex(problem.bytes[i]);
    }
    text += problem.count == 1 ? " is not " : " are not ";
    text += TextEncodingName(problem.encoding);
    return text;
}

std::size_t TextDecoder::takeByteOrderMark(std::string_view start) {
    const ByteOrderMark mark = FindByteOrderMark(start);
    // Without a mark, the named encoding or kDetect stays as it was.
    if (mark.length > 0) m_encoding = mark.encoding;
    return mark.length;
}

void TextDecoder::replace(const unsigned char* bytes, std::size_t count, std::uint64_t at,
                          std::string& out) {
    DecodeProblem problem;
    problem.offset = at;
    // At most four bytes are kept, the size of bytes; a longer run is recorded by its first four.
    problem.count = static_cast<std::uint8_t>(count < problem.bytes.size() ? count : 4);
    std::memcpy(problem.bytes.data(), bytes, problem.count);
    problem.encoding = m_encoding;
    // `at` is passed before the U+FFFD is appended, so the offset is where the replacement starts.
    m_problems.push_back(problem);
    out += kReplacementCharacter;
}

std::size_t TextDecoder::decode(std::string_view in, bool last, std::string& out, bool& asIs) {
    asIs = false;
    if (m_encoding == TextEncoding::kDetect) {
        // While nothing is known, an ASCII piece passes through as it stands and leaves the
        // encoding undecided.
        if (IsAscii(in)) {
            asIs = true;
            m_offset += in.size();
            return in.size();
        }
        m_encoding = JudgeEncoding(in);
        if (m_encoding == TextEncoding::kDetect) {
            if (!last) {
                // ASCII up to a character cut by the end of the piece: judged with the
                // next piece.
                const auto* const first = reinterpret_cast<const unsigned char*>(in.data());
                // Only the leading ASCII is used; the caller feeds the cut bytes again at the
                // front of the next piece, where JudgeEncoding sees them whole.
                const auto used =
                    static_cast<std::size_t>(SkipAscii(first, first + in.size()) - first);
                asIs = true;
                m_offset += used;
                return used;
            }
            m_encoding = TextEncoding::kUtf8;  // the text ends inside its first character
        }
    }
    // Lets the offset advance by what is appended here when the bytes are not used as they stand.
    const std::size_t before = out.size();
    std::size_t used = 0;
    switch (m_encoding) {
        case TextEncoding::kUtf16Le:
        case TextEncoding::kUtf16Be:
            used = decodeUtf16(in, last, out);
            break;
        case TextEncoding::kWindows1252:
            // ASCII bytes are the same in Windows-1252 and UTF-8, so an all-ASCII piece needs no
            // copy.
            if (IsAscii(in)) {
                asIs = true;
                used = in.size();
            } else {
                used = decodeWindows1252(in, out);
            }
            break;
        default:
            used = decodeUtf8(in, last, out, asIs);
            break;
    }
    // As-is bytes are the decoded bytes, so their count is the decoded length; otherwise the
    // growth of out is.
    m_offset += asIs ? used : out.size() - before;
    return used;
}

std::size_t TextDecoder::decodeUtf8(std::string_view in, bool last, std::string& out, bool& asIs) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const end = begin + in.size();
    // Fast path: a fully valid piece, or one cut only at its end, is handed back untouched.
    const std::size_t valid = ValidUtf8Prefix(in);
    if (valid == in.size()) {
        asIs = true;
        return valid;
    }
    if (!last && Utf8At(begin + valid, end).cut) {
        asIs = true;  // only the last character is cut: it comes again with the next piece
        return valid;
    }
    // Bytes that do not decode: the piece is copied with each of them replaced.
    const std::uint64_t base = m_offset - out.size();
    out.append(in.data(), valid);
    const unsigned char* p = begin + valid;
    while (p < end) {
        const unsigned char* const ascii = SkipAscii(p, end);
        out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(ascii - p));
        p = ascii;
        if (p == end) break;
        const Utf8Step s = Utf8At(p, end);
        // A character cut by the end waits for the next piece; with last it falls through to
        // become one U+FFFD.
        if (s.cut && !last) break;
        if (s.valid) {
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(s.length));
        } else {
            replace(p, static_cast<std::size_t>(s.length), base + out.size(), out);
        }
        p += s.length;
    }
    return static_cast<std::size_t>(p - begin);
}

std::size_t TextDecoder::decodeWindows1252(std::string_view in, std::string& out) {
    const std::uint64_t base = m_offset - out.size();
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const end = p + in.size();
    while (p < end) {
        const unsigned char* const ascii = SkipAscii(p, end);
        out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(ascii - p));
        for (p = ascii; p < end && *p >= 0x80; ++p) {
            // Bytes A0..FF are the same code points (0xE9 is U+00E9, appended as C3 A9); only
            // 80..9F go through the table.
            const char32_t c = *p >= 0xA0 ? char32_t{*p} : char32_t{kCp1252High[*p - 0x80]};
            if (c == 0) {
                replace(p, 1, base + out.size(), out);
            } else {
                AppendUtf8(c, out);
            }
        }
    }
    // Every byte is one character, so nothing is ever left over.
    return in.size();
}

std::size_t TextDecoder::decodeUtf16(std::string_view in, bool last, std::string& out) {
    const std::uint64_t base = m_offset - out.size();
    const bool le = m_encoding == TextEncoding::kUtf16Le;
    const auto* const begin = reinterpret_cast<const unsigned char*>(in.data());
    const auto* p = begin;
    const auto* const end = begin + in.size();
    // Reads one 16-bit unit in the decoder's byte order.
    auto unit = [le](const unsigned char* u) -> char32_t {
        return le ? char32_t(u[0] | (u[1] << 8)) : char32_t((u[0] << 8) | u[1]);
    };
    // Worst case: each two-byte unit becomes three UTF-8 bytes, 1.5 times the input; a surrogate
    // pair's four bytes become four.
    out.reserve(out.size() + in.size() + in.size() / 2);
    while (end - p >= 2) {
        const char32_t u = unit(p);
        if (u < 0x80) {
            out += static_cast<char>(u);
            p += 2;
            continue;
        }
        if (u < 0xD800 || u > 0xDFFF) {
            AppendUtf8(u, out);
            p += 2;
            continue;
        }
        // A high surrogate needs the next unit. If that unit is not a low surrogate, only the high
        // one is replaced and the next unit is read on its own.
        if (u <= 0xDBFF) {
            if (end - p < 4) {
                if (!last) return static_cast<std::size_t>(p - begin);  // its pair comes next
            } else {
                const char32_t low = unit(p + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                    AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
                    p += 4;
                    continue;
                }
            }
        }
        // A surrogate without its pair.
        replace(p, 2, base + out.size(), out);
        p += 2;
    }
    // An odd byte left over waits for the next piece unless this one is the last.
    if (p < end) {
        if (!last) return static_cast<std::size_t>(p - begin);
        replace(p, 1, base + out.size(), out);  // an odd byte at the end of the text
        ++p;
    }
    return static_cast<std::size_t>(p - begin);
}

}  // namespace qav
