/*
 * Drives the command-line entry point with in-memory output and error streams, checking exit
 * statuses and which stream receives help, version and usage-error text.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qav::cli {
namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Captures the status together with both streams, so tests can require that errors go to the error
// stream and leave the output stream empty.
Outcome RunArgs(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    int status = Run(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(CliTest, HelpVersionAndUsageErrors) {
    auto help = RunArgs({"--help"});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_NE(help.out.find("Usage: qav"), std::string::npos);

    auto version = RunArgs({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    EXPECT_EQ(version.out, std::string("qav ") + QAV_VERSION + "\n");

    auto none = RunArgs({});
    EXPECT_EQ(none.status, kExitUsage);
    EXPECT_NE(none.err.find("Usage: qav"), std::string::npos);

    auto bad = RunArgs({"--frobnicate"});
    EXPECT_EQ(bad.status, kExitUsage);
    EXPECT_NE(bad.err.find("unknown command or option '--frobnicate'"), std::string::npos);
    EXPECT_TRUE(bad.out.empty());
}

}  // namespace
}  // namespace qav::cli
