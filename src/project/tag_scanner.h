#pragma once

#include <string>
#include <string_view>

namespace qav {

// What ScanTagLine made of a line.
enum TagLineStatus : int {
    kTagLineScanned = 0,
    kTagLineBlank = 255,  // the line is blank (IsBlank)
};

// One line of a project file split into its element: `<tag a1="v1" a2="v2">value</tag>`.
struct TagLine {
    std::string tag;
    std::string value;
    std::string attr1Name;
    std::string attr1Value;
    // Starts with the blank that separates it from the first attribute (" b").
    std::string attr2Name;
    std::string attr2Value;
    TagLineStatus status = kTagLineScanned;
};

// The one-line element scanner of every project file reader (and of the XML export
// reader). It is a character state machine, not an XML parser, and the stored files rely
// on its quirks:
//   - characters before the first "<" become the start of the tag, so indented lines match
//     no known tag;
//   - a value ends at the next "<" and double quotes never reach any output;
//   - an unquoted attribute value is not captured; "=" stays in a value unless the element
//     has attributes;
//   - a character with code 19 ends the scan (what follows it is ignored);
//   - a value is taken only when the "<" of the closing tag is reached.
TagLine ScanTagLine(std::string_view line);

}  // namespace qav
