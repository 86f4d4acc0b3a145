// A program that asks for elevation, handed from the direct route to the
// shell's start.
#pragma once

#include "platform/windows_api.h"

// Starts lpFile through the shell, which elevates it with the user's
// consent, and waits for it as the settings ask, without `job`.
[[noreturn]] void launch_elevated(HANDLE job);
