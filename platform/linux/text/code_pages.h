// Linux backend, text: the code pages of the locale's codesets and the
// conversion of UTF-16 into them.
#pragma once

#include "platform/linux/runtime/windows_extras.h"
#include "platform/wide_text.h"

#include <cstddef>
#include <optional>

// The code page of the locale's codeset, from the first non-empty of
// LC_ALL, LC_CTYPE and LANG: UTF-8 (65001), a single-byte code page of the
// generated tables, or ASCII (20127) for a locale that names no codeset and
// for the C locale; none for a codeset that has no table here (the
// multi-byte ones but UTF-8).
std::optional<UINT> locale_table_code_page();

// The same, with ASCII, which every such codeset holds, for one without a
// table: the code page the command writes in.
UINT locale_code_page();

// Whether `code_page` (one that locale_code_page answers) writes each
// character of `text` as itself or as its best fit.
bool code_page_holds(UINT code_page, WideView text);

// The bytes of `text` in `code_page` at `out` unless it is null: each
// character, else its best fit, else '?'; their count.
std::size_t write_in_code_page(WideView text, UINT code_page, char *out);
