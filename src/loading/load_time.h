#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/text.h"
#include "loading/load_settings.h"
#include "loading/stores.h"
#include "project/records.h"

namespace qav {

// The projects in which two customer-specific load rules apply, by project name.
inline constexpr std::string_view kTelRewriteProject = "Qelp1";
inline constexpr std::string_view kEndDateExclusionProject = "Qel_PS-Staff";
// The record slots that carry the two date attributes in the end-date project; slot 15 is
// the end date that decides.
constexpr int kStartDateSlot = 14;
constexpr int kEndDateSlot = 15;

// Value normalisation applied by every reader to each value it stores. An empty result
// (or a null one) keeps the value; any other result replaces it. With "Fuzzy Matching" on,
// in the telephone-rewrite project, for applications whose name begins with "AD" and rows
// marked "TEL", "+64..." / "64..." becomes the national form "0..." (settings.telRewrite).
std::string processAttrsLoadTime(const LoadSettings& settings, std::string_view value,
                                 const EntSchemaR& row);

// Once per load: fills the application's mask table from EntitySpecialAccountMask when
// the selection is "1". Returns 1 when the special-account test can be active, else 0.
// The masks are kept in the application's EntitySpecialAccountMaskArr entries.
int PrepareSpecialAccounts(EntityR& ent, int app);

// The special-account part of a load's working state.
struct SpecialAccountSetup {
    bool SpecialAccountBol = false;  // the test is active
    BText<128> SpecialAccountAttr;   // the attribute the masks apply to; null: ACCNT
    BText<12> SpecialAccountSel;     // "1" table masks, "2" special-account file
    BText<128> EntAccntAttr;         // name of the ACCNT attribute
    int EntAccntRow = 0;             // schema row of the ACCNT attribute (EntNamingIdx)
    int EntAccntIdx = 0;             // value position of the ACCNT attribute
};
// PrepareSpecialAccounts plus the load driver's decision whether the test is active.
// Needs the application's position map (BuildAttrPositionMap) to be built first.
SpecialAccountSetup SetUpSpecialAccounts(EntityR& ent, const Stores& stores, int app);

// How a reader names the attribute whose value it tests.
enum SpecialAccountMode : int {
    // CSV: index is the column number, which is the schema row number.
    kSpecialModeCsv = 1,
    // LDIF: index is the value position of the line's attribute; lineAttrUp is the line's
    // attribute name in upper case.
    kSpecialModeLdif = 4,
    // XML: index is the value position of the element.
    kSpecialModeXml = 6,
};
// True when a mask matches the raw value, so the record is to be left out of the load.
// Callers stop testing a record once it is marked.
// Reads the application's schema, position map, table masks and special-account file.
bool SpecialAccountTest(const Project& project, const Stores& stores, int app,
                        const SpecialAccountSetup& setup, int index, SpecialAccountMode mode,
                        std::string_view value, std::string_view lineAttrUp = {});

// Select "1": the application's table masks (up to the first null one); select "2": the
// special-account file entries for `attribute` (compared upper-cased), when that store is
// Ready. Any other selection, and a null value, never match.
bool MaskMatch(const Project& project, const Stores& stores, int app, std::string_view select,
               std::string_view attribute, std::string_view value);
// `u` is the value in ASCII upper case; the mask is compared upper-cased. "abc" equals,
// "*abc" is a tail, "abc*" a head, "*abc*" a middle; any other "*" is an ordinary character
// and a mask that is only "*" (or whose text is blank) matches nothing.
bool MaskTest(std::string_view mask, std::string_view u);

// True when the completed record is to be left out: only in the end-date project, for
// applications whose name contains "PeopleSoft" (settings.endDateExclusion), when the
// latest date of slot 15 is not 0 and lies before the report's date cut-off.
bool processAccntExclLoadTime(const LoadSettings& settings, Host& host, const EntSystemMemR& rec);

struct SubDateResult {
    std::int32_t date = 0;
    std::string text;
};
// The latest date in a ";"-separated list, with its text. 20 or more separators show
// "subpaeltDateProc:too many sub date items:<n>" and give date 0 with the text "null".
SubDateResult SubDate(Host& host, std::string_view text);
// "yyyy-mm-dd" or "dd/mm/yyyy" (1- and 2-digit years and 1-digit months and days are
// widened) as the integer yyyymmdd; 0 without a separator or when a part is not digits.
std::int32_t DateToInt(std::string_view text);

}  // namespace qav
