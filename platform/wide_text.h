// Wide-text helpers that read the same on every build: the C runtime's wide
// functions work on wchar_t, which is not the UTF-16 unit outside Windows.
#pragma once

#include "platform/windows_api.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using WideView = std::basic_string_view<WCHAR>;
using WideString = std::basic_string<WCHAR>;

#if !defined(__SSE2__)
// Whether one of the four units in `word` is NUL: a unit's top bit comes
// out of the subtraction only where the unit was 0 (or borrowed from one).
constexpr bool has_nul_unit(std::uint64_t word) {
    return ((word - 0x0001000100010001U) & ~word & 0x8000800080008000U) != 0;
}
#endif

// Whether the 32 bytes at `unit`, which lie on a 32-byte boundary, hold a
// NUL unit. Such a block never straddles a page, so its part past a NUL
// can always be read; the address sanitizer is told so.
#if defined(__GNUC__)
__attribute__((no_sanitize_address))
#endif
inline bool
block_has_nul(const WCHAR *unit) {
#if defined(__SSE2__)
    const auto *half = reinterpret_cast<const __m128i *>(unit);
    __m128i zero = _mm_setzero_si128();
    __m128i nul = _mm_or_si128(_mm_cmpeq_epi16(_mm_load_si128(half), zero),
                               _mm_cmpeq_epi16(_mm_load_si128(half + 1), zero));
    return _mm_movemask_epi8(nul) != 0;
#else
    using Word [[gnu::may_alias]] = std::uint64_t;
    const auto *word = reinterpret_cast<const Word *>(unit);
    return has_nul_unit(word[0]) || has_nul_unit(word[1]) || has_nul_unit(word[2]) ||
           has_nul_unit(word[3]);
#endif
}

// The length of a NUL-terminated text, in blocks of 32 bytes past the first
// 32-byte boundary.
inline std::size_t wide_length(const WCHAR *text) {
    const WCHAR *unit = text;
    for (; reinterpret_cast<std::uintptr_t>(unit) % 32 != 0; ++unit) {
        if (*unit == 0) {
            return static_cast<std::size_t>(unit - text);
        }
    }
    while (!block_has_nul(unit)) {
        unit += 16;
    }
    while (*unit != 0) {
        ++unit;
    }
    return static_cast<std::size_t>(unit - text);
}

// The first `unit` in `text`, or null (wcschr).
inline const WCHAR *wide_find(const WCHAR *text, WCHAR unit) {
    for (; *text != 0; ++text) {
        if (*text == unit) {
            return text;
        }
    }
    return nullptr;
}

// The last `unit` in `text`, or null (wcsrchr).
inline const WCHAR *wide_find_last(const WCHAR *text, WCHAR unit) {
    const WCHAR *found = nullptr;
    for (; *text != 0; ++text) {
        if (*text == unit) {
            found = text;
        }
    }
    return found;
}

// The first unit of `text` that is one of `units`, or null (wcspbrk).
inline const WCHAR *wide_find_any(const WCHAR *text, const WCHAR *units) {
    for (; *text != 0; ++text) {
        if (wide_find(units, *text) != nullptr) {
            return text;
        }
    }
    return nullptr;
}

// `unit` with the ASCII letters A to Z as a to z, every other unit as it
// is: the fold of names that the system compares without regard to case.
template <typename Unit> constexpr Unit ascii_lower(Unit unit) {
    return unit >= Unit('A') && unit <= Unit('Z') ? static_cast<Unit>(unit + ('a' - 'A')) : unit;
}

// Whether `text` is `lower_case`, which is in lower case, but for the case
// of its ASCII letters.
inline bool equals_ignoring_ascii_case(WideView text, WideView lower_case) {
    if (text.size() != lower_case.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_lower(text[i]) != lower_case[i]) {
            return false;
        }
    }
    return true;
}

// A heap copy that is never freed, or null when memory runs out (_wcsdup).
inline WCHAR *wide_duplicate(const WCHAR *text) {
    std::size_t bytes = (wide_length(text) + 1) * sizeof(WCHAR);
    auto *copy = static_cast<WCHAR *>(std::malloc(bytes));
    if (copy != nullptr) {
        std::memcpy(copy, text, bytes);
    }
    return copy;
}

// Appends `text` at `end` and returns the new end, which holds a NUL.
inline WCHAR *wide_append(WCHAR *end, const WCHAR *text) {
    std::size_t length = wide_length(text);
    std::memcpy(end, text, length * sizeof(WCHAR));
    end[length] = 0;
    return end + length;
}
