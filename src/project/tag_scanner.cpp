#include "project/tag_scanner.h"

#include "base/text.h"

namespace qav {

namespace {

// Ends the scan after it has been appended.
constexpr char kStopChar = '\x13';

}  // namespace

TagLine ScanTagLine(std::string_view line) {
    TagLine out;
    if (IsBlank(line)) {
        out.status = kTagLineBlank;
        return out;
    }

    std::string buffer;
    int angles = 0;             // "<" seen: 0, 1 or 2
    bool opened = false;        // the first "<" was seen
    bool tagDone = false;       // the tag name is complete
    bool attributes = false;    // the tag name ended at a blank: attributes follow
    bool firstEquals = false;   // "=" of the first attribute seen
    bool secondAttr = false;    // now collecting the second attribute's name
    bool secondEquals = false;  // "=" of the second attribute seen
    bool afterClose = false;    // the last of "<" and ">" was ">"
    bool slash = false;         // a "/" was seen inside a tag (closing or empty element)
    bool quoteOpen = false;     // inside a quoted attribute value
    bool firstQuote = false;    // the first attribute value was opened
    bool firstValueDone = false;
    bool secondQuote = false;  // the second attribute value was opened
    bool secondValueDone = false;
    bool done = false;  // the element is complete: stop

    for (std::size_t i = 0; i < line.size() && !done; ++i) {
        const char c = line[i];
        switch (c) {
            case '<':
                if (angles == 0) {
                    opened = true;
                    angles = 1;
                } else if (angles == 1) {
                    out.value = buffer;
                    buffer.clear();
                    done = true;
                    angles = 2;
                }
                afterClose = false;
                break;
            case '>':
                if (angles == 1 && opened && !tagDone) {
                    if (slash) done = true;
                    out.tag = buffer;
                    buffer.clear();
                    tagDone = true;
                } else if (angles == 2) {
                    done = true;
                }
                afterClose = true;
                break;
            case '/':
                if (afterClose) {
                    buffer.push_back('/');
                } else {
                    slash = true;
                }
                break;
            case '"':
                // Quotes delimit attribute values only inside a tag's attribute list. Anywhere
                // else they are dropped and the text around them kept: taking them as
                // attribute delimiters there would move the text before a closing quote out
                // of the element's value (a name like Acme "North" Ltd would read back as
                // " Ltd").
                if (!attributes || (afterClose && !quoteOpen)) break;
                if (!quoteOpen) {
                    if (!firstQuote) {
                        firstQuote = true;
                    } else {
                        secondQuote = true;
                    }
                    quoteOpen = true;
                } else {
                    if (firstQuote && !firstValueDone) {
                        out.attr1Value = buffer;
                        buffer.clear();
                        firstValueDone = true;
                    } else if (secondQuote && !secondValueDone) {
                        out.attr2Value = buffer;
                        buffer.clear();
                        secondValueDone = true;
                    }
                    quoteOpen = false;
                }
                break;
            case '=':
                if (attributes && !firstEquals) {
                    firstEquals = true;
                    secondAttr = true;
                    out.attr1Name = buffer;
                    buffer.clear();
                } else if (tagDone && !secondAttr) {
                    buffer.push_back('=');
                } else if (secondAttr && !secondEquals) {
                    secondEquals = true;
                    out.attr2Name = buffer;
                    buffer.clear();
                }
                break;
            case ' ':
                if (opened && !tagDone) {
                    tagDone = true;
                    out.tag = buffer;
                    attributes = true;
                    buffer.clear();
                } else {
                    buffer.push_back(' ');
                }
                break;
            default:
                buffer.push_back(c);
                if (c == kStopChar) done = true;
                break;
        }
    }
    return out;
}

}  // namespace qav
