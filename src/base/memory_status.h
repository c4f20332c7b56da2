#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qav {

// The memory figures the report configuration shows, in kilobytes (bytes / 1024). A figure
// the system did not report stays empty rather than showing as 0.
struct MemoryStatus {
    // The commit room left before the system refuses allocations (CommitLimit -
    // Committed_AS); 0 when the system is already committed beyond its limit.
    std::optional<long long> processAvailableKb;
    std::optional<long long> physicalAvailableKb;  // MemAvailable
    std::optional<long long> physicalTotalKb;      // MemTotal
};

// The figures from the text of /proc/meminfo ("Name:   12345 kB" lines); lines that are not
// of that form are skipped.
MemoryStatus ParseMemInfo(std::string_view text);

// The figures of this system now (empty figures when /proc/meminfo cannot be read).
MemoryStatus ReadMemoryStatus();

// A count with "," between groups of three digits: 1234567 -> "1,234,567".
std::string GroupThousands(long long n);

// The three memory labels: "QAV Mem Avail:  ", "Sys Mem Avail:  " and "Sys Mem Max: " followed
// by the figure with thousands separators and " KB" ("unknown" for a missing figure).
struct MemoryLabelTexts {
    std::string qavAvailable;
    std::string sysAvailable;
    std::string sysMax;
};
MemoryLabelTexts MemoryLabels(const MemoryStatus& status);

}  // namespace qav
