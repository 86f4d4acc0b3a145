// The ids of a trace record's header on Linux: the layer's thread id is the
// kernel's, which the command's one thread shares with its process.
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(TraceIds, WithPidOnTheProcessAndThreadFieldsAreEqual) {
    RunOptions options;
    options.set_env = {{"ZAROZAZUD", "+pid"}, {"LC_ALL", "C"}};
    RunResult result = run_tovik({"/foo"}, options);
    EXPECT_TRUE(std::regex_search(result.err, std::regex("^([0-9a-f]{4,}):\\1:err:tovik:")))
        << result.err;
}

} // namespace
