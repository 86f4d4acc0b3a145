// Wide-text helpers that read the same on every build: the C runtime's wide
// functions work on wchar_t, which is not the UTF-16 unit outside Windows.
#pragma once

#include "platform/windows_api.h"

#include <bit>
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

// Where the first unit of `text` that is `a`, `b`, `c` or `d` stands, or
// the size of `text`: blocks of eight units are tested whole, the rest unit
// by unit. Nothing past `text` is read.
inline std::size_t wide_find_first_of(WideView text, WCHAR a, WCHAR b, WCHAR c, WCHAR d) {
    std::size_t position = 0;
#if defined(__SSE2__)
    const __m128i units_a = _mm_set1_epi16(static_cast<short>(a));
    const __m128i units_b = _mm_set1_epi16(static_cast<short>(b));
    const __m128i units_c = _mm_set1_epi16(static_cast<short>(c));
    const __m128i units_d = _mm_set1_epi16(static_cast<short>(d));
    for (; position + 8 <= text.size(); position += 8) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + position));
        __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(block, units_a), _mm_cmpeq_epi16(block, units_b)),
            _mm_or_si128(_mm_cmpeq_epi16(block, units_c), _mm_cmpeq_epi16(block, units_d)));
        if (int mask = _mm_movemask_epi8(found); mask != 0) {
            return position +
                   static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask))) / 2;
        }
    }
#endif
    for (; position < text.size(); ++position) {
        WCHAR unit = text[position];
        if (unit == a || unit == b || unit == c || unit == d) {
            break;
        }
    }
    return position;
}

// How many of the units that begin `text` are ASCII, taken in blocks of
// eight; their bytes go to `out` unless it is null. The units after them,
// fewer than eight or a block that is not all ASCII, are left to the caller.
inline std::size_t narrow_ascii_blocks(WideView text, char *out) {
    std::size_t position = 0;
#if defined(__SSE2__)
    const __m128i not_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; position + 8 <= text.size(); position += 8) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + position));
        if (_mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_and_si128(block, not_ascii), _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
        if (out != nullptr) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + position),
                             _mm_packus_epi16(block, block));
        }
    }
#else
    for (; position + 8 <= text.size(); position += 8) {
        unsigned units = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            units |= text[position + i];
        }
        if (units >= 0x80) {
            break;
        }
        for (std::size_t i = 0; out != nullptr && i < 8; ++i) {
            out[position + i] = static_cast<char>(text[position + i]);
        }
    }
#endif
    return position;
}

// The same from bytes to units, in blocks of sixteen bytes.
inline std::size_t widen_ascii_blocks(std::string_view bytes, WCHAR *out) {
    std::size_t position = 0;
#if defined(__SSE2__)
    for (; position + 16 <= bytes.size(); position += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes.data() + position));
        if (_mm_movemask_epi8(block) != 0) {
            break;
        }
        auto *units = reinterpret_cast<__m128i *>(out + position);
        _mm_storeu_si128(units, _mm_unpacklo_epi8(block, _mm_setzero_si128()));
        _mm_storeu_si128(units + 1, _mm_unpackhi_epi8(block, _mm_setzero_si128()));
    }
#else
    for (; position + 16 <= bytes.size(); position += 16) {
        unsigned high = 0;
        for (std::size_t i = 0; i < 16; ++i) {
            high |= static_cast<unsigned char>(bytes[position + i]) & 0x80U;
        }
        if (high != 0) {
            break;
        }
        for (std::size_t i = 0; i < 16; ++i) {
            out[position + i] = static_cast<unsigned char>(bytes[position + i]);
        }
    }
#endif
    return position;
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

// Whether the file name `name` ends in `suffix`, but for the case of the
// ASCII letters of either, after the trailing dots and blanks that the
// platform drops from a file name.
inline bool has_file_suffix(WideView name, WideView suffix) {
    while (!name.empty() && (name.back() == WCHAR('.') || name.back() == WCHAR(' '))) {
        name.remove_suffix(1);
    }
    if (name.size() < suffix.size()) {
        return false;
    }
    WideView end = name.substr(name.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (ascii_lower(end[i]) != ascii_lower(suffix[i])) {
            return false;
        }
    }
    return true;
}

// The entry of a ';'-separated list (PATHEXT's form) that `rest` begins
// with; `rest` moves past it and its separator.
inline WideView take_list_entry(WideView &rest) {
    std::size_t separator = rest.find(WCHAR(';'));
    WideView entry = rest.substr(0, separator);
    rest = separator == WideView::npos ? WideView() : rest.substr(separator + 1);
    return entry;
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
