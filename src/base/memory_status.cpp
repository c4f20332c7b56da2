/*
 * Reads memory figures from /proc/meminfo text and formats them as the three memory labels.
 * ParseMemInfo splits the text into lines, and ParseLine accepts only "Name: digits kB" lines. The
 * first value of each of four names is kept, and the commit room is derived only when both of its
 * names were found.
 */
#include "base/memory_status.h"

#include <fstream>
#include <sstream>

namespace qav {

namespace {

// "Name:   12345 kB" -> Name and 12345 (in kB); false for any other form of line.
bool ParseLine(std::string_view line, std::string_view& name, long long& kb) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    name = line.substr(0, colon);
    std::size_t i = colon + 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t digits = i;
    long long v = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        // Rejects a value before it can pass 9,000,000,000,000,000,000, so v * 10 + 9 never
        // overflows a long long.
        if (v > (9'000'000'000'000'000'000LL - 9) / 10) return false;
        v = v * 10 + (line[i] - '0');
    }
    // A line with no digits after the colon, as in "Name: kB", is not a figure.
    if (i == digits) return false;
    std::string_view unit = line.substr(i);
    while (!unit.empty() && (unit.front() == ' ' || unit.front() == '\t')) unit.remove_prefix(1);
    while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\r')) unit.remove_suffix(1);
    if (unit != "kB") return false;
    kb = v;
    return true;
}

std::string Label(const char* prefix, const std::optional<long long>& kb) {
    return std::string(prefix) + (kb ? GroupThousands(*kb) + " KB" : std::string("unknown"));
}

}  // namespace

MemoryStatus ParseMemInfo(std::string_view text) {
    std::optional<long long> total;
    std::optional<long long> available;
    std::optional<long long> commitLimit;
    std::optional<long long> committed;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line needs no LF after it.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::string_view name;
        long long kb = 0;
        if (!ParseLine(line, name, kb)) continue;
        // The first of a repeated name counts, as the kernel writes each once.
        if (name == "MemTotal" && !total) total = kb;
        if (name == "MemAvailable" && !available) available = kb;
        if (name == "CommitLimit" && !commitLimit) commitLimit = kb;
        if (name == "Committed_AS" && !committed) committed = kb;
    }
    MemoryStatus s;
    s.physicalTotalKb = total;
    s.physicalAvailableKb = available;
    if (commitLimit && committed) {
        // With CommitLimit 8,000,000 and Committed_AS 9,000,000 the room is 0, never negative.
        s.processAvailableKb = *commitLimit > *committed ? *commitLimit - *committed : 0;
    }
    return s;
}

MemoryStatus ReadMemoryStatus() {
    std::ifstream in("/proc/meminfo");
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMemInfo(text.str());
}

std::string GroupThousands(long long n) {
    const bool negative = n < 0;
    std::string digits = std::to_string(n);
    // The sign is taken off before grouping and put back after: -1234 groups "1234" into "1,234"
    // and returns "-1,234".
    if (negative) digits.erase(0, 1);
    std::string out;
    // The first group takes the leftover digits: 7 digits give a lead of 1, and 6 digits a full
    // group of 3, so a comma never comes first.
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        out += ',';
        out.append(digits, i, 3);
    }
    return negative ? "-" + out : out;
}

MemoryLabelTexts MemoryLabels(const MemoryStatus& status) {
    return {Label("QAV Mem Avail:  ", status.processAvailableKb),
            Label("Sys Mem Avail:  ", status.physicalAvailableKb),
            Label("Sys Mem Max: ", status.physicalTotalKb)};
}

}  // namespace qav
