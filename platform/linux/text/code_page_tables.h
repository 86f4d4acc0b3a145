// Linux backend, text: the single-byte code pages and the best fits,
// generated at build time from the system's charmaps by
// platform/linux/text/generate_code_pages.py. Offsets and fixed names
// rather than pointers, so that the tables need no relocation when the
// command loads.
#pragma once

#include "platform/linux/runtime/windows_extras.h"

#include <cstddef>

// A character of a code page above ASCII and its byte.
struct CodePointByte {
    char16_t code_point;
    unsigned char byte;
};

// The characters of one code page's bytes 0x80 to 0xFF: `count` entries of
// code_page_bytes from `first`, sorted by code point. The bytes below are
// ASCII in each of them.
struct SingleByteCodePage {
    UINT code_page;
    WORD first;
    WORD count;
};

// A codeset's name as a locale may write it, normalized as the C library
// compares them: lower-case letters and digits only.
struct CodesetName {
    char name[16];
    UINT code_page;
};

// The ASCII character written for `code_point` where a code page lacks it.
struct BestFit {
    char16_t code_point;
    char fit;
};

extern const CodePointByte code_page_bytes[];
extern const SingleByteCodePage single_byte_code_pages[];
extern const std::size_t single_byte_code_pages_size;
extern const CodesetName codeset_names[];
extern const std::size_t codeset_names_size;
extern const BestFit best_fits[];
extern const std::size_t best_fits_size;
