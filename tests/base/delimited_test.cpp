#include "base/delimited.h"

#include <gtest/gtest.h>

#include <string>

namespace qav {
namespace {

// The quote test looks at eight bytes at a time: a quote in any position of the words or
// of the tail, and bytes that differ from a quote by one bit, must be told apart.
TEST(DelimitedTest, HoldsQuoteAtEveryPosition) {
    for (std::size_t size = 0; size <= 20; ++size) {
        const std::string plain(size, '#');  // '#' is '"' + 1
        SCOPED_TRACE(size);
        EXPECT_FALSE(HoldsQuote(plain));
        EXPECT_FALSE(HoldsQuote(std::string(size, '\xa2')));  // '"' with the high bit set
        for (std::size_t at = 0; at < size; ++at) {
            std::string v = plain;
            v[at] = '"';
            SCOPED_TRACE(at);
            EXPECT_TRUE(HoldsQuote(v));
        }
    }
}

}  // namespace
}  // namespace qav
