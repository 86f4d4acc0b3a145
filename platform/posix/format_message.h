// Linux backend: FormatMessageW for the system's error texts.
#pragma once

#include "platform/wide_text.h"

// `text` with each "%1" replaced by `insert` and each "%%" by "%". Other
// inserts stay as they are written, so nothing beyond the first argument is
// ever read; with a null `insert` every insert stays.
WideString expand_first_insert(WideView text, const WCHAR *insert);

// The same without allocating: writes the text at `out` unless it is null,
// without a NUL, and returns its length.
std::size_t write_first_insert(WideView text, const WCHAR *insert, WCHAR *out);
