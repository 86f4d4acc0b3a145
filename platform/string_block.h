// A text of a string-table block, read the same on every build.
#pragma once

#include "platform/wide_text.h"

#include <cstddef>

// A string table's resources are blocks of sixteen texts: id n lies in
// block n / 16 + 1, at n % 16.
constexpr UINT STRINGS_PER_BLOCK = 16;

// The text at `index` of the block of `units` UTF-16 units at `block`:
// each text of the block is its length in units, then its units, with no
// NUL. Empty when the block holds none there, or when its lengths run past
// its end: nothing past the block is read.
WideView string_block_text(const WCHAR *block, std::size_t units, UINT index);
