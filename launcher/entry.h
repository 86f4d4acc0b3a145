// The main entry that the runtime's start-up code calls.
#pragma once

#include "platform/windows_api.h"

// Runs the whole command and ends the process; never returns.
extern "C" int wmain(int argc, WCHAR **argv, WCHAR **environment);
