#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qav {

// Fields of the delimited files the system writes (report logs, change files, account
// dumps). Every value goes between double quotes with each double quote inside doubled,
// so a value holding the delimiter, a quote or a line break reads back as one field with
// its bytes intact in any CSV reader (and a spreadsheet).

// The most bytes a value of `bytes` bytes takes as a quoted field: every byte a doubled
// quote, the two enclosing quotes and the formula guard.
constexpr std::size_t QuotedFieldRoom(std::size_t bytes) {
    return 2 * bytes + 3;
}

// The value needs its quotes doubled. Nearly no value does, and rows hold millions of
// short values: eight bytes are looked at a time, inline (a call to memchr per value cost
// more than the copy itself).
inline bool HoldsQuote(std::string_view v) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    constexpr std::uint64_t kQuotes = kOnes * static_cast<unsigned char>('"');
    const char* p = v.data();
    std::size_t n = v.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        w ^= kQuotes;  // a quote byte becomes zero
        if (((w - kOnes) & ~w & kHigh) != 0) return true;
    }
    for (; n > 0; ++p, --n) {
        if (*p == '"') return true;
    }
    return false;
}

// A spreadsheet would take the value for a formula ("=..." or "@...") and run it.
inline bool LooksLikeFormula(std::string_view v) {
    return !v.empty() && (v.front() == '=' || v.front() == '@');
}

// The mark put before such a value in files people open in spreadsheets: a leading
// apostrophe makes a spreadsheet show the cell as text.
constexpr char kFormulaGuard = '\'';

// Writes the value at p with every double quote doubled (without the enclosing quotes);
// returns the end. Room: 2 * v.size().
char* PutQuotesDoubled(char* p, std::string_view v);

// Appends the quoted field to out.
void AppendQuotedField(std::string& out, std::string_view v);
// The same for a value from an export in a file people open in spreadsheets: a value a
// spreadsheet would run as a formula gets the guard in front of it.
void AppendQuotedCell(std::string& out, std::string_view v);

// The fields of one delimited line as a reader shows them: a delimiter outside double quotes
// ends a field, the enclosing quotes are not part of the text and a doubled quote inside
// quotes is one quote, so every value written above reads back as written. Only the first
// character of `delimiter` counts; an empty one means ",". A line holds at least one field.
std::vector<std::string> SplitDelimitedLine(std::string_view line, std::string_view delimiter);

}  // namespace qav
