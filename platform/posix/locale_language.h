// Linux backend: the user's language, from the locale variables, as a
// LANGID of the message table.
#pragma once

#include "platform/windows_api.h"

constexpr WORD LANGID_ENGLISH_US = 0x0409;

// The LANGID for a locale name "ll_TT.codeset@modifier": the language and
// territory when the table has both, else the language alone, else English
// (United States). Null, "", "C" and "POSIX" are English (United States).
WORD langid_for_locale(const char *locale);

// The LANGID for the first non-empty of LC_ALL, LC_MESSAGES and LANG.
WORD user_langid();
