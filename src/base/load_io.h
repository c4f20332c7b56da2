#pragma once

#include <string>

// An export is read, and its load log and copy are written, with these.
#include "base/line_reader.h"
#include "base/line_writer.h"
#include "base/pumped_wait.h"
#include "base/text_encoding.h"

namespace qav {

// Results of ConvertLfToCrLf.
enum LineEndConversion : int {
    kConversionDone = 0,
    kConversionSourceNotRead = 1,
    kConversionCopyNotWritten = 2,
};

// Writes a copy of `from` to `to` in which every line ends in exactly one CR LF: an LF
// without a CR before it becomes CR LF, a CR LF stays as it is, and a last line without
// a line end gets one. All other bytes are copied unchanged. A file in UTF-16 (it starts
// with a UTF-16 byte-order mark, or has none and `encoding` names UTF-16) is converted by
// its two-byte characters, so that the copy is UTF-16 too. On failure the copy is removed,
// so a half-written copy is never read. A large export takes a while: `whileWaiting` is
// called after every block and while the copy is emptied and closed.
LineEndConversion ConvertLfToCrLf(const std::string& from, const std::string& to,
                                  TextEncoding encoding = TextEncoding::kDetect,
                                  const WhileWaiting& whileWaiting = nullptr);

}  // namespace qav
