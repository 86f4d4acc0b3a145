// Linux backend, text: lossless conversion between Unix bytes and UTF-16,
// and handing a text to the caller's buffer.
#pragma once

#include "platform/linux/runtime/windows_extras.h"
#include "platform/wide_text.h"

#include <string>
#include <string_view>

// Lossless conversion between Unix bytes and UTF-16.
//
// Valid UTF-8 becomes UTF-16. Each byte that is not part of valid UTF-8
// (always 0x80 or above) becomes the lone surrogate U+DC00 + byte, that is
// U+DC80 to U+DCFF, and converts back to that byte, so every Unix file name
// and argument survives the round trip.

inline bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// U+F000 to U+F07F: in the Windows form of a Unix name, U+F000 plus a
// character that a Windows name cannot hold carries that character
// (paths.h), so the layer's own forms never hold these units as themselves.
constexpr char32_t CARRIED_BASE = 0xF000;

inline bool is_carrier(char32_t unit) {
    return unit >= CARRIED_BASE && unit < CARRIED_BASE + 0x80;
}

// Whether every unit, or every byte, is ASCII.
bool is_ascii(WideView text);
bool is_ascii(std::string_view bytes);

WideString utf16_from_bytes(std::string_view bytes);

// The same for typed text (the command line, an environment value): a unit
// from U+F000 to U+F07F is the character it is, so it is written as the
// units of its bytes, which name the same bytes but never carry.
WideString utf16_from_typed_bytes(std::string_view bytes);

// Other lone surrogates, which no byte string produces, are written as
// their three-byte generalised UTF-8 form.
std::string bytes_from_utf16(WideView text);

// The same without allocating: writes the bytes at `out` unless it is null,
// and returns their count.
std::size_t write_bytes(WideView text, char *out);

// The converted forms of the `count` NUL-terminated `texts`, each with its
// NUL and right after the one before, and a null entry after them, in one
// long text block; null when
// memory runs out. These are typed texts (the command line), converted as
// utf16_from_typed_bytes converts.
LPWSTR *utf16_vector(char *const *texts, std::size_t count);

// Handing a wide text to the caller's buffer by the Windows size rule.

// When `text` and its NUL fit into the `size` units of `buffer`, copies them
// and returns the length of `text`; otherwise (a null buffer included)
// copies nothing and returns the size needed, NUL included.
DWORD copy_to_caller(WideView text, LPWSTR buffer, DWORD size);
