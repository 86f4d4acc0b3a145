// Linux backend, text: the code pages of the locale's codesets and the
// conversion of UTF-16 into them.
#pragma once

#include "platform/linux/runtime/windows_extras.h"
#include "platform/wide_text.h"

#include <cstddef>

// The code page of the locale's codeset, from the first non-empty of
// LC_ALL, LC_CTYPE and LANG: UTF-8 (65001), ISO 8859-1 (28591), ISO 8859-15
// (28605) or ASCII (20127), which stands for every other codeset, for a
// locale that names none and for the C locale.
UINT locale_code_page();

// The bytes of `text` in `code_page` (one that locale_code_page answers) at
// `out` unless it is null, '?' for what it cannot hold; their count.
std::size_t write_in_code_page(WideView text, UINT code_page, char *out);
