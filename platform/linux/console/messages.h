// Linux backend, messages: the built-in string table and system texts, the
// insert of a system text and the user's language.
#pragma once

#include "platform/linux/runtime/windows_extras.h"
#include "platform/wide_text.h"

#include <cstddef>
#include <span>

// The built-in string table and the system texts, generated at build time
// from messages/table/ (the same source as the Windows string-table
// resource). Offsets into one array of texts rather than pointers, so that
// the tables need no relocation when the command loads.

// A text of `table_texts`: `length` units from `offset`, with a NUL after
// them; `id` is the number of a string block, whose units are laid out as
// the Windows resource holds them, or an error number. The string table is
// sorted by block, then LANGID; the system texts by LANGID, then id.
struct TableEntry {
    WORD langid;
    WORD length;
    DWORD id;
    DWORD offset;
};

extern const WCHAR table_texts[];
extern const TableEntry string_table[];
extern const std::size_t string_table_size;
extern const TableEntry system_text_table[];
extern const std::size_t system_text_table_size;

// The locales that choose each table, from the tables' own lists: "ll" for
// a language in any territory without an entry of its own, "ll_TT" for one
// territory.
struct LocaleLanguage {
    const char *locale;
    WORD langid;
};

extern const LocaleLanguage locale_languages[];
extern const std::size_t locale_languages_size;

// The text of message `id` in the string table of `langid` itself; an empty
// view when it has none.
WideView find_string(WORD langid, UINT id);

// The text of `id` in `langid`, else in English (United States); an empty
// view when neither has one.
WideView find_table_text(std::span<const TableEntry> table, WORD langid, DWORD id);

// FormatMessageW for the system's error texts.

// `text` with each "%1" replaced by `insert` and each "%%" by "%", written
// at `out` unless it is null, without a NUL; returns its length. The insert
// is a name: its control characters (C0, DEL, C1, and the bytes 0x80 to
// 0x9F of a name that is not UTF-8) are shown as "<1B>", so that none
// reaches the terminal. Other inserts stay as they are written, so nothing
// beyond the first argument is ever read; with a null `insert` every insert
// stays. Nothing is allocated, so that a message about a lack of memory can
// still be formatted.
std::size_t write_first_insert(WideView text, const WCHAR *insert, WCHAR *out);

// The user's language, from the locale variables, as a LANGID of the string
// table: GetThreadUILanguage.

constexpr WORD LANGID_ENGLISH_US = 0x0409;

// The LANGID for a locale name "ll_TT.codeset@modifier": the language and
// territory when the table has both, else the language alone, else English
// (United States). Null, "", "C" and "POSIX" are English (United States).
WORD langid_for_locale(const char *locale);

// The LANGID for the messages' locale, the first non-empty of LC_ALL,
// LC_MESSAGES and LANG, as gettext chooses: unless that locale is exactly
// "C" or "POSIX" (or none is set), a non-empty LANGUAGE takes precedence,
// and its first entry that has a table is the language; English (United
// States) when none has one. A table counts only where the locale's
// codeset (LC_CTYPE's) writes every character of it, as itself or as its
// best fit: English, which every codeset holds, stands in for the others.
WORD user_langid();
