// Linux backend: the Windows path model on the Unix file system. Drive Z:
// is the Unix root; both '\' and '/' separate.
#pragma once

#include "platform/wide_text.h"

#include <optional>
#include <string>
#include <string_view>

// The Unix path that a Windows path names: Z:\home\x is /home/x, \\?\Z:\x
// is /x, \\?\unix/x is /x, a path without a drive stays relative to the
// current directory (or the root, after a leading separator). Nothing for a
// drive other than Z: or a UNC name, which this system does not have.
std::optional<std::string> unix_path_of(WideView windows_path);

// The Z:\ form of an absolute Unix path: /home/x is Z:\home\x.
WideString windows_path_of(std::string_view unix_path);
