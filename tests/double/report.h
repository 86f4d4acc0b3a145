// What the command prints for a failed launch, read from the double's own
// output, for the tests to compare with.
#pragma once

#include "messages/messages.h"
#include "tests/double/recording.h"

#include <string>

// The output of fatal_string_error for `error` and `file`; the recording
// of the test is kept as it was.
inline std::string report_of(DWORD error, const char16_t *file) {
    Recording saved = recording;
    recording = Recording{};
    try {
        fatal_string_error(error, file);
    } catch (const ProcessExit &) {
    }
    std::string output = recording.output;
    recording = saved;
    return output;
}
