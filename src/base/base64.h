#pragma once

#include <string>
#include <string_view>

namespace qav {

// Base-64 as LDIF writes it (the standard alphabet, "=" padding, no line breaks): what a
// directory export holds after "attr::" and what a change file must hold for a value that
// is not plain printable ASCII.

// Decodes `text` (blanks and TABs around it ignored) into `out`. False, with `out` left
// empty, when it is not base-64: a length that is not a multiple of four, a byte outside
// the alphabet, or padding anywhere but at the very end.
bool DecodeBase64(std::string_view text, std::string& out);
// The base-64 form of `bytes`, padded with "=".
std::string EncodeBase64(std::string_view bytes);
// The same appended to out.
void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace qav
