// The numbers of the code pages that the unit tests of the Linux layer
// name.
#pragma once

#include "platform/linux/runtime/windows_extras.h"

// Windows' numbers of the single-byte code pages that the rows name.
inline constexpr UINT LATIN_1 = 28591;
inline constexpr UINT LATIN_2 = 28592;
inline constexpr UINT LATIN_9 = 28605;
inline constexpr UINT KOI8_R = 20866;
inline constexpr UINT CYRILLIC = 1251;
