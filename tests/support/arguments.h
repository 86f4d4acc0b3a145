// Wide argument lists for the tests of the joining functions.
#pragma once

#include "launcher/parameters.h"
#include "platform/wide_text.h"

#include <cstdlib>
#include <string>
#include <vector>

using WideArguments = std::vector<WideString>;

// The null-terminated vector that the joining functions take.
inline std::vector<WCHAR *> argument_vector(WideArguments &arguments) {
    std::vector<WCHAR *> vector;
    for (WideString &argument : arguments) {
        vector.push_back(argument.data());
    }
    vector.push_back(nullptr);
    return vector;
}

// The parameter string of `arguments`.
inline WideString joined(WideArguments arguments) {
    LPWSTR parameters = join_parameters(argument_vector(arguments).data());
    WideString result(parameters);
    std::free(parameters);
    return result;
}

// The most units the parameter string of `arguments` may take, its end
// included.
inline std::size_t parameter_capacity(const WideArguments &arguments) {
    std::size_t capacity = 1;
    for (const WideString &argument : arguments) {
        capacity += 2 * argument.size() + 3;
    }
    return capacity;
}

// The wide form of ASCII text, unit by unit.
inline WideString widened(const std::string &text) {
    return WideString(text.begin(), text.end());
}

inline WideArguments widened(const std::vector<std::string> &arguments) {
    WideArguments result;
    for (const std::string &argument : arguments) {
        result.push_back(widened(argument));
    }
    return result;
}
