/*
 * Small text tests and conversions for values, file names and paths, plus date-time stamps. The
 * blank and null tests choose by length before comparing. The other helpers work byte by byte on
 * ASCII. DateTimeStamp builds every format from zero-padded fields of a std::tm, either passed in
 * or taken from LocalNow.
 */
#include "base/text.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace qav {

// Both are asked of every value a pass compares or writes: the length picks the one or
// two texts to compare with.
bool IsBlank(std::string_view v) {
    // Switching on the size first means each value is compared with at most one text, so a long
    // value costs only the size check.
    switch (v.size()) {
        case 0:
            return true;
        case 1:
            return v[0] == ' ' || v[0] == '\t';
        case 2:
            return v[0] == '\\' && v[1] == 'N';
        case 4:
            return v == "null";
        default:
            return false;
    }
}

bool IsNullValue(std::string_view v) {
    switch (v.size()) {
        case 0:
            return true;
        case 1:
            // A lone "-" counts as null here but not as blank.
            return v[0] == ' ' || v[0] == '\t' || v[0] == '-';
        case 2:
            return v[0] == '\\' && v[1] == 'N';
        case 3:
            return v == "-#-";
        case 4:
            return v == "null" || v == "NULL";
        default:
            return false;
    }
}

bool IsNumericText(std::string_view v) {
    // The blank test rejects the empty text. Any mix of the allowed bytes passes, so "." or "--"
    // counts as numeric.
    if (IsBlank(v)) return false;
    for (char c : v) {
        if (!(c == '.' || c == '/' || c == '-' || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::string CollapseBlanks(std::string_view v) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t b = 0;
    std::size_t e = v.size();
    while (b < e && isSpace(v[b])) ++b;
    while (e > b && isSpace(v[e - 1])) --e;
    std::string out;
    out.reserve(e - b);
    for (std::size_t i = b; i < e; ++i) {
        // A run keeps its first character: "  a \t b " trims to "a \t b" and then gives "a b",
        // while a TAB that starts a run stays a TAB.
        if (isSpace(v[i]) && !out.empty() && isSpace(out.back())) continue;
        out.push_back(v[i]);
    }
    return out;
}

std::string UpperAscii(std::string_view v) {
    std::string out(v);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string TextBefore(std::string_view v, std::string_view sep) {
    auto p = v.find(sep);
    // A separator at the very start leaves nothing before it, so it gives "-1" just like a missing
    // one.
    if (p == std::string_view::npos || p == 0) return "-1";
    return std::string(v.substr(0, p));
}

std::string TextAfter(std::string_view v, std::string_view sep) {
    auto p = v.find(sep);
    // A separator that ends the text leaves nothing after it.
    if (p == std::string_view::npos || p + sep.size() >= v.size()) return "-1";
    return std::string(v.substr(p + sep.size()));
}

bool Contains(std::string_view v, std::string_view w) {
    return v.find(w) != std::string_view::npos;
}

std::string BlanksToUnderscores(std::string_view v) {
    std::string out(v);
    for (char& c : out) {
        if (c == ' ') c = '_';
    }
    return out;
}

std::string WithTrailingSlash(std::string_view v) {
    std::string out(v);
    if (out.empty() || out.back() != '/') out.push_back('/');
    return out;
}

bool ParseInt(std::string_view v, long long& out) {
    if (v.empty()) return false;
    // A leading "+" is skipped because std::from_chars does not accept one; a lone "+" is not a
    // number.
    std::size_t start = (v[0] == '+') ? 1 : 0;
    if (start == v.size()) return false;
    const char* first = v.data() + start;
    const char* last = v.data() + v.size();
    auto [ptr, ec] = std::from_chars(first, last, out);
    // Fails both for a value out of range for long long and for any byte left after the digits.
    return ec == std::errc() && ptr == last;
}

std::tm LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills this local tm rather than a shared static one, so calls on different
    // threads do not overwrite each other's result.
    localtime_r(&t, &tm);
    return tm;
}

namespace {

std::string Two(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string Four(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", v);
    return buf;
}

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

bool IsCalendarDate(std::string_view v) {
    if (v.size() != 8) return false;
    for (const char c : v) {
        if (c < '0' || c > '9') return false;
    }
    const auto num = [&v](std::size_t from, std::size_t n) {
        int x = 0;
        for (std::size_t i = from; i < from + n; ++i) x = x * 10 + (v[i] - '0');
        return x;
    };
    const int year = num(0, 4);
    const int month = num(4, 2);
    const int day = num(6, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    // Gregorian rule: 2000 is a leap year and 1900 is not, so 19000229 fails.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For 20230230 the month is 2, 2023 is not a leap year, last is 28, and day 30 fails.
    const int last = month == 2 && leap ? 29 : kDays[month - 1];
    return day <= last;
}

std::string DateTimeStamp(DateTimeFormat format, const std::tm& t) {
    const std::string yyyy = Four(t.tm_year + 1900);
    // tm_year counts from 1900, so 124 gives 2024 and the two-digit year 24.
    const std::string yy = Two((t.tm_year + 1900) % 100);
    const std::string mo = Two(t.tm_mon + 1);
    const std::string dd = Two(t.tm_mday);
    const std::string hh = Two(t.tm_hour);
    const std::string mi = Two(t.tm_min);
    const std::string ss = Two(t.tm_sec);
    switch (format) {
        case DateTimeFormat::DayMonthYear:
            return dd + "-" + mo + "-" + yyyy;
        case DateTimeFormat::DayMonthYearTime:
            return dd + "-" + mo + "-" + yyyy + " @ " + hh + ":" + mi + ":" + ss;
        case DateTimeFormat::YearMonthDay:
            return yyyy + mo + dd;
        case DateTimeFormat::IsoDateTime:
            return yyyy + "-" + mo + "-" + dd + "T" + hh + ":" + mi + ":" + ss + "Z";
        case DateTimeFormat::IsoDate:
            return yyyy + "-" + mo + "-" + dd;
        case DateTimeFormat::Seconds:
            return ss;
        case DateTimeFormat::ReportUidTime:
            return yy + mo + dd + hh + mi + ss;
        case DateTimeFormat::ProjectUidTime:
            return yy + mo + dd + hh + mi;
        case DateTimeFormat::DayMonthNameYear: {
            // A month index outside 0 to 11 falls back to January instead of reading past the
            // table.
            const int m = (t.tm_mon >= 0 && t.tm_mon < 12) ? t.tm_mon : 0;
            return dd + " " + kMonthNames[static_cast<std::size_t>(m)] + " " + yyyy;
        }
    }
    // Reached only for a value not listed in the enum.
    return {};
}

std::string DateTimeStamp(DateTimeFormat format) {
    return DateTimeStamp(format, LocalNow());
}

}  // namespace qav
