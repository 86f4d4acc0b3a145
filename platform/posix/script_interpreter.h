// Linux backend: the interpreter that a script's "#!" line names.
#pragma once

#include <string>
#include <string_view>

// The interpreter that a "#!" line at the start of `head` names, or empty.
std::string interpreter_of(std::string_view head);

// The interpreter of the script open at `fd`, or empty for anything else.
std::string interpreter_of_file(int fd);
