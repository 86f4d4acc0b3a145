// What the shell runs for a name that the command's search missed: the
// program registered for it under App Paths, which the shell reads after
// looking in the folders that the search does not cover.
#pragma once

#include "platform/windows_api.h"

// The program registered for the bare name `name` (the registry's text, as
// written), or null when the shell would not run a registered program for
// it: nothing is registered, the registration cannot be read, or a file of
// that name in a folder the shell tries first may be what it runs.
const WCHAR *registered_program(const WCHAR *name);
