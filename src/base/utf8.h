#pragma once

#include <string_view>

namespace qav {

// v is well-formed UTF-8: no stray continuation byte, no sequence cut short, no overlong
// form, no surrogate, nothing above U+10FFFF. ASCII text is.
bool IsValidUtf8(std::string_view v);

}  // namespace qav
