// A heap copy of a narrow text, the same on every build.
#pragma once

#include <cstdlib>
#include <cstring>

// The copy, or null when memory runs out (_strdup); released with free.
inline char *narrow_duplicate(const char *text) {
    std::size_t bytes = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(bytes));
    if (copy != nullptr) {
        std::memcpy(copy, text, bytes);
    }
    return copy;
}
