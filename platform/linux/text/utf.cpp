// Linux backend: the byte and UTF-16 conversions of utf.h, and the
// caller's buffer rule.
#include "platform/linux/text/utf.h"
#include "platform/linux/runtime/memory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char32_t ESCAPE_BASE = 0xDC00;

// Length of the valid UTF-8 sequence at the start of `bytes`, 0 if none;
// stores its code point.
std::size_t decode_sequence(std::string_view bytes, char32_t &code_point) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < minimum || code_point > 0x10FFFF || surrogate) {
        return 0;
    }
    return length;
}

WCHAR *put_utf16(WCHAR *out, char32_t code_point) {
    if (code_point < 0x10000) {
        *out++ = static_cast<WCHAR>(code_point);
        return out;
    }
    code_point -= 0x10000;
    *out++ = static_cast<WCHAR>(0xD800 + (code_point >> 10));
    *out++ = static_cast<WCHAR>(0xDC00 + (code_point & 0x3FF));
    return out;
}

// Writes the UTF-16 form of `bytes` at `out` and returns its end; with
// `typed`, a carrier as the units of its bytes. It never takes more units
// than there are bytes: one unit per byte up to three, two for four.
WCHAR *write_utf16(std::string_view bytes, WCHAR *out, bool typed = false) {
    while (!bytes.empty()) {
        std::size_t ascii = widen_ascii_blocks(bytes, out);
        out += ascii;
        bytes.remove_prefix(ascii);
        if (bytes.empty()) {
            break;
        }
        char32_t code_point = 0;
        std::size_t length = decode_sequence(bytes, code_point);
        if (length == 0 || (typed && is_carrier(code_point))) {
            code_point = ESCAPE_BASE + static_cast<unsigned char>(bytes[0]);
            length = 1;
        }
        out = put_utf16(out, code_point);
        bytes.remove_prefix(length);
    }
    return out;
}

// Writes the ASCII units of `text` as bytes at `out`.
void narrow_ascii(WideView text, char *out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<char>(text[i]);
    }
}

// The UTF-8 length of `code_point`; its bytes go to `out` unless it is null.
std::size_t put_utf8(char *out, char32_t code_point) {
    std::size_t length = code_point < 0x80      ? 1
                         : code_point < 0x800   ? 2
                         : code_point < 0x10000 ? 3
                                                : 4;
    if (out == nullptr) {
        return length;
    }
    constexpr unsigned char LEAD[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (std::size_t i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (code_point & 0x3F));
        code_point >>= 6;
    }
    out[0] = static_cast<char>(length == 1 ? code_point : LEAD[length] | code_point);
    return length;
}

} // namespace

// One pass without an early exit, which the compiler turns into wide
// operations.
bool is_ascii(WideView text) {
    unsigned units = 0;
    for (WCHAR unit : text) {
        units |= unit;
    }
    return units < 0x80;
}

bool is_ascii(std::string_view bytes) {
    unsigned high = 0;
    for (char byte : bytes) {
        high |= static_cast<unsigned char>(byte) & 0x80U;
    }
    return high == 0;
}

WideString utf16_from_bytes(std::string_view bytes) {
    WideString out(bytes.size(), 0);
    out.resize(static_cast<std::size_t>(write_utf16(bytes, out.data()) - out.data()));
    return out;
}

WideString utf16_from_typed_bytes(std::string_view bytes) {
    WideString out(bytes.size(), 0);
    out.resize(static_cast<std::size_t>(write_utf16(bytes, out.data(), true) - out.data()));
    return out;
}

std::size_t write_bytes(WideView text, char *out) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Most texts are ASCII throughout: a run goes in whole blocks, and
        // the units after the last one by one.
        std::size_t run =
            narrow_ascii_blocks(text.substr(i), out == nullptr ? nullptr : out + count);
        std::size_t blocks = run;
        while (i + run < text.size() && text[i + run] < 0x80) {
            ++run;
        }
        if (out != nullptr) {
            narrow_ascii(text.substr(i + blocks, run - blocks), out + count + blocks);
        }
        count += run;
        i += run;
        if (i == text.size()) {
            break;
        }
        char32_t unit = text[i];
        char *at = out == nullptr ? nullptr : out + count;
        if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            count += put_utf8(at, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= ESCAPE_BASE + 0x80 && unit <= ESCAPE_BASE + 0xFF) {
            if (at != nullptr) {
                *at = static_cast<char>(unit - ESCAPE_BASE);
            }
            ++count;
        } else {
            count += put_utf8(at, unit);
        }
    }
    return count;
}

std::string bytes_from_utf16(WideView text) {
    // Arguments are mostly ASCII throughout: then each unit is one byte,
    // and neither their count nor the runs need looking for.
    if (is_ascii(text)) {
        std::string out(text.size(), 0);
        narrow_ascii(text, out.data());
        return out;
    }
    std::string out(write_bytes(text, nullptr), 0);
    write_bytes(text, out.data());
    return out;
}

// The entries first, then the texts: no text takes more units than it has
// bytes.
LPWSTR *utf16_vector(char *const *texts, std::size_t count) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < count; ++i) {
        units += std::strlen(texts[i]) + 1;
    }
    std::size_t entries = (count + 1) * sizeof(LPWSTR);
    auto *vector = static_cast<LPWSTR *>(long_text_block(entries + units * sizeof(WCHAR)));
    if (vector == nullptr) {
        return nullptr;
    }
    auto *out = reinterpret_cast<WCHAR *>(reinterpret_cast<char *>(vector) + entries);
    for (std::size_t i = 0; i < count; ++i) {
        vector[i] = out;
        out = write_utf16(texts[i], out, true);
        *out++ = 0;
    }
    vector[count] = nullptr;
    return vector;
}

// Handing a wide text to the caller's buffer by the Windows size rule.

DWORD copy_to_caller(WideView text, LPWSTR buffer, DWORD size) {
    auto length = static_cast<DWORD>(text.size());
    if (buffer == nullptr || length >= size) {
        return length + 1;
    }
    std::char_traits<WCHAR>::copy(buffer, text.data(), text.size());
    buffer[length] = 0;
    return length;
}
