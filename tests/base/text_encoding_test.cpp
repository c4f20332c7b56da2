/*
 * Tests the text encoding helpers: reading and writing encoding names, finding byte order marks,
 * checking ASCII and UTF-8 validity, encoding code points as UTF-8, and TextDecoder. TextDecoder
 * turns bytes in a named or detected encoding into UTF-8, putting U+FFFD in place of bad input and
 * recording each problem. DecodeAll drives the decoder the way the line reader does: the mark is
 * taken off first, and each decode call reports how many bytes it used. The rest is carried to the
 * front of the next piece. Cases are decoded whole and in small pieces, so a character cut at a
 * piece edge must give the same result.
 */
#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>


namespace qav {
namespace {

using namespace std::string_literals;

// What a whole text decodes to, the text handed over in pieces of `piece` bytes (0: all
// at once) the way the line reader hands over its blocks: the bytes a piece leaves unused
// come again in front of the next one.
struct Decoded {
    std::string text;
    std::vector<DecodeProblem> problems;
    TextEncoding encoding = TextEncoding::kDetect;
};
// A piece of 0 makes a single decode call over all the bytes, marked last. Any other size feeds
// the bytes in steps of at most that many, plus whatever the previous call left unused.
Decoded DecodeAll(TextEncoding named, std::string_view bytes, std::size_t piece = 0) {
    TextDecoder decoder(named);
    Decoded d;
    // takeByteOrderMark returns the mark's length. Removing those bytes here keeps the mark out of
    // the decoded text, as the UTF-8 mark case expects.
    bytes.remove_prefix(decoder.takeByteOrderMark(bytes));
    std::string carry;
    std::size_t at = 0;
    for (;;) {
        // For 7 bytes in pieces of 3, the new byte counts are 3, 3 and 1. A piece of 0 takes
        // everything left.
        const std::size_t n = piece == 0 ? bytes.size() - at : std::min(piece, bytes.size() - at);
        const std::string in = carry + std::string(bytes.substr(at, n));
        at += n;
        // Empty input is last on the first pass, so the loop still makes exactly one call.
        const bool last = at == bytes.size();
        std::string out;
        bool asIs = false;
        // When asIs is set, the used bytes of in pass through unchanged and out is ignored. This
        // is how undecided ASCII and UTF-8 text comes back.
        const std::size_t used = decoder.decode(in, last, out, asIs);
        d.text += asIs ? in.substr(0, used) : out;
        // Bytes the decoder did not use, such as the start of a cut character, are fed again in
        // front of the next piece.
        carry = in.substr(used);
        if (last) {
            // On the last call every byte must be used. A character cut by the end of the text is
            // therefore replaced, not held back, as with the trailing C3 at offset 20.
            EXPECT_TRUE(carry.empty());
            break;
        }
    }
    d.problems = decoder.problems();
    d.encoding = decoder.encoding();
    return d;
}

// A problem as "<offset>:<hex bytes>" for comparing.
std::vector<std::string> ProblemTexts(const std::vector<DecodeProblem>& problems) {
    std::vector<std::string> out;
    for (const DecodeProblem& p : problems) {
        // The offset is where the U+FFFD stands in the decoded text, not in the input. In the
        // bad-sequences case, C3 at input byte 1 gives offset 1. E2 82 at input bytes 4 and 5 give
        // offset 6, because the earlier replacement took three bytes in place of one.
        out.push_back(std::to_string(p.offset) + ":" + DescribeDecodeProblem(p));
    }
    return out;
}

TEST(TextEncodingTest, NamesAConfigurationMayUse) {
    struct Case {
        const char* name;
        bool known;
        TextEncoding encoding;
    };
    // An empty name is known and means detect. Spellings with and without the hyphen, and in
    // either case, are accepted. UTF-16 without a byte order and latin1 are refused.
    const Case cases[] = {
        {"", true, TextEncoding::kDetect},
        {"UTF-8", true, TextEncoding::kUtf8},
        {"utf8", true, TextEncoding::kUtf8},
        {"UTF-16LE", true, TextEncoding::kUtf16Le},
        {"utf-16be", true, TextEncoding::kUtf16Be},
        {"Windows-1252", true, TextEncoding::kWindows1252},
        {"CP1252", true, TextEncoding::kWindows1252},
        {"UTF-16", false, TextEncoding::kDetect},
        {"latin1", false, TextEncoding::kDetect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEncoding e = TextEncoding::kDetect;
        EXPECT_EQ(TextEncodingOf(c.name, e), c.known);
        if (c.known) {
            EXPECT_EQ(e, c.encoding);
            // The name written back is read as the same encoding.
            TextEncoding again = TextEncoding::kUtf8;
            // The name written for each known encoding, including kDetect, must be read back as
            // the same encoding.
            EXPECT_TRUE(TextEncodingOf(TextEncodingName(e), again));
            EXPECT_EQ(again, e);
        }
    }
}

TEST(TextEncodingTest, ByteOrderMarks) {
    struct Case {
        std::string start;
        TextEncoding encoding;
        std::size_t length;
    };
    // A byte order mark must be whole to count: the first two bytes of the UTF-8 mark, or one byte
    // of a UTF-16 mark, give no mark and length 0.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "dn: x",
         TextEncoding::kUtf8, 3},
        {"\xFF\xFEu\0"s, TextEncoding::kUtf16Le, 2},
        {"\xFE\xFF\0u"s, TextEncoding::kUtf16Be, 2},
        {"\xEF\xBB", TextEncoding::kDetect, 0},  // cut short: no mark
        {"\xFF", TextEncoding::kDetect, 0},
        {"uid,cn", TextEncoding::kDetect, 0},
        {"", TextEncoding::kDetect, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.start));
        const ByteOrderMark m = FindByteOrderMark(c.start);
        EXPECT_EQ(m.encoding, c.encoding);
        EXPECT_EQ(m.length, c.length);
    }
}

TEST(TextEncodingTest, AsciiAndValidUtf8) {
    struct Case {
        std::string bytes;
        bool ascii;
        std::size_t validPrefix;
    };
    // validPrefix is the length of the longest valid UTF-8 start. In "caf\xE9 ok" it stops at 3
    // before the Windows-1252 byte. A three-byte sequence cut off at the end is left out of the
    // prefix, giving 8. The last two cases put the bad byte after whole eight-byte runs.
    const Case cases[] = {
        {"", true, 0},
        {"plain ASCII text, longer than one word of eight bytes", true, 53},
        {"Jos\xC3\xA9", false, 5},
        {"\xE2\x82\xAC 20", false, 6},               // euro sign
        {"\xF0\x9F\x98\x80!", false, 5},             // four bytes
        {"caf\xE9 ok", false, 3},                    // Windows-1252 e-acute
        {"ab\xC0\x80", false, 2},                    // overlong NUL
        {"ab\xE0\x80\x80", false, 2},                // overlong three-byte form
        {"\xED\xA0\x80", false, 0},                  // a surrogate
        {"x\xF4\x90\x80\x80", false, 1},             // above U+10FFFF
        {"x\xF5\x80\x80\x80", false, 1},             // never a first byte
        {"abcdefgh\xC3", false, 8},                  // cut at the end
        {"abcdefghijklmnopq\x80rs", false, 17},      // a lone continuation byte
        {std::string(64, 'a') + "\xFF", false, 64},  // after whole words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(IsAscii(c.bytes), c.ascii);
        EXPECT_EQ(ValidUtf8Prefix(c.bytes), c.validPrefix);
        // Whole-text validity must agree with the prefix covering every byte.
        EXPECT_EQ(IsValidUtf8(c.bytes), c.validPrefix == c.bytes.size());
    }
}

TEST(TextEncodingTest, AppendUtf8OfEveryLength) {
    struct Case {
        char32_t c;
        std::string utf8;
    };
    // Cases include the largest two-byte value 0x7FF, the replacement character the decoder
    // writes, and the largest code point 0x10FFFF.
    const Case cases[] = {{U'A', "A"},
                          {0xE9, "\xC3\xA9"},
                          {0x7FF, "\xDF\xBF"},
                          {0x20AC, "\xE2\x82\xAC"},
                          {0xFFFD, "\xEF\xBF\xBD"},
                          {0x1F600, "\xF0\x9F\x98\x80"},
                          {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        std::string out;
        AppendUtf8(c.c, out);
        EXPECT_EQ(out, c.utf8);
    }
}

// Every conversion, each text decoded whole and in pieces of 1, 2, 3 and 5 bytes: the
// pieces cut characters everywhere, and the result must not change.
TEST(TextEncodingTest, DecodesToUtf8WithProblemsReplacedAndNamed) {
    struct Case {
        const char* what;
        TextEncoding named;
        std::string bytes;
        std::string text;
        TextEncoding found;
        std::vector<std::string> problems;  // "<offset of U+FFFD>:<description>"
        // Found over the whole text only: a small first piece would decide otherwise.
        bool wholeOnly = false;
    };
    const Case cases[] = {
        {"ASCII stays undecided",
         TextEncoding::kDetect,
         "uid,cn\r\n",
         "uid,cn\r\n",
         TextEncoding::kDetect,
         {}},
        {"UTF-8 found",
         TextEncoding::kDetect,
         "Jos\xC3\xA9,\xC5\x81ukasz",
         "Jos\xC3\xA9,\xC5\x81ukasz",
         TextEncoding::kUtf8,
         {}},
        {"UTF-8 mark dropped",
         TextEncoding::kDetect,
         "\xEF\xBB\xBFroot:x",
         "root:x",
         TextEncoding::kUtf8,
         {}},
        {"Windows-1252 found",
         TextEncoding::kDetect,
         "M\xFCller \x80 \x9C\xFF",
         "M\xC3\xBCller \xE2\x82\xAC \xC5\x93\xC3\xBF",
         TextEncoding::kWindows1252,
         {}},
        // A valid UTF-8 pair by chance ("Ã©") among Windows-1252 letters: the count decides.
        {"Windows-1252 with a UTF-8 pair by chance",
         TextEncoding::kDetect,
         "\xC3\xA9 caf\xE9 na\xEFve",
         "\xC3\x83\xC2\xA9 caf\xC3\xA9 na\xC3\xAFve",
         TextEncoding::kWindows1252,
         {},
         true},
        // One stray byte in a UTF-8 text is a problem, not a reason to read it otherwise.
        {"UTF-8 with a stray byte",
         TextEncoding::kDetect,
         "Jos\xC3\xA9 Ren\xC3\xA9\n\xE9t\xC3\xA9",
         "Jos\xC3\xA9 Ren\xC3\xA9\n\xEF\xBF\xBDt\xC3\xA9",
         TextEncoding::kUtf8,
         {"12:byte E9 is not UTF-8"}},
        {"UTF-8 named, bad sequences",
         TextEncoding::kUtf8,
         "a\xC3(b\xE2\x82z\xED\xA0\x80"
         "c\xC3",
         "a\xEF\xBF\xBD(b\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "c\xEF\xBF\xBD",
         TextEncoding::kUtf8,
         {"1:byte C3 is not UTF-8", "6:bytes E2 82 are not UTF-8", "10:byte ED is not UTF-8",
          "13:byte A0 is not UTF-8", "16:byte 80 is not UTF-8", "20:byte C3 is not UTF-8"}},
        {"Windows-1252 named, undefined bytes",
         TextEncoding::kWindows1252,
         "\x81x\x8D\x8F\x90\x9D\x9F",
         "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xC5\xB8",
         TextEncoding::kWindows1252,
         {"0:byte 81 is not Windows-1252", "4:byte 8D is not Windows-1252",
          "7:byte 8F is not Windows-1252", "10:byte 90 is not Windows-1252",
          "13:byte 9D is not Windows-1252"}},
        {"Windows-1252 named, text that is valid UTF-8",
         TextEncoding::kWindows1252,
         "Jos\xC3\xA9",
         "Jos\xC3\x83\xC2\xA9",
         TextEncoding::kWindows1252,
         {}},
        {"UTF-16LE mark",
         TextEncoding::kDetect,
         "\xFF\xFEJ\0o\0s\0\xE9\0\n\0"s,
         "Jos\xC3\xA9\n",
         TextEncoding::kUtf16Le,
         {}},
        {"UTF-16BE mark",
         TextEncoding::kDetect,
         "\xFE\xFF\0J\0o\0s\0\xE9\0\n"s,
         "Jos\xC3\xA9\n",
         TextEncoding::kUtf16Be,
         {}},
        {"UTF-16LE named, no mark",
         TextEncoding::kUtf16Le,
         "\x41\x01\x20\x20"s,
         "\xC5\x81\xE2\x80\xA0",
         TextEncoding::kUtf16Le,
         {}},
        {"mark before a name",
         TextEncoding::kWindows1252,
         "\xFE\xFF\0J"s,
         "J",
         TextEncoding::kUtf16Be,
         {}},
        {"surrogate pair",
         TextEncoding::kUtf16Le,
         "\x3D\xD8\x00\xDE!\0"s,
         "\xF0\x9F\x98\x80!",
         TextEncoding::kUtf16Le,
         {}},
        {"unpaired surrogates and an odd byte",
         TextEncoding::kUtf16Le,
         "\x3D\xD8x\0\x00\xDEy\0z"s,
         "\xEF\xBF\xBDx\xEF\xBF\xBDy\xEF\xBF\xBD",
         TextEncoding::kUtf16Le,
         {"0:bytes 3D D8 are not UTF-16LE", "4:bytes 00 DE are not UTF-16LE",
          "8:byte 7A is not UTF-16LE"}},
        {"high surrogate at the end",
         TextEncoding::kUtf16Be,
         "\0a\xD8\x3D"s,
         "a\xEF\xBF\xBD",
         TextEncoding::kUtf16Be,
         {"1:bytes D8 3D are not UTF-16BE"}},
        {"NUL bytes pass", TextEncoding::kDetect, "a\0b"s, "a\0b"s, TextEncoding::kDetect, {}},
    };
    for (const Case& c : cases) {
        // Pieces of 1, 2, 3 and 5 bytes cut multi-byte characters and surrogate pairs at many
        // different points. The result must match the whole-text decode.
        for (const std::size_t piece : {0, 1, 2, 3, 5}) {
            // The first piece holding a byte above 0x7F decides the encoding. In the chance-pair
            // case a small first piece would hold only the valid pair C3 A9 and decide UTF-8. Only
            // the whole text lets the Windows-1252 letters outnumber it.
            if (c.wholeOnly && piece != 0) continue;
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            const Decoded d = DecodeAll(c.named, c.bytes, piece);
            EXPECT_EQ(d.text, c.text);
            EXPECT_EQ(d.encoding, c.found);
            EXPECT_EQ(ProblemTexts(d.problems), c.problems);
        }
    }
}

// The first piece holding a byte above 0x7F decides, over all of it; a character cut by
// the end of that piece waits for the next.
TEST(TextEncodingTest, DetectionWaitsForACutFirstCharacter) {
    TextDecoder decoder;
    std::string out;
    bool asIs = false;
    // The C3 is cut by the piece end, so it is left unused and detection waits rather than
    // deciding on the bytes seen so far.
    EXPECT_EQ(decoder.decode("abc\xC3", false, out, asIs), 3U);
    EXPECT_TRUE(asIs);
    EXPECT_EQ(decoder.encoding(), TextEncoding::kDetect);
    // The caller feeds the unused C3 again, as DecodeAll does. With the whole character present,
    // the text is found to be UTF-8 and passed through as it is.
    EXPECT_EQ(decoder.decode("\xC3\xA9z", false, out, asIs), 3U);
    EXPECT_TRUE(asIs);
    EXPECT_EQ(decoder.encoding(), TextEncoding::kUtf8);
    // With asIs set, the decoder writes nothing to out.
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace qav
