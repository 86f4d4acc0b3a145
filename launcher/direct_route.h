// The direct route: an executable image started with a composed command
// line.
#pragma once

// Starts an executable image with a composed command line, made in the
// block of lpParameters, which must be one of the process heap; one that
// asks for elevation is handed to the shell's open instead.
[[noreturn]] void launch_direct();
