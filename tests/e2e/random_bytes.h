// Random byte strings for the randomised real runs.
#pragma once

#include <random>
#include <string>

// Pieces that quoting and the conversion through UTF-16 care about.
inline const std::string PIECES[] = {
    // blanks, quotes, backslash runs, line ends and the interpreter's operators
    " ", "\t", "\"", "\\", "\\\\\\", "\n", "\r", "a", "/wait", "%x%", "&|<>^()!", "*?:.",
    // the carriers of '"' and of nothing (U+F022, U+F041)
    "\xef\x80\xa2", "\xef\x81\x81",
    // UTF-8 of two, three and four bytes
    "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80",
    // not UTF-8: lone continuation and lead bytes, overlong forms, encoded
    // surrogates and a value past U+10FFFF
    "\x80", "\xbf", "\xc3", "\xff", "\xfe", "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80",
    "\xed\xb2\x80", "\xf4\x90\x80\x80"};

// One random byte string made of the pieces above and of any byte but NUL.
inline std::string random_bytes(std::mt19937 &random) {
    // The index past the last piece stands for one random byte.
    std::uniform_int_distribution<std::size_t> length(0, 6), piece(0, std::size(PIECES));
    std::uniform_int_distribution<int> byte(1, 255);
    std::string bytes;
    for (std::size_t i = length(random); i > 0; --i) {
        std::size_t chosen = piece(random);
        bytes += chosen < std::size(PIECES) ? PIECES[chosen] : std::string(1, char(byte(random)));
    }
    return bytes;
}
