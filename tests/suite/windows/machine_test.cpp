// /machine for the machine of the runner itself. The workflow's arm64 job
// runs the x86-64 build under emulation and sets TOVIK_EXPECT_EMULATION
// (the other jobs set it empty).
// docs/windows-try-it.md: "/machine on Windows 10".
#include "tests/suite/probe_run.h"
#include "tests/suite/windows/windows_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class Machine : public ProbeRun {};

// A failure means the image's own machine, which every system that runs
// the command can run, was refused; under emulation, that the system is
// not the arm64 machine the job was meant for.
TEST_F(Machine, TheImagesOwnMachineStartsIt) {
    RunResult result = run_tovik({"/wait", "/b", "/machine", "amd64", PROBE}, options);
    ASSERT_EQ(result.exit_code, 0) << result.out;
    unsigned native = read_probe_report(report).native_machine;
    EXPECT_EQ(native, system_machine());
    const char *emulated = std::getenv("TOVIK_EXPECT_EMULATION");
    if (emulated != nullptr && emulated[0] != 0) {
        EXPECT_NE(native, unsigned{IMAGE_FILE_MACHINE_AMD64});
    }
    if (system_machine() == IMAGE_FILE_MACHINE_AMD64) {
        std::string whoami = std::string(std::getenv("SystemRoot")) + "\\System32\\whoami.exe";
        EXPECT_EQ(run_tovik({"/wait", "/b", "/machine", "amd64", whoami}).exit_code, 0);
    }
}

// An x86-64 image never runs as another machine: on Windows 10 the attribute
// is not supported, on Windows 11 the system refuses it. A failure means
// a forced machine was dropped and the program started all the same.
TEST_F(Machine, AnotherMachineIsNeverForcedOnTheImage) {
    for (const char *machine : {"x86", "arm64"}) {
        RunResult result = run_tovik({"/wait", "/b", "/machine", machine, PROBE}, options);
        EXPECT_EQ(result.exit_code, 1) << machine;
        EXPECT_EQ(result.out.rfind(LAUNCH_FAILED, 0), 0U) << machine << ": " << result.out;
        EXPECT_FALSE(file_exists(report)) << machine;
    }
}

} // namespace
