/*
 * Checks the free functions behind schema editing: validating a new grid row, splitting a CSV
 * header line and turning its fields into grid rows, storing masks as one "|"-joined string,
 * filtering pickable file names, defaults per input type, and converting between SchemaGrid rows
 * and SchemaList records. A SchemaGridRow holds name, name reference, type, SV/MV, length and
 * special, in the order the brace initialisers use. Rows whose special is "x" or "X" stay in the
 * grid but are left out of LoadedRowCount. Every test feeds literal inputs so each expected output
 * can be traced by hand.
 */
#include "project/schema_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qav {
namespace {

// Each name is used as both name and name reference, with type CIS, SV, length 128 and no special,
// the same values SchemaFromHeader gives its rows.
SchemaGrid Names(std::initializer_list<const char*> names) {
    SchemaGrid g;
    for (const char* n : names) g.push_back({n, n, "CIS", "SV", "128", ""});
    return g;
}

TEST(SchemaEditTest, NewRowNamesEveryFaultInOneMessageAndRefusesDuplicates) {
    struct Case {
        const char* what;
        SchemaGridRow entry;
        NewSchemaRow::Outcome outcome;
        const char* message;
        SchemaGridRow added;
    };
    // "a*b" is in the grid so that an entry written "a#b" matches it only after "#" is turned into
    // "*".
    const SchemaGrid grid = Names({"uid", "a*b"});
    using O = NewSchemaRow::Outcome;
    // Faults are joined with "|" after one prefix in the order name, type, SV/MV, length. Type "-"
    // is refused but an empty type passes; a length must be numeric ("1.5" passes, "abc" and ""
    // fail); a special of "-" is stored empty. An existing name gives kDuplicate even when its
    // other fields are invalid, compared after "#" becomes "*" and with case kept.
    const Case cases[] = {
        {"blank name, type -, length abc",
         {"", "", "-", "SV", "abc", ""},
         O::kInvalid,
         "Cannot create entry: Invalid Attr/field|Invalid Attr type|Invalid length",
         {}},
        {"all four faults",
         {" ", "", "-", "-", "", ""},
         O::kInvalid,
         "Cannot create entry: Invalid Attr/field|Invalid Attr type|Invalid SV/MV|Invalid length",
         {}},
        {"empty type with a numeric length is accepted",
         {"mail", "m", "", "SV", "64", "MAIL"},
         O::kAdded,
         "",
         {"mail", "m", "", "SV", "64", "MAIL"}},
        {"# becomes *",
         {"c#d", "", "CIS", "MV", "1.5", ""},
         O::kAdded,
         "",
         {"c*d", "", "CIS", "MV", "1.5", ""}},
        {"null special is stored empty",
         {"x", "", "CIS", "SV", "10", "-"},
         O::kAdded,
         "",
         {"x", "", "CIS", "SV", "10", ""}},
        {"existing name",
         {"uid", "", "-", "-", "z", ""},
         O::kDuplicate,
         "Entry already exists",
         {}},
        {"existing after # became *",
         {"a#b", "", "CIS", "SV", "1", ""},
         O::kDuplicate,
         "Entry already exists",
         {}},
        {"names differ by case are two names",
         {"UID", "", "CIS", "SV", "1", ""},
         O::kAdded,
         "",
         {"UID", "", "CIS", "SV", "1", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NewSchemaRow r = CheckNewSchemaRow(grid, c.entry);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, c.message);
        // The returned row is compared only for added entries; for refused ones its contents are
        // not checked.
        if (c.outcome == O::kAdded) {
            EXPECT_EQ(r.row, c.added);
        }
    }
}

TEST(SchemaEditTest, HeaderSplitsOnWholeDelimiterAndDropsQuotes) {
    struct Case {
        const char* what;
        const char* line;
        const char* delim;
        std::vector<std::string> fields;
    };
    // Quotes are stripped rather than honoured, so a delimiter inside quotes still splits; a
    // trailing delimiter yields an empty last field, and an empty line gives one empty field, not
    // none.
    const Case cases[] = {
        {"plain", "uid,givenName,sn,mail", ",", {"uid", "givenName", "sn", "mail"}},
        {"quotes removed, a quoted delimiter still splits",
         "\"uid\",\"a,b\"",
         ",",
         {"uid", "a", "b"}},
        {"trailing delimiter gives an empty last field", "a;b;", ";", {"a", "b", ""}},
        {"tab", "a\tb", "\t", {"a", "b"}},
        {"a delimiter of two characters never splits", "a,,b", ",,", {"a,,b"}},
        {"empty line is one empty field", "", ",", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitCsvHeader(c.line, c.delim), c.fields);
    }
    const std::string longField(300, 'q');
    // A field of 300 bytes comes back cut to kHeaderFieldBound; only its size is checked.
    EXPECT_EQ(SplitCsvHeader(longField + ",x", ",").front().size(), kHeaderFieldBound);
}

TEST(SchemaEditTest, HeaderFieldsBecomeUniqueRowsWithSpecials) {
    struct Case {
        const char* what;
        std::vector<std::string> fields;
        int code;
        std::vector<std::string> names;
        std::vector<std::string> specials;
    };
    // Ten equal fields: the bare name and suffixes a to h give nine rows, and the tenth field gets
    // no row, so code 2 comes back with the nine rows built so far.
    const std::vector<std::string> ten(10, "a");
    const Case cases[] = {
        {"specials of the first three",
         {"uid", "givenName", "sn", "mail"},
         0,
         {"uid", "givenName", "sn", "mail"},
         {"UID", "GN", "SN", ""}},
        {"repeats get a, b", {"a", "a", "a"}, 0, {"a", "aa", "ab"}, {"UID", "GN", "SN"}},
        {"blank fields are named by the field count",
         {"x", "", "y", " ", "z"},
         0,
         {"x", "5", "y", "5a", "z"},
         {"UID", "GN", "SN", "", ""}},
        {"# becomes * before the unique test", {"p#q", "p*q"}, 0, {"p*q", "p*qa"}, {"UID", "GN"}},
        {"tenth repeat cannot be named: rows so far stay",
         ten,
         2,
         {"a", "aa", "ab", "ac", "ad", "ae", "af", "ag", "ah"},
         {"UID", "GN", "SN", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With 30 as the limit, the wide case keeps all 35 rows but gives special "X" from index
        // 30 on, so LoadedRowCount stays at 30.
        const HeaderSchema h = SchemaFromHeader(c.fields, 30);
        EXPECT_EQ(h.code, c.code);
        std::vector<std::string> names, specials;
        for (const SchemaGridRow& r : h.rows) {
            names.push_back(r.name);
            specials.push_back(r.special);
            EXPECT_EQ(r.nameRef, r.name);
            EXPECT_EQ(r.type, "CIS");
            EXPECT_EQ(r.svmv, "SV");
            EXPECT_EQ(r.length, "128");
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(specials, c.specials);
    }
    std::vector<std::string> wide;
    for (int i = 1; i <= 35; ++i) wide.push_back("f" + std::to_string(i));
    const HeaderSchema h = SchemaFromHeader(wide, 30);
    ASSERT_EQ(h.rows.size(), 35u);
    EXPECT_EQ(h.rows[29].special, "");
    EXPECT_EQ(h.rows[30].special, "X");
    EXPECT_EQ(LoadedRowCount(h.rows), 30);
}

TEST(SchemaEditTest, MasksSplitJoinAndAddChecks) {
    struct Split {
        const char* stored;
        std::vector<std::string> masks;
    };
    // Empty and space-only segments are dropped when splitting, a last mask without a trailing "|"
    // is kept, and a round trip through JoinMasks gives the same list back.
    const Split splits[] = {
        {"svc|adm|", {"svc", "adm"}},
        {"svc|adm", {"svc", "adm"}},  // the last mask without "|" is kept
        {"svc|| |adm|", {"svc", "adm"}},
        {"", {}},
        {"|", {}},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.stored);
        EXPECT_EQ(SplitMasks(s.stored), s.masks);
        EXPECT_EQ(SplitMasks(JoinMasks(s.masks)), s.masks);
    }
    // JoinMasks also skips blank masks and ends every mask it keeps with "|".
    EXPECT_EQ(JoinMasks({"svc", " ", "adm"}), "svc|adm|");

    // The two masks joined take 200+1+40+1 = 242 bytes, leaving 13 for a new mask and its "|"
    // under the 255 bound.
    const std::vector<std::string> full = {std::string(200, 'm'), std::string(40, 'n')};
    struct Add {
        const char* what;
        std::vector<std::string> masks;
        std::string mask;
        std::string message;
    };
    // An empty message means the mask is accepted; each refusal names one cause.
    const Add adds[] = {
        {"blank", {"svc"}, " ", "Cannot create entry: Invalid entry"},
        {"duplicate", {"svc"}, "svc", "Entry already exists"},
        {"holding |", {}, "a|b", "Cannot create entry: a mask cannot contain |"},
        {"fits exactly (200+1+40+1+12+1=255)", full, std::string(12, 'o'), ""},
        {"one byte too long", full, std::string(13, 'o'),
         "Cannot create entry: the masks would be longer than 255 characters"},
    };
    for (const Add& a : adds) {
        SCOPED_TRACE(a.what);
        EXPECT_EQ(CheckNewMask(a.masks, a.mask), a.message);
    }
}

TEST(SchemaEditTest, FileNameFilterKeepsProjectFilesOut) {
    struct Case {
        const char* name;
        bool copy;
        bool tmpl;
    };
    // Plain data files may be picked for both uses, while "*.*", empty names and names shaped like
    // the project's own files are refused; a name ending in "_sch.xml" is refused for copying but
    // allowed as a template.
    const Case cases[] = {
        {"hr_db.csv", true, true},
        {"*.*", false, false},
        {"", false, false},
        {"Demo_D1_Ent_2_conf.xml", false, false},
        {"Demo_D1_match.xml", false, false},
        {"Demo_D1_schmap.xml", false, false},
        {"Demo_D1_HR_sch.xml", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileNamePickable(c.name, FilePick::kCopy), c.copy);
        EXPECT_EQ(FileNamePickable(c.name, FilePick::kTemplate), c.tmpl);
    }
}

TEST(SchemaEditTest, InputTypeDefaults) {
    struct Case {
        const char* type;
        bool known;
        std::string delim, ent, header, quotes;
    };
    const Case cases[] = {
        {"CSV", true, ",", ";", "Y", "Y"}, {"XML", true, "", "", "N", "N"},
        {"LDIF", true, "", "", "N", "N"},  {"UNIX", true, ":", ",", "N", "N"},
        {"csv", false, "", "", "", ""},    {"", false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // d starts with four empty strings, so the rows can show that an unknown type, including
        // the lower-case "csv", leaves every field empty and returns false.
        InputTypeDefaults d{"", "", "", ""};
        EXPECT_EQ(DefaultsOfInputType(c.type, d), c.known);
        EXPECT_EQ(d.delim, c.delim);
        EXPECT_EQ(d.entitlementDelim, c.ent);
        EXPECT_EQ(d.header, c.header);
        EXPECT_EQ(d.quotes, c.quotes);
    }
}

TEST(SchemaEditTest, GridToSchemaAndBack) {
    const SchemaGrid grid = {{"uid", "u", "CIS", "SV", "128", "uid"},
                             {"member", "", "DN", "MV", "1024", "x"},
                             {"mail", "", "", "SV", "64", ""}};
    // SchemaFromGrid numbers records from 1, stores the special in upper case ("uid" to "UID", "x"
    // to "X"), copies the name reference and leaves attrNameUp empty.
    const SchemaList list = SchemaFromGrid(grid);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].RecNo, 1);
    EXPECT_EQ(list[2].RecNo, 3);
    EXPECT_EQ(list[0].attrSp1, "UID");
    EXPECT_EQ(list[1].attrSp1, "X");
    EXPECT_EQ(list[1].attrSVMV, "MV");
    EXPECT_EQ(list[0].attrNameRef, "u");
    EXPECT_EQ(list[0].attrNameUp, "");
    // "x" and "X" alike are kept out of memory.
    EXPECT_EQ(LoadedRowCount(grid), 2);
    // SpecialEntryValue keeps the text before "|", and a value without "|" comes back whole.
    EXPECT_EQ(SpecialEntryValue("GN|Given Name"), "GN");
    EXPECT_EQ(SpecialEntryValue("-"), "-");

    SchemaList withRepeat = list;
    withRepeat.push_back(list[0]);
    withRepeat.back().attrName = "a#b";
    withRepeat.push_back(list[1]);
    std::vector<std::string> dropped;
    // GridFromTemplate turns "#" into "*", keeps the first of a repeated name and reports the
    // later one through dropped, and carries the "X" special over from the record.
    const SchemaGrid back = GridFromTemplate(withRepeat, &dropped);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[3].name, "a*b");
    EXPECT_EQ(back[1].special, "X");
    EXPECT_EQ(dropped, std::vector<std::string>{"member"});
    // The application's own schema is shown as stored, repeats included.
    const SchemaGrid own = GridFromSchema(withRepeat);
    ASSERT_EQ(own.size(), 5u);
    EXPECT_EQ(own[3].name, "a#b");
    EXPECT_EQ(own[4].name, "member");

    struct Pages {
        int rows, pages;
    };
    // Pages hold eight rows: 0 rows give 0 pages, 8 give one, 9 give two and 17 give three, so the
    // count is rows divided by 8 rounded up.
    for (const Pages p : {Pages{0, 0}, Pages{1, 1}, Pages{8, 1}, Pages{9, 2}, Pages{17, 3}}) {
        EXPECT_EQ(MapPageCountFor(p.rows), p.pages) << p.rows;
    }
}

}  // namespace
}  // namespace qav
