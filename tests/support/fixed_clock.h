#pragma once

#include <ctime>

namespace qav::test {

// 3 March 2024, 14:05:09 local time: the clock of tests whose files carry a time stamp.
inline std::tm FixedClock() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    return t;
}

}  // namespace qav::test
