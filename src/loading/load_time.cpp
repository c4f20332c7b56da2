/*
 * Load-time hooks the readers call while they load one application. Value normalisation rewrites
 * telephone values. The special-account exclusion runs in three steps: SetUpSpecialAccounts
 * (through PrepareSpecialAccounts) once per load, then SpecialAccountTest for each tested value,
 * which goes through MaskMatch and MaskTest. The end-date exclusion takes the latest date of a ";"
 * list via SubDate and DateToInt. Two state holders are shared. Selection "1" reads the masks that
 * PrepareSpecialAccounts writes into EntitySpecialAccountMaskArr. Selection "2" reads the mask
 * store that LoadSpecialAccountFile fills.
 */
#include "loading/load_time.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "base/letter_case.h"
#include "loading/account_store.h"

namespace qav {

namespace {

// Only ASCII a..z change; every other byte, including each byte of a multi-byte UTF-8 character,
// passes through unchanged.
char Up(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `raw` upper-cased equals `up` (already upper case, UpperUtf8).
bool EqualsUp(std::string_view raw, std::string_view up) {
    return EqualsIgnoreCaseUtf8(raw, up);
}

// Compares special-account file entry attributes; lengths must match first, so "CN" never equals
// "CN ".
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Up(a[i]) != Up(b[i])) return false;
    }
    return true;
}

// IsBlank of the upper-cased text, without building it ("null" cannot survive upper
// casing; "\n" becomes "\N").
bool IsBlankUp(std::string_view raw) {
    // MaskTest uses this so a mask such as "*\n*" or "* *", with nothing real between its stars,
    // matches nothing.
    return raw.empty() || raw == " " || raw == "\t" ||
           (raw.size() == 2 && raw[0] == '\\' && Up(raw[1]) == 'N');
}

bool StartsWith(std::string_view v, std::string_view p) {
    return v.substr(0, p.size()) == p;
}

// A decimal text that fits a 32-bit integer; anything else is not a number.
bool ToInt32(std::string_view v, std::int32_t& out) {
    // Parsing into 64 bits first lets a digit text above 2147483647 fail the range check instead
    // of wrapping.
    long long n = 0;
    if (!ParseInt(v, n)) return false;
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    out = static_cast<std::int32_t>(n);
    return true;
}

bool AllDigits(std::string_view v) {
    // Empty is not digits, so a date with an empty part gives 0 in DateToInt.
    if (v.empty()) return false;
    return std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- value normalisation ---------------------------------------------------------------

std::string processAttrsLoadTime(const LoadSettings& settings, std::string_view value,
                                 const EntSchemaR& row) {
    // An empty result tells the caller to keep the value, so these early returns leave values
    // alone outside the rewrite.
    if (!settings.telRewrite || IsNullValue(value)) return {};
    if (UpperAscii(row.attrSp1.view()) != "TEL") return {};
    std::string v(value);
    // Values of two characters or fewer come back as they are. Example: "+6421555" loses "+" and
    // then "64", giving "21555", and gets a leading "0": "021555". "6409555" becomes "09555" and
    // keeps its own zero.
    if (v.size() > 2) {
        if (v.front() == '+') v.erase(0, 1);
        if (StartsWith(v, "64")) {
            v.erase(0, 2);
            if (v.empty() || v.front() != '0') v.insert(0, 1, '0');
        }
    }
    return v;
}

// ---- special accounts ----------------------------------------------------------------

int PrepareSpecialAccounts(EntityR& ent, int app) {
    if (!ValidApp(app)) return 0;
    const std::string_view select = ent.EntitySpecialAccountMaskSelect[Ix(app)].view();
    // Only the first character picks the source; any other selection leaves the source empty,
    // which fails the length test below and returns 0.
    const char first = select.empty() ? '\0' : select.front();
    std::string_view source;
    if (first == '1') source = ent.EntitySpecialAccountMask[Ix(app)].view();
    if (first == '2') source = ent.EntityFileNameSAM1[Ix(app)].view();
    if (select == "0" || IsNullValue(source) || source.size() < 2) return 0;

    if (first == '1') {
        // MaskMatch stops at the first null entry, so clearing first keeps masks from a previous,
        // longer list from trailing a shorter new one.
        for (int i = 1; i <= kMaxSpecialMasks; ++i) {
            ent.EntitySpecialAccountMaskArr[static_cast<std::size_t>(i)][Ix(app)].clear();
        }
        // Every mask ends with "|"; text after the last "|" is not a mask.
        std::string mask;
        int n = 0;
        for (char c : source) {
            // Masks are numbered from 1 and at most kMaxSpecialMasks are kept; "adm*|*svc|x" gives
            // "adm*" and "*svc" and drops "x".
            if (c == '\x13') break;
            if (c != '|') {
                mask.push_back(c);
                continue;
            }
            ++n;
            ent.EntitySpecialAccountMaskArr[static_cast<std::size_t>(n)][Ix(app)] = mask;
            mask.clear();
            if (n == kMaxSpecialMasks) break;
        }
    }
    // Selection "2" returns 1 without filling anything; its masks live in the special-account file
    // store.
    return 1;
}

SpecialAccountSetup SetUpSpecialAccounts(EntityR& ent, const Stores& stores, int app) {
    SpecialAccountSetup s;
    if (!ValidApp(app)) return s;
    s.EntAccntAttr = ent.EntNamingAttr[Ix(app)].view();
    s.EntAccntRow = ent.EntNamingIdx[Ix(app)];
    // The row is turned into a value position through the position map, which must already be
    // built; 0 means no position.
    s.EntAccntIdx = PositionOfRow(stores, app, s.EntAccntRow);
    const int prepared = PrepareSpecialAccounts(ent, app);
    s.SpecialAccountAttr = ent.EntitySpecialAccountMaskAttr[Ix(app)].view();
    // Active only when masks were prepared and there is something to test: the mask attribute, or
    // else an ACCNT attribute that has a position.
    if ((!IsNullValue(s.SpecialAccountAttr.view()) || s.EntAccntIdx != 0) && prepared == 1) {
        s.SpecialAccountSel = ent.EntitySpecialAccountMaskSelect[Ix(app)].view();
        s.SpecialAccountBol = true;
    }
    return s;
}

bool SpecialAccountTest(const Project& project, const Stores& stores, int app,
                        const SpecialAccountSetup& s, int index, SpecialAccountMode mode,
                        std::string_view value, std::string_view lineAttrUp) {
    if (!s.SpecialAccountBol || !ValidApp(app)) return false;
    const std::string_view attr = s.SpecialAccountAttr.view();
    const bool attrSet = !IsNullValue(attr);
    const std::string_view select = s.SpecialAccountSel.view();
    // Without an attribute of their own the masks apply to the ACCNT attribute, so the
    // special-account file entries made for that attribute are the ones to test.
    const std::string_view maskAttr = attrSet ? attr : s.EntAccntAttr.view();

    switch (mode) {
        case kSpecialModeCsv: {
            bool applies = false;
            if (attrSet) {
                const SchemaList& rows = project.schema[Ix(app)];
                // Column numbers start at 1 and the schema list at 0, hence index - 1; a column
                // beyond the schema never applies.
                applies = index >= 1 && static_cast<std::size_t>(index) <= rows.size() &&
                          rows[static_cast<std::size_t>(index - 1)].attrName == attr;
            } else {
                // The column number is a schema row number: compare it with the ACCNT row,
                // not with its position, which differs once an "X" row precedes it.
                applies = s.EntAccntRow != 0 && index == s.EntAccntRow;
            }
            return applies && MaskMatch(project, stores, app, select, maskAttr, value);
        }
        case kSpecialModeXml: {
            bool applies = false;
            if (attrSet) {
                applies = index >= 1 && index <= kMaxRecordValues &&
                          stores[app].positions.AttrName[static_cast<std::size_t>(index)] == attr;
            } else {
                applies = s.EntAccntIdx != 0 && index == s.EntAccntIdx;
            }
            return applies && MaskMatch(project, stores, app, select, maskAttr, value);
        }
        case kSpecialModeLdif: {
            // A line whose attribute has no value position in this application is never tested,
            // whatever the selection.
            if (PositionOfName(stores, app, lineAttrUp) == 0) return false;
            const char first = select.empty() ? '\0' : select.front();
            if (first == '1') {
                const bool applies = attrSet ? UpperAscii(attr) == lineAttrUp
                                             : (s.EntAccntIdx != 0 && index == s.EntAccntIdx);
                return applies && MaskMatch(project, stores, app, select, attr, value);
            }
            // Selection "2" has no index check; file entries are filtered by the line's own
            // attribute name.
            if (first == '2') return MaskMatch(project, stores, app, "2", lineAttrUp, value);
            return false;
        }
        default:
            return false;
    }
}

bool MaskMatch(const Project& project, const Stores& stores, int app, std::string_view select,
               std::string_view attribute, std::string_view value) {
    if (!ValidApp(app) || select.empty()) return false;
    // Upper-cased once here so every MaskTest compares against the same text.
    const std::string u = UpperUtf8(value);
    if (u.empty() || IsNullValue(u)) return false;
    if (select.front() == '1') {
        const EntityR& ent = project.ent;
        for (int i = 1; i <= kMaxSpecialMasks; ++i) {
            const std::string_view m =
                ent.EntitySpecialAccountMaskArr[static_cast<std::size_t>(i)][Ix(app)].view();
            if (IsNullValue(m)) break;
            if (MaskTest(m, u)) return true;
        }
        return false;
    }
    if (select.front() == '2') {
        // Until the special-account file store is Ready, selection "2" matches nothing.
        if (project.rec.SamStoreLoaded[Ix(app)] != kStoreReady) return false;
        for (const SpecialMaskR& e : stores[app].masks) {
            if (EqualsIgnoreAsciiCase(e.MaskAttr.view(), attribute) &&
                MaskTest(e.MaskValue.view(), u)) {
                return true;
            }
        }
    }
    return false;
}

// Example with u "SYSADMIN": "*admin" compares the last 5 characters, "sys*" the first 3, and
// "*sad*" slides a 3-character window over starts 0..5 and matches at 2.
bool MaskTest(std::string_view mask, std::string_view u) {
    const bool starFirst = !mask.empty() && mask.front() == '*';
    const bool starLast = !mask.empty() && mask.back() == '*';
    if (!starFirst && !starLast) return EqualsUp(mask, u);
    if (starFirst && starLast) {
        if (mask.size() < 2) return false;  // "*" alone
        const std::string_view middle = mask.substr(1, mask.size() - 2);
        // For "**" the middle is empty and counts as blank, so it matches nothing.
        if (IsBlankUp(middle) || middle.size() > u.size()) return false;
        for (std::size_t at = 0; at + middle.size() <= u.size(); ++at) {
            if (EqualsUp(middle, u.substr(at, middle.size()))) return true;
        }
        return false;
    }
    if (starFirst) {
        const std::string_view tail = mask.substr(1);
        return !IsBlankUp(tail) && tail.size() <= u.size() &&
               EqualsUp(tail, u.substr(u.size() - tail.size()));
    }
    const std::string_view head = mask.substr(0, mask.size() - 1);
    return !IsBlankUp(head) && head.size() <= u.size() && EqualsUp(head, u.substr(0, head.size()));
}

// ---- end-date exclusion --------------------------------------------------------------

bool processAccntExclLoadTime(const LoadSettings& settings, Host& host, const EntSystemMemR& rec) {
    if (!settings.endDateExclusion) return false;
    // The start date decides nothing, but a malformed list there is still reported.
    SubDate(host, rec.slot(kStartDateSlot));
    const SubDateResult end = SubDate(host, rec.slot(kEndDateSlot));
    // A record is left out only when its end date is readable. Example: with cut-off 20240101, the
    // end "31/12/2023" gives 20231231, which lies before the cut-off, so the record is dropped.
    return end.text != "null" && end.date != 0 && end.date < settings.dateCutOff;
}

SubDateResult SubDate(Host& host, std::string_view text) {
    const auto n = std::count(text.begin(), text.end(), ';');
    // n counts separators, so 20 separators mean 21 items.
    if (n >= 20) {
        host.showMessage("subpaeltDateProc:too many sub date items:" + std::to_string(n));
        return {0, "null"};
    }
    if (n == 0) return {DateToInt(text), std::string(text)};

    std::vector<std::string> items;
    std::string rest(text);
    while (Contains(rest, ";")) {
        std::string item = TextBefore(rest, ";");
        // Only items before the last ";" are cut to 25 bytes; the final item is kept whole.
        item.resize(Utf8CutLength(item, 25));  // never half a character in a kept item
        items.push_back(std::move(item));
        rest = TextAfter(rest, ";");
    }
    items.push_back(rest);
    SubDateResult best;
    for (std::string& item : items) {
        if (item == "-1") item = "0";
        const std::int32_t d = DateToInt(item);
        // Only a strictly later date replaces the best, so the first of equal dates keeps its
        // text. When no item is a date, the result is date 0 with empty text.
        if (d > best.date) best = {d, item};
    }
    return best;
}

std::int32_t DateToInt(std::string_view text) {
    std::string_view sep;
    // "-" is checked first, so a text holding both separators is read as year-month-day.
    if (Contains(text, "-")) {
        sep = "-";
    } else if (Contains(text, "/")) {
        sep = "/";
    } else {
        return 0;
    }
    const std::string first = TextBefore(text, sep);
    const std::string rest = TextAfter(text, sep);
    const std::string second = TextBefore(rest, sep);
    const std::string third = TextAfter(rest, sep);
    std::string year = sep == "-" ? first : third;
    std::string month = second;
    std::string day = sep == "-" ? third : first;
    if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day)) return 0;

    // "5" becomes "2005", and a two-digit year above 39 goes to the 1900s, so "45" gives 1945 and
    // "39" gives 2039. "7/5/23" gives 20230507.
    if (year.size() == 1) {
        year.insert(0, "200");
    } else if (year.size() == 2) {
        year.insert(0, std::stoi(year) > 39 ? "19" : "20");
    }
    if (month.size() == 1) month.insert(0, 1, '0');
    if (day.size() == 1) day.insert(0, 1, '0');
    std::int32_t out = 0;
    // Part lengths beyond this widening are not checked; the joined digits only have to fit 32
    // bits, otherwise the result is 0.
    return ToInt32(year + month + day, out) ? out : 0;
}

}  // namespace qav
