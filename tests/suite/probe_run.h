// A scratch folder that goes at the end, and options that have the probe
// write its report there.
#pragma once

#include "tests/support/driver.h"

#include <gtest/gtest.h>

#include <filesystem>

class ProbeRun : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = path_in(root, "report");
    RunOptions options;

    ProbeRun() {
        options.set_env = {{"PROBE_REPORT", report}, {"LC_ALL", "C"}};
    }
};
