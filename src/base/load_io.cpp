#include "base/load_io.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace qav {

LineEndConversion ConvertLfToCrLf(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (CheckInputFile(from) != InputFileKind::kRegular) return kConversionSourceNotRead;
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(from.c_str(), "rb"));
    if (!in) return kConversionSourceNotRead;
    LineWriter out;
    if (!out.create(to)) return kConversionCopyNotWritten;

    std::vector<char> block(LineReader::kDefaultBlockBytes);
    std::string converted;
    converted.reserve(block.size() + block.size() / 8);
    char last = '\0';  // the last byte copied, carried across blocks
    bool any = false;
    bool readFailed = false;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got == 0) {
            readFailed = std::ferror(in.get()) != 0;
            break;
        }
        converted.clear();
        const char* p = block.data();
        const char* const end = p + got;
        while (p < end) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* stop = nl == nullptr ? end : static_cast<const char*>(nl);
            converted.append(p, stop);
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
    if (any && last != '\n') out.write(last == '\r' ? "\n" : "\r\n");
    const bool written = out.close();
    if (readFailed || !written) {
        std::filesystem::remove(to, ec);
        return readFailed ? kConversionSourceNotRead : kConversionCopyNotWritten;
    }
    return kConversionDone;
}

}  // namespace qav
