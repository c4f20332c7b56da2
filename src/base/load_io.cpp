/*
 * Copies a text file block by block so that every line ends in CR LF. ConvertLfToCrLf looks for a
 * byte-order mark in the first block only. It then either passes every block to a Utf16LineEnds,
 * which keeps the last two-byte character and any odd byte between calls, or scans the bytes for
 * LF itself, keeping the last byte copied. After the last block the final line end is added, and
 * the copy is removed when reading or writing failed.
 */
#include "base/load_io.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace qav {

namespace {

// The line-end rule of ConvertLfToCrLf for a UTF-16 text, by two-byte characters. `odd`
// holds a byte left over from the last block (blocks have an even size, so only a broken
// file ends with one).
class Utf16LineEnds {
public:
    explicit Utf16LineEnds(bool littleEndian) : m_le(littleEndian) {}

    // A byte left over from the last call is joined in front of this block so that characters stay
    // aligned: of n=5 bytes, the first four are read as two characters and the fifth waits for the
    // next call.
    void convert(const char* p, std::size_t n, std::string& out) {
        std::string joined;
        if (!m_odd.empty()) {
            joined = m_odd + std::string(p, n);
            m_odd.clear();
            p = joined.data();
            n = joined.size();
        }
        const char* const end = p + (n & ~std::size_t{1});
        for (; p < end; p += 2) {
            const char32_t unit = m_le ? char32_t(static_cast<unsigned char>(p[0]) |
                                                  (static_cast<unsigned char>(p[1]) << 8))
                                       : char32_t((static_cast<unsigned char>(p[0]) << 8) |
                                                  static_cast<unsigned char>(p[1]));
            // m_last carries across calls, so a CR ending one block and an LF starting the next
            // still make a single line end.
            if (unit == '\n' && m_last != '\r') put('\r', out);
            out.append(p, 2);
            m_last = unit;
        }
        if ((n & 1) != 0) m_odd.assign(end, 1);
    }
    // The line end of the last line, and a byte left over.
    void finish(std::string& out) {
        // kNothing means no character was ever seen, so an empty text gets no line end.
        if (m_last != '\n' && m_last != kNothing) {
            if (m_last != '\r') put('\r', out);
            put('\n', out);
        }
        out += m_odd;
    }

private:
    static constexpr char32_t kNothing = 0xFFFFFFFF;

    // Writes an ASCII character as one two-byte character in the text's byte order, so CR is 0D 00
    // in little-endian and 00 0D in big-endian.
    void put(char c, std::string& out) const {
        out += m_le ? c : '\0';
        out += m_le ? '\0' : c;
    }

    bool m_le;
    char32_t m_last = kNothing;
    std::string m_odd;
};

}  // namespace

LineEndConversion ConvertLfToCrLf(const std::string& from, const std::string& to,
                                  TextEncoding encoding, const WhileWaiting& whileWaiting) {
    std::error_code ec;
    if (CheckInputFile(from) != InputFileKind::kRegular) return kConversionSourceNotRead;
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(from.c_str(), "rb"));
    if (!in) return kConversionSourceNotRead;
    LineWriter out;
    if (!out.create(to, kPrivateFileMode, whileWaiting)) return kConversionCopyNotWritten;

    std::vector<char> block(LineReader::kDefaultBlockBytes);
    std::string converted;
    // Leaves room for the block plus one added CR per eight bytes, so most blocks need no
    // regrowth.
    converted.reserve(block.size() + block.size() / 8);
    char last = '\0';  // the last byte copied, carried across blocks
    bool any = false;
    bool readFailed = false;
    std::unique_ptr<Utf16LineEnds> utf16;
    for (;;) {
        // Called only between blocks, never before the first read.
        if (any && whileWaiting) whileWaiting();
        const std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got == 0) {
            readFailed = std::ferror(in.get()) != 0;
            break;
        }
        converted.clear();
        if (!any) {
            // Only the first block can hold the mark. A mark found there overrides `encoding`, and
            // its bytes are copied like any others.
            const ByteOrderMark mark = FindByteOrderMark(std::string_view(block.data(), got));
            const TextEncoding used = mark.length > 0 ? mark.encoding : encoding;
            if (used == TextEncoding::kUtf16Le || used == TextEncoding::kUtf16Be) {
                utf16 = std::make_unique<Utf16LineEnds>(used == TextEncoding::kUtf16Le);
            }
        }
        any = true;
        if (utf16) {
            utf16->convert(block.data(), got, converted);
            out.write(converted);
            continue;
        }
        const char* p = block.data();
        const char* const end = p + got;
        while (p < end) {
            // Each pass copies up to the next LF. For "a\nb\r\n", "a" gets a CR before its LF and
            // "b\r" keeps its own CR, giving "a\r\nb\r\n".
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* stop = nl == nullptr ? end : static_cast<const char*>(nl);
            converted.append(p, stop);
            // An empty segment leaves `last` as it was. An LF right after an LF still gets a CR,
            // and a CR ending the previous block still counts for an LF that starts this one.
            if (stop > p) last = stop[-1];
            if (stop == end) break;
            if (last != '\r') converted.push_back('\r');
            converted.push_back('\n');
            last = '\n';
            p = stop + 1;
        }
        any = true;
        out.write(converted);
    }
    // Every line ends in CR LF, the last one too.
    if (utf16) {
        converted.clear();
        utf16->finish(converted);
        out.write(converted);
    } else if (any && last != '\n') {
        // A file ending in a lone CR only needs the LF; an empty file gets nothing.
        out.write(last == '\r' ? "\n" : "\r\n");
    }
    const bool written = out.close(whileWaiting);
    // A read failure is reported ahead of a write failure when both happened.
    if (readFailed || !written) {
        std::filesystem::remove(to, ec);
        return readFailed ? kConversionSourceNotRead : kConversionCopyNotWritten;
    }
    return kConversionDone;
}

}  // namespace qav
