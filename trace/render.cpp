// Temporary strings and the readable renderings of values in records.
#include "trace/render.h"

#include "trace/duplicate.h"
#include "trace/entry_points.h"

#include <cstdio>

std::atomic<char *> trace_ring[TRACE_RING_SIZE];
std::atomic<std::uint32_t> trace_ring_counter{0};

namespace {

constexpr UINT_PTR SMALL_NUMBER_LIMIT = 0x10000;
// A rendering stops after the first unit that takes it beyond this many bytes.
constexpr std::size_t RENDERING_LIMIT = 290;

// The temporary copy of a finished rendering; when memory ran out there is
// no copy, and a constant keeps the record's "%s" well defined.
const char *temporary(const char *text) {
    const char *copy = dbg_strdup(text);
    return copy != nullptr ? copy : "(nomem)";
}

// The letter of a two-byte escape, or 0 when the unit has none.
char escape_letter(WCHAR unit) {
    switch (unit) {
    case 0x0A:
        return 'n';
    case 0x0D:
        return 'r';
    case 0x09:
        return 't';
    case 0x22:
        return '"';
    case 0x5C:
        return '\\';
    default:
        return 0;
    }
}

// Writes one code unit at `out` and returns the new end: an escape letter,
// the printable ASCII byte itself, or a backslash and four hex digits.
char *write_unit(char *out, WCHAR unit) {
    static const char HEX_DIGITS[] = "0123456789abcdef";
    char letter = escape_letter(unit);
    if (letter != 0) {
        *out++ = '\\';
        *out++ = letter;
    } else if (unit >= 0x20 && unit <= 0x7E) {
        *out++ = static_cast<char>(unit);
    } else {
        *out++ = '\\';
        for (int shift = 12; shift >= 0; shift -= 4) {
            *out++ = HEX_DIGITS[(unit >> shift) & 0xF];
        }
    }
    return out;
}

} // namespace

const char *trace_strdup(const char *text) {
    char *copy = narrow_duplicate(text);
    std::uint32_t slot = (trace_ring_counter.fetch_add(1) + 1) % TRACE_RING_SIZE;
    // Each old copy leaves its slot exactly once, so it is freed exactly once.
    std::free(trace_ring[slot].exchange(copy));
    return copy;
}

const char *trace_sprintf(const char *format, ...) {
    char buffer[200];
    va_list values;
    va_start(values, format);
    std::vsnprintf(buffer, sizeof buffer, format, values);
    va_end(values);
    buffer[sizeof buffer - 1] = '\0';
    return temporary(buffer);
}

// Example: the units a, tab, U+00E9 give L"a\t\00e9".
const char *trace_wstr(const WCHAR *text) {
    if (text == nullptr) {
        return "(null)";
    }
    auto value = reinterpret_cast<UINT_PTR>(text);
    if (value < SMALL_NUMBER_LIMIT) {
        return trace_sprintf("#%04x", static_cast<unsigned>(value));
    }
    if (IsBadStringPtrW(text, ~UINT_PTR{0})) {
        return "(invalid)";
    }
    // 290 bytes, one unit of at most 5, the closing quote, three dots, NUL.
    char buffer[300];
    char *out = buffer;
    *out++ = 'L';
    *out++ = '"';
    bool cut = false;
    for (const WCHAR *unit = text; *unit != 0 && !cut;) {
        out = write_unit(out, *unit++);
        cut = *unit != 0 && static_cast<std::size_t>(out - buffer) > RENDERING_LIMIT;
    }
    *out++ = '"';
    if (cut) {
        std::memcpy(out, "...", 3);
        out += 3;
    }
    *out = '\0';
    return temporary(buffer);
}
