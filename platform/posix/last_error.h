// Linux backend: a last error that is worked out only when it is read.
#pragma once

#include <string>

// The last error of a look-up of `unix_path` that failed with ENOENT:
// ERROR_PATH_NOT_FOUND when a folder on the way is missing, otherwise
// ERROR_FILE_NOT_FOUND. Telling the two apart costs a second look-up, so
// it is made when GetLastError asks, which the search, trying every suffix
// in every PATH folder, never does.
void set_missing_path_error(const std::string &unix_path);
