// What the double models of the Windows machine beyond the calls it
// records: the decisions of the command rest on these, each as Microsoft's
// page for it describes the system, so that a test of a decision fails
// while the decision is wrong.
#pragma once

#include "platform/windows_api.h"

#include <string>

// The shell's look-up of a bare name ("Application Registration"): the
// current working directory, the Windows folder, System32, each PATH
// folder, with the name as given and then its own suffixes, then the App
// Paths registrations. The page does not say which folder the current
// working directory is; a test runs each reading.
enum class ShellWorkingDirectory { the_opens, the_commands };

struct SystemModel {
    ShellWorkingDirectory shell_working_directory = ShellWorkingDirectory::the_opens;
    // What the shell ran for the last open: the file it found, the program
    // registered for the name, or the name as given; and its parameters.
    std::u16string shell_ran;
    std::u16string shell_ran_parameters;
};

// The file the shell runs for `exec_info`'s lpFile.
std::u16string shell_resolution(const SHELLEXECUTEINFOW &exec_info);
