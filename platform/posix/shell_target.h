// Linux backend: what a file handed to the shell's "open" names.
#pragma once

#include "platform/wide_text.h"

#include <string>

enum class ShellTargetKind { program, document, url };

struct ShellTarget {
    ShellTargetKind kind;
    std::string location; // an absolute Unix path, or the URL as given
    std::string scheme;   // of a URL, in lower case
    DWORD error;          // the shell's error number when it cannot be opened, else 0
};

// Classifies `file`, a Windows path or a URL. A relative path is taken from
// `directory` (a Unix path; empty: the current directory); a bare name that
// is not there is looked for as a program on the Unix PATH.
ShellTarget classify_target(WideView file, const std::string &directory);
