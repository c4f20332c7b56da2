#include "project/tag_scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace qav {
namespace {

struct Case {
    std::string line;
    std::string tag;
    std::string value;
    std::string attr1Name = {};
    std::string attr1Value = {};
    std::string attr2Name = {};
    std::string attr2Value = {};
};

void ExpectScan(const Case& c) {
    const TagLine t = ScanTagLine(c.line);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.tag, c.tag);
    EXPECT_EQ(t.value, c.value);
    EXPECT_EQ(t.attr1Name, c.attr1Name);
    EXPECT_EQ(t.attr1Value, c.attr1Value);
    EXPECT_EQ(t.attr2Name, c.attr2Name);
    EXPECT_EQ(t.attr2Value, c.attr2Value);
}

TEST(TagScannerTest, ElementsTheReadersRelyOn) {
    const Case cases[] = {
        {"<a>text</a>", "a", "text"},
        {"<qav_project_Name>HR Pilot</qav_project_Name>", "qav_project_Name", "HR Pilot"},
        {"<a x=\"1\">", "a", "", "x", "1"},
        {"<qav_project projno=\"P1\">", "qav_project", "", "projno", "P1"},
        {"</a>", "a", ""},
        {"<a>", "a", ""},
        {"<a/>", "a", ""},
        {"<si></si>", "si", ""},
        // The closing tag's name is not checked.
        {"<a>text</b>", "a", "text"},
        // A blank ends the tag name; a lone word after it is no attribute.
        {"<a b>", "a", ""},
        // "/" after ">" is kept: paths and URLs survive.
        {"<qav-proj-path>/projects/HR/</qav-proj-path>", "qav-proj-path", "/projects/HR/"},
        {"<a>http://host/x</a>", "a", "http://host/x"},
        // Blanks inside a value are kept.
        {"<a> x  y </a>", "a", " x  y "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectScan(c);
    }
}

TEST(TagScannerTest, AttributeQuirks) {
    const Case cases[] = {
        // The second attribute's name starts with the separating blank.
        {"<a x=\"1\" y=\"2\">", "a", "", "x", "1", " y", "2"},
        {"<qav-rule name=\"matching\">", "qav-rule", "", "name", "matching"},
        // An unquoted value is not captured (the matching-rule file writes MatchNo=M).
        {"<attr-name class-name=\"User\" MatchNo=5>", "attr-name", "", "class-name", "User",
         " MatchNo", ""},
        {"<a x=1>", "a", "", "x", ""},
        // "/" inside a tag is dropped, also inside an attribute value.
        {"<a x=\"/p/q\">", "a", "", "x", "pq"},
        // A quoted value runs over ">", but ">" itself never reaches an output.
        {"<a x=\"1>2\">", "a", "", "x", "12"},
        // "=" in the value of an element with attributes ends a second attribute name.
        {"<a x=\"1\">v=w</a>", "a", "w", "x", "1", "v", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectScan(c);
    }
}

TEST(TagScannerTest, ValueQuirks) {
    const Case cases[] = {
        // Indentation becomes the start of the tag, so no known tag matches.
        {"  <a>text</a>", "  a", "text"},
        {"\t<a>text</a>", "\ta", "text"},
        // "=" stays in the value of an element without attributes.
        {"<a>x=y</a>", "a", "x=y"},
        {"<a>=</a>", "a", "="},
        // A value is cut at "<".
        {"<a>p<q</a>", "a", "p"},
        {"<a>1 < 2</a>", "a", "1 "},
        // Double quotes vanish; the text around them stays.
        {"<a>Acme \"North\" Ltd</a>", "a", "Acme North Ltd"},
        {"<a>say \"hi</a>", "a", "say hi"},
        {"<a x=\"1\">say \"hi\"</a>", "a", "say hi", "x", "1"},
        {"<h>\"cn\",\"mail\",\"sn\"</h>", "h", "cn,mail,sn"},
        // The value is taken at the "<" of the closing tag: without one there is none.
        {"<a>text", "a", ""},
        // Character 19 ends the scan; what was collected so far is not taken.
        {"<a>te\x13st</a>", "a", ""},
        {"<a\x13>text</a>", "", ""},
        {"\x13<a>text</a>", "", ""},
        // Bytes of any value pass through unchanged.
        {"<a>\x01\x7f\x80\xe9\xff</a>", "a", "\x01\x7f\x80\xe9\xff"},
        {std::string("<a>x\0y</a>", 10), "a", std::string("x\0y", 3)},
        // Lines without an element give nothing.
        {"plain text", "", ""},
        {"  ", "", ""},
        {">>>", "", ""},
        {"<<<", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectScan(c);
    }
}

TEST(TagScannerTest, BlankLinesHaveStatus255AndNoOutput) {
    for (const char* line : {"", " ", "\t", "null", "\\N"}) {
        SCOPED_TRACE(line);
        const TagLine t = ScanTagLine(line);
        EXPECT_EQ(t.status, 255);
        EXPECT_TRUE(t.tag.empty() && t.value.empty() && t.attr1Name.empty() &&
                    t.attr1Value.empty() && t.attr2Name.empty() && t.attr2Value.empty());
    }
}

TEST(TagScannerTest, LongLineScannedWhole) {
    const std::string big(1 << 20, 'x');
    const TagLine t = ScanTagLine("<a>" + big + "</a>");
    EXPECT_EQ(t.tag, "a");
    EXPECT_EQ(t.value, big);
}

}  // namespace
}  // namespace qav
