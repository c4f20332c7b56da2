#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qav {

// Inside the program every text is UTF-8. Exports come in UTF-8 (with or without a
// byte-order mark), UTF-16 with a mark, or Windows-1252; they are converted as they are read.
enum class TextEncoding : std::uint8_t {
    kDetect,  // found from the bytes: the mark, else valid UTF-8, else Windows-1252
    kUtf8,
    kUtf16Le,
    kUtf16Be,
    kWindows1252,
};

// "UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1252"; empty for kDetect.
std::string_view TextEncodingName(TextEncoding encoding);
// The encoding a configuration names: the names above in any letter case, with or without
// the hyphen, and "CP1252"; an empty name is kDetect. False for any other name.
bool TextEncodingOf(std::string_view name, TextEncoding& out);

// The byte-order mark a text starts with: EF BB BF (UTF-8), FF FE (UTF-16 LE) or FE FF
// (UTF-16 BE); kDetect and length 0 when there is none.
struct ByteOrderMark {
    TextEncoding encoding = TextEncoding::kDetect;
    std::size_t length = 0;
};
ByteOrderMark FindByteOrderMark(std::string_view start);

// No byte has its high bit set (tested eight bytes at a time).
bool IsAscii(std::string_view bytes);
// The length of the longest start of `bytes` made of whole, valid UTF-8 characters
// (shortest forms only, no surrogates, nothing above U+10FFFF).
std::size_t ValidUtf8Prefix(std::string_view bytes);
// `bytes` is well-formed UTF-8 throughout (ASCII text is).
inline bool IsValidUtf8(std::string_view bytes) {
    return ValidUtf8Prefix(bytes) == bytes.size();
}
// Appends the UTF-8 form of code point `c` (at most U+10FFFF, not a surrogate).
void AppendUtf8(char32_t c, std::string& out);

// UTF-8 of U+FFFD, the character that stands where input bytes did not decode.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Input bytes that did not decode: they read as one U+FFFD.
struct DecodeProblem {
    std::uint64_t offset = 0;  // of the U+FFFD in the decoded text, in bytes from its start
    std::array<unsigned char, 4> bytes{};  // the bytes that did not decode, the first `count`
    std::uint8_t count = 0;
    TextEncoding encoding = TextEncoding::kUtf8;  // what they were read as
};
// "bytes C3 28 are not UTF-8" / "byte 81 is not Windows-1252" / "bytes 00 D8 are not
// UTF-16LE": what a log line says about a problem.
std::string DescribeDecodeProblem(const DecodeProblem& problem);

// Converts a text to UTF-8 piece by piece, as it is read in blocks. The encoding is the one
// named, unless the text starts with a byte-order mark (a mark is certain, a name may be
// stale); with none named and no mark it is found from the first piece that holds a byte
// above 0x7F: UTF-8 when that piece holds more whole UTF-8 characters of two to four bytes
// than bytes that cannot be UTF-8, else Windows-1252. Counting over the whole piece (a block
// of a megabyte) rather than judging the first such character keeps a Windows-1252 export
// whose first accented letters happen to form a valid UTF-8 pair ("Ã©") from being read
// as UTF-8, and a UTF-8 export with one stray byte from being read as Windows-1252.
// Bytes that do not decode become U+FFFD, each recorded as a DecodeProblem.
class TextDecoder {
public:
    explicit TextDecoder(TextEncoding named = TextEncoding::kDetect) : m_encoding(named) {}

    // Given the first bytes of the text: the length of its byte-order mark, which the caller
    // drops; the mark decides the encoding.
    std::size_t takeByteOrderMark(std::string_view start);

    // Decodes the next piece and returns how many of its bytes were used. The rest, the
    // start of a character cut by the end of the piece (at most three bytes), must come
    // again at the front of the next piece; with `last` every byte is used. When the used
    // bytes are UTF-8 as they stand (ASCII, or valid UTF-8 read as UTF-8), `asIs` is set and
    // `out` is untouched, so the caller keeps them without a copy; otherwise their UTF-8 is
    // appended to `out`.
    std::size_t decode(std::string_view in, bool last, std::string& out, bool& asIs);

    // The encoding in use; kDetect while nothing but ASCII has been read.
    TextEncoding encoding() const { return m_encoding; }
    // Problems found so far, in the order of their offsets; the caller may take them away.
    std::vector<DecodeProblem>& problems() { return m_problems; }

private:
    std::size_t decodeUtf8(std::string_view in, bool last, std::string& out, bool& asIs);
    std::size_t decodeWindows1252(std::string_view in, std::string& out);
    std::size_t decodeUtf16(std::string_view in, bool last, std::string& out);
    void replace(const unsigned char* bytes, std::size_t count, std::uint64_t at, std::string& out);

    TextEncoding m_encoding;
    std::uint64_t m_offset = 0;  // decoded bytes handed out so far
    std::vector<DecodeProblem> m_problems;
};

}  // namespace qav
