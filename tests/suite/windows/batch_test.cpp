// The batch route through the real command interpreter: a .cmd probe
// writes %* and %1 to %9 to a file, on the random lists that the model of
// the interpreter is tried on (tests/support/interpreter_model.h).
#include "launcher/batch_parameters.h"
#include "tests/support/arguments.h"
#include "tests/support/driver.h"
#include "tests/support/interpreter_model.h"
#include "tests/support/windows_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// UTF-8, which the probe's chcp 65001 makes the interpreter write; the
// system converts a lone surrogate as the interpreter does.
const char BATCH_PROBE[] = "@echo off\r\n"
                           "chcp 65001 >nul\r\n"
                           ">\"%~dp0batch.out\" echo(%*\r\n"
                           ">>\"%~dp0batch.out\" echo(%1\r\n"
                           ">>\"%~dp0batch.out\" echo(%2\r\n"
                           ">>\"%~dp0batch.out\" echo(%3\r\n"
                           ">>\"%~dp0batch.out\" echo(%4\r\n"
                           ">>\"%~dp0batch.out\" echo(%5\r\n"
                           ">>\"%~dp0batch.out\" echo(%6\r\n"
                           ">>\"%~dp0batch.out\" echo(%7\r\n"
                           ">>\"%~dp0batch.out\" echo(%8\r\n"
                           ">>\"%~dp0batch.out\" echo(%9\r\n";

std::string system_utf8(const WideString &text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// The lines the probe should write for `arguments`: the model's %*, then
// its %1 to %9, empty past the last.
std::vector<std::string> expected_lines(const WideString &script, WideArguments arguments) {
    LPWSTR parameters = interpreter_parameters(script.c_str(), argument_vector(arguments).data());
    InterpreterReading reading = read_interpreter_line(parameters);
    std::free(parameters);
    std::vector<std::string> lines{system_utf8(reading.tail)};
    for (std::size_t i = 0; i < 9; ++i) {
        lines.push_back(i < reading.batch_arguments.size() ? system_utf8(reading.batch_arguments[i])
                                                           : "");
    }
    return lines;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         at = end + 2, end = text.find("\r\n", at)) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// A failure means the real interpreter reads the command's line otherwise
// than the model says: an argument would not reach a batch file as the
// data it is (or the model, on which the encoder's proof rests, is wrong).
TEST(BatchRoute, TheRealInterpreterReadsEachArgumentAsTheModelSays) {
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string script = path_in(root, "probe.cmd");
    write_file(script, BATCH_PROBE);
    RunOptions options;
    std::mt19937 random(RANDOM_BATCH_SEED);
    for (int trial = 0; trial < 200; ++trial) {
        // The driver carries each argument as bytes: a lone surrogate that
        // no byte stands for arrives as the units of its three bytes.
        WideArguments arguments;
        std::vector<std::string> given{"/wait", script};
        for (const WideString &argument : random_batch_list(random)) {
            given.push_back(narrow(argument));
            arguments.push_back(wide(given.back()));
        }
        std::filesystem::remove(path_in(root, "batch.out"));
        RunResult result = run_tovik(given, options);
        ASSERT_EQ(result.exit_code, 0) << "trial " << trial << ": " << result.out;
        std::vector<std::string> lines = lines_of(read_file(path_in(root, "batch.out")));
        EXPECT_EQ(lines, expected_lines(wide(script), arguments)) << "trial " << trial;
    }
}

} // namespace
