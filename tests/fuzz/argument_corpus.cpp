// Writes the shared argument cases into a folder as inputs of the quoting
// fuzz target, in the form that target reads: a 0 byte between arguments,
// every other byte the unit of the same value. A list of one empty
// argument is the escape of a NUL unit, which the target drops.
#include "tests/support/argument_cases.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string encoded(const ArgumentCase &c) {
    if (c.arguments.size() == 1 && c.arguments.front().empty()) {
        return std::string("\xFF\0\0", 3);
    }
    std::string input;
    for (const std::string &argument : c.arguments) {
        if (&argument != &c.arguments.front()) {
            input += '\0';
        }
        input += argument;
    }
    return input;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: argument_corpus FOLDER\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int number = 0;
    for (const ArgumentCase &c : ARGUMENT_CASES) {
        std::ofstream file(folder / ("argument-case-" + std::to_string(++number)),
                           std::ios::binary | std::ios::trunc);
        file << encoded(c);
        if (!file) {
            std::perror(argv[1]);
            return 1;
        }
    }
    return 0;
}
