// A scratch folder that goes at the end, and options that have the probe
// write its report there.
#pragma once

#include "tests/support/driver.h"

#include <gtest/gtest.h>

#include <filesystem>

class ProbeRun : public ::testing::Test {
  protected:
    std::string root = make_temp_dir();
    std::string report = path_in(root, "report");
    RunOptions options;

    ProbeRun() {
        options.set_env = {{"PROBE_REPORT", report}, {"LC_ALL", "C"}};
    }

    void TearDown() override {
        std::filesystem::remove_all(root);
    }
};
