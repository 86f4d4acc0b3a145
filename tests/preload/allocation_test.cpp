// Out of memory on real runs: for every allocation that a normal run of the
// command makes, a run in which exactly that one fails. Each such run either
// ends exactly as a normal run, with the child's exit code or the normal
// failure's message, or ends with an out-of-memory message and exit code 1
// before any child starts; never by a signal, never with a code the child
// did not give, never with a reason left out.
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace {

struct AllocationCase {
    const char *name;
    std::vector<std::string> arguments; // "SCRIPT" stands for a script that runs the probe
    int exit_code;                      // of a normal run
    bool starts = true;                 // whether a normal run starts the probe
};

class Allocation : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string script = root + "/run-probe";

    void SetUp() override {
        write_file(script, "#!/bin/sh\nexec " + std::string(PROBE_BINARY) + " \"$@\"\n", 0755);
    }

    // One run of the case with allocation `fail_at` failing (0: none).
    RunResult run(const AllocationCase &c, long fail_at, const std::string &report,
                  const std::string &count_file = "", const char *locale = "C") {
        RunOptions options;
        options.set_env = {{"LD_PRELOAD", FAILING_ALLOCATOR},
                           {"TOVIK_FAIL_ALLOCATION", std::to_string(fail_at)},
                           {"PROBE_REPORT", report},
                           {"PROBE_EXIT", "42"},
                           {"LC_ALL", locale}};
        if (!count_file.empty()) {
            options.set_env["TOVIK_ALLOCATION_COUNT"] = count_file;
        }
        options.unset_env = {"LANG", "LC_MESSAGES", "PATHEXT", "ZAROZAZUD"};
        options.timeout_ms = 10000;
        std::vector<std::string> argv{ALLOCATION_TOVIK};
        for (const std::string &argument : c.arguments) {
            argv.push_back(argument == "SCRIPT" ? windows_form(script) : argument);
        }
        return run_command(argv, options);
    }
};

const AllocationCase CASES[] = {
    {"direct route, waiting", {"/wait", PROBE, "a b", "c"}, 42},
    {"direct route", {PROBE, "a b", "c"}, 0},
    {"shell route, waiting", {"/wait", "SCRIPT", "a b"}, 42},
    {"exec", {"/exec", PROBE, "a"}, 42},
    {"Unix name, waiting", {"/wait", "/unix", PROBE_BINARY, "a"}, 42},
    {"failed launch", {"tovik_no_such_program"}, 1, false},
};

TEST_F(Allocation, EachFailedAllocationEndsWithTheMessageOrChangesNothing) {
    for (const AllocationCase &c : CASES) {
        std::string directory = root + "/" + std::to_string(&c - CASES);
        std::filesystem::create_directory(directory);
        std::string count_file = directory + "/count";
        RunResult normal = run(c, 0, directory + "/report-normal", count_file);
        ASSERT_EQ(normal.exit_code, c.exit_code) << c.name << "\n" << normal.out;
        long count = std::stol(read_file(count_file));
        ASSERT_GT(count, 0) << c.name;
        // One character per N: '.' succeeded, 'm' the message, '!' neither.
        std::string outcomes;
        for (long n = 1; n <= count + 1; ++n) {
            std::string report = directory + "/report-" + std::to_string(n);
            RunResult result = run(c, n, report);
            bool refused = result.exit_code == 1 && is_out_of_memory_message(result.out) &&
                           result.err.empty() && !file_exists(report);
            bool succeeded = result.exit_code == c.exit_code && result.out == normal.out &&
                             (c.starts ? wait_for_file(report, 5000) : !file_exists(report));
            EXPECT_TRUE(refused || succeeded)
                << c.name << ", allocation " << n << " of " << count << ": exit "
                << result.exit_code << (file_exists(report) ? ", child started" : "") << "\n"
                << result.out << result.err;
            outcomes += refused ? 'm' : succeeded ? '.' : '!';
        }
        std::cout << c.name << ": " << count << " allocations; outcome per N: " << outcomes << "\n";
    }
}

// Without memory for the system text, a long name is cut to leave room in
// the spare buffer; the cut falls after a surrogate pair here, which stays
// whole, and the name's start is shown as typed.
TEST_F(Allocation, ANameCutForTheSpareTextKeepsItsLastCharacterWhole) {
    const std::string kept = std::string(506, 'a') + "\xF0\x9F\x98\x80"; // 508 UTF-16 units
    const AllocationCase c{"failed launch of a long name", {kept + std::string(20, 'b')}, 1, false};
    std::string count_file = root + "/count";
    ASSERT_EQ(run(c, 0, root + "/report", count_file, "C.UTF-8").exit_code, 1);
    long count = std::stol(read_file(count_file));
    bool cut_seen = false;
    for (long n = 1; n <= count; ++n) {
        RunResult result = run(c, n, root + "/report", "", "C.UTF-8");
        if (result.out.find("...") != std::string::npos) {
            cut_seen = true;
            EXPECT_NE(result.out.find(kept + "..."), std::string::npos)
                << "allocation " << n << "\n"
                << result.out;
        }
    }
    EXPECT_TRUE(cut_seen) << "no run took the spare text";
}

} // namespace
