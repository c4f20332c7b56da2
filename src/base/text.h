#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace qav {

// How many bytes of `v` to keep so that it fits in `bound` bytes: all of it when it fits,
// else `bound` less the start of a UTF-8 character cut by the bound, so that a cut never
// leaves half a character. Bytes that are not UTF-8 are cut at the bound.
inline std::size_t Utf8CutLength(std::string_view v, std::size_t bound) {
    if (v.size() <= bound) return v.size();
    auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    std::size_t n = bound;
    // A character is at most four bytes: its first byte lies at most three before.
    while (n > 0 && bound - n < 3 && continues(v[n])) --n;
    const auto lead = static_cast<unsigned char>(v[n]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return lead >= 0xC0 && n + length > bound ? n : bound;
}

// A text of at most N bytes. Every store keeps the longest start of the value that fits
// in N bytes without cutting a UTF-8 character, so no field can ever hold more than its
// bound.
template <std::size_t N>
class BText {
public:
    static constexpr std::size_t bound = N;

    BText() = default;
    BText(std::string_view v) { assign(v); }  // NOLINT(google-explicit-constructor)
    BText(const char* v) { assign(v); }       // NOLINT(google-explicit-constructor)

    BText& operator=(std::string_view v) {
        assign(v);
        return *this;
    }
    BText& operator=(const char* v) {
        assign(v);
        return *this;
    }
    BText& operator=(const std::string& v) {
        assign(v);
        return *this;
    }

    void assign(std::string_view v) { m_value.assign(v.substr(0, Utf8CutLength(v, N))); }
    void clear() { m_value.clear(); }

    const std::string& str() const { return m_value; }
    std::string_view view() const { return m_value; }
    operator std::string_view() const { return m_value; }  // NOLINT(google-explicit-constructor)
    bool empty() const { return m_value.empty(); }
    std::size_t size() const { return m_value.size(); }

    friend bool operator==(const BText& a, const BText& b) { return a.m_value == b.m_value; }
    friend bool operator==(const BText& a, std::string_view b) { return a.m_value == b; }
    friend bool operator==(const BText& a, const char* b) { return a.m_value == b; }
    friend bool operator==(const BText& a, const std::string& b) { return a.m_value == b; }

private:
    std::string m_value;
};

// Stores v into a plain string field cut to the field's bound (as BText cuts).
inline void StoreBounded(std::string& field, std::string_view v, std::size_t bound) {
    field.assign(v.substr(0, Utf8CutLength(v, bound)));
}

// Empty, "\N", " ", a single TAB or "null".
bool IsBlank(std::string_view v);
// IsBlank, or exactly "NULL", "-" or "-#-".
bool IsNullValue(std::string_view v);
// Not blank, and only ".", "/", "0".."9" and "-".
bool IsNumericText(std::string_view v);
// Trims blanks and TABs and shortens every inner run of them to its first character.
std::string CollapseBlanks(std::string_view v);
// Only a..z change; every other byte stays as it is.
std::string UpperAscii(std::string_view v);
// The text before / after the first separator; "-1" when the separator is missing or
// nothing lies on that side.
std::string TextBefore(std::string_view v, std::string_view sep);
std::string TextAfter(std::string_view v, std::string_view sep);
bool Contains(std::string_view v, std::string_view w);
// Every blank replaced by "_" (project names in file names).
std::string BlanksToUnderscores(std::string_view v);
// Adds "/" when v does not end with one.
std::string WithTrailingSlash(std::string_view v);
// Decimal integer of the whole text (optional sign); false when it is not one.
bool ParseInt(std::string_view v, long long& out);

// The date-time texts the system writes (the values are the codes the project files and
// logs were designed around).
enum class DateTimeFormat : int {
    DayMonthYear = 1,       // 03-03-2024
    DayMonthYearTime = 2,   // 03-03-2024 @ 14:05:09
    YearMonthDay = 3,       // 20240303
    IsoDateTime = 4,        // 2024-03-03T14:05:09Z (system log, report start and stop)
    IsoDate = 7,            // 2024-03-03
    Seconds = 9,            // 09
    ReportUidTime = 10,     // 240303140509 (report identifier)
    ProjectUidTime = 11,    // 2403031405 (project identifier)
    DayMonthNameYear = 20,  // 03 March 2024
};

// Local time formatted as `format`; a value outside the list gives an empty text.
std::string DateTimeStamp(DateTimeFormat format, const std::tm& localTime);
std::string DateTimeStamp(DateTimeFormat format);
std::tm LocalNow();

// A date written as eight digits YYYYMMDD that names a day of the calendar: year from 1,
// month 1 to 12, day within its month (29 February only in a leap year). Cut-off dates are
// compared as numbers, so one like 20230230 would silently stand for a day that never was.
bool IsCalendarDate(std::string_view yyyymmdd);

}  // namespace qav
