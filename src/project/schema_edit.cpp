/*
 * Turns the texts of the application configuration dialog into checked schema rows and masks, and
 * turns stored schema lists back into grid rows. Every name goes through SchemaRowName before
 * SchemaNameTaken compares it, so that "#" and "*" spellings of one name count as the same name.
 * Masks are split from and joined into a single stored text, and CheckNewMask measures the joined
 * result against the stored limit. A header line is split by SplitCsvHeader and then handed to
 * SchemaFromHeader. The functions keep no state and work only on the values they are given.
 */
#include "project/schema_edit.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace qav {

std::string SchemaRowName(std::string_view typed) {
    std::string name(typed);
    std::replace(name.begin(), name.end(), '#', '*');
    return name;
}

// A value of -1 for except never equals an index, so every row is compared.
bool SchemaNameTaken(const SchemaGrid& grid, std::string_view name, int except) {
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (static_cast<int>(i) != except && grid[i].name == name) return true;
    }
    return false;
}

NewSchemaRow CheckNewSchemaRow(const SchemaGrid& grid, const SchemaGridRow& entry) {
    NewSchemaRow out;
    std::string errors;
    const std::string name = SchemaRowName(entry.name);
    // A blank name does not stop the other checks, so it is reported together with them. Example:
    // a blank name with type "-" gives "Cannot create entry: Invalid Attr/field|Invalid Attr
    // type|".
    if (IsBlank(entry.name)) {
        errors = "Invalid Attr/field|";
    } else if (SchemaNameTaken(grid, name)) {
        out.outcome = NewSchemaRow::Outcome::kDuplicate;
        out.message = kEntryExistsText;
        return out;
    }
    if (entry.type == "-") errors += "Invalid Attr type|";
    if (entry.svmv == "-") errors += "Invalid SV/MV|";
    // This is the last check, so its text has no trailing "|".
    if (!IsNumericText(entry.length)) errors += "Invalid length";
    if (!errors.empty()) {
        out.message = kCannotCreateEntryText + errors;
        return out;
    }
    out.outcome = NewSchemaRow::Outcome::kAdded;
    out.row = entry;
    out.row.name = name;
    if (IsNullValue(entry.special)) out.row.special.clear();
    return out;
}

std::string SpecialEntryValue(std::string_view entry) {
    // With no "|", find returns npos and substr takes the whole entry.
    return std::string(entry.substr(0, entry.find('|')));
}

int LoadedRowCount(const SchemaGrid& grid) {
    return static_cast<int>(std::count_if(grid.begin(), grid.end(), [](const SchemaGridRow& r) {
        // Rows whose code is "x" are left out as well, because the code is upper-cased before the
        // compare.
        return UpperAscii(r.special) != "X";
    }));
}

int MapPageCountFor(int rows) {
    // Rounds up: with 8 cells per page, 9 rows give (9 + 7) / 8 = 2 pages.
    return rows <= 0 ? 0 : (rows + kSchemaMapCells - 1) / kSchemaMapCells;
}

SchemaList SchemaFromGrid(const SchemaGrid& grid) {
    SchemaList list;
    list.reserve(grid.size());
    std::int32_t recNo = 0;
    for (const SchemaGridRow& r : grid) {
        EntSchemaR n;
        // The pre-increment makes the first RecNo 1.
        n.RecNo = ++recNo;
        n.attrName = r.name;
        n.attrNameRef = r.nameRef;
        n.attrType = r.type;
        n.attrSVMV = r.svmv;
        n.attrLength = r.length;
        n.attrSp1 = UpperAscii(r.special);
        list.push_back(std::move(n));
    }
    return list;
}

namespace {
SchemaGridRow GridRowOf(const EntSchemaR& n) {
    return {n.attrName.str(), n.attrNameRef.str(), n.attrType.str(),
            n.attrSVMV.str(), n.attrLength.str(),  n.attrSp1.str()};
}
}  // namespace

SchemaGrid GridFromSchema(const SchemaList& list) {
    SchemaGrid grid;
    grid.reserve(list.size());
    for (const EntSchemaR& n : list) grid.push_back(GridRowOf(n));
    return grid;
}

SchemaGrid GridFromTemplate(const SchemaList& list, std::vector<std::string>* dropped) {
    SchemaGrid grid;
    for (const EntSchemaR& n : list) {
        SchemaGridRow r = GridRowOf(n);
        r.name = SchemaRowName(r.name);
        // The check runs against the rows kept so far, so the first row of a name stays and later
        // ones are dropped.
        if (SchemaNameTaken(grid, r.name)) {
            if (dropped != nullptr) dropped->push_back(r.name);
            continue;
        }
        grid.push_back(std::move(r));
    }
    return grid;
}

std::vector<std::string> SplitMasks(std::string_view stored) {
    std::vector<std::string> masks;
    if (IsBlank(stored)) return masks;
    std::size_t start = 0;
    // The "<=" lets the text after the last "|" be read. "a|b" gives "a" and "b", while "a|" ends
    // with an empty piece that the blank check drops.
    while (start <= stored.size()) {
        std::size_t end = stored.find('|', start);
        if (end == std::string_view::npos) end = stored.size();
        const std::string_view mask = stored.substr(start, end - start);
        if (!IsBlank(mask)) masks.emplace_back(mask);
        start = end + 1;
    }
    return masks;
}

std::string JoinMasks(const std::vector<std::string>& masks) {
    std::string joined;
    for (const std::string& m : masks) {
        if (IsBlank(m)) continue;
        joined += m;
        joined += '|';
    }
    return joined;
}

std::string CheckNewMask(const std::vector<std::string>& masks, std::string_view mask) {
    if (IsBlank(mask)) return std::string(kCannotCreateEntryText) + "Invalid entry";
    if (mask.find('|') != std::string_view::npos) {
        return std::string(kCannotCreateEntryText) + "a mask cannot contain |";
    }
    // The compare is exact and case-sensitive, so "Abc" and "abc" are both accepted.
    if (std::find(masks.begin(), masks.end(), mask) != masks.end()) return kEntryExistsText;
    std::vector<std::string> more = masks;
    more.emplace_back(mask);
    // The joined length counts a "|" after each mask, so three 84-character masks come to 255,
    // which is still allowed.
    if (JoinMasks(more).size() > kMaskTextLimit) {
        return std::string(kCannotCreateEntryText) + "the masks would be longer than " +
               std::to_string(kMaskTextLimit) + " characters";
    }
    return {};
}

bool FileNamePickable(std::string_view name, FilePick pick) {
    if (IsBlank(name) || name == "*.*") return false;
    for (std::string_view own : {"_conf.", "_match.", "_schmap."}) {
        if (Contains(name, own)) return false;
    }
    return !(pick == FilePick::kCopy && Contains(name, "_sch."));
}

bool DefaultsOfInputType(std::string_view type, InputTypeDefaults& out) {
    struct Entry {
        std::string_view type;
        InputTypeDefaults defaults;
    };
    static constexpr std::array<Entry, 4> kTable{{
        {"CSV", {",", ";", "Y", "Y"}},
        {"XML", {"", "", "N", "N"}},
        {"LDIF", {"", "", "N", "N"}},
        {"UNIX", {":", ",", "N", "N"}},
    }};
    for (const Entry& e : kTable) {
        if (e.type == type) {
            out = e.defaults;
            return true;
        }
    }
    return false;
}

std::vector<std::string> SplitCsvHeader(std::string_view line, std::string_view delim) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '"') continue;
        // The delimiter is compared as a single char, so a delimiter of any other length never
        // splits and the line stays one field.
        if (delim.size() == 1 && c == delim[0]) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    for (std::string& f : fields) f.resize(Utf8CutLength(f, kHeaderFieldBound));
    return fields;
}

HeaderSchema SchemaFromHeader(const std::vector<std::string>& fields, int inMemoryLimit) {
    static constexpr std::array<const char*, 3> kFirstSpecials{"UID", "GN", "SN"};
    HeaderSchema out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A blank field is named by the field count: in a 4-field header, it becomes "4".
        const std::string base =
            IsBlank(fields[i]) ? std::to_string(fields.size()) : SchemaRowName(fields[i]);
        std::string name = base;
        // The loop tries the base name, then base+"a" up to base+"h". When all nine names are
        // taken, suffix reaches 'i' and the function returns code 2.
        for (char suffix = 'a'; SchemaNameTaken(out.rows, name); ++suffix) {
            if (suffix > 'h') {
                out.code = 2;
                return out;
            }
            name = base + suffix;
        }
        std::string special;
        // The first three fields get UID, GN and SN even when their index is past inMemoryLimit.
        if (i < kFirstSpecials.size()) {
            special = kFirstSpecials[i];
        } else if (static_cast<int>(i) >= inMemoryLimit) {
            special = "X";
        }
        out.rows.push_back({name, name, "CIS", "SV", "128", special});
    }
    return out;
}

}  // namespace qav
