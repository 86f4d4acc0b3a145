// Fuzzes the option pass with random argument vectors.
//
// The input is split at its NUL bytes into arguments, each converted from
// bytes as the entry converts argv (invalid UTF-8 included). Every error in
// the options ends the process through ExitProcess; this target is linked
// with -Wl,--wrap=ExitProcess and jumps back here instead, so that runs that
// meet the usage text go on. Nothing between the pass and ExitProcess holds
// a resource that the jump would skip.
#include "launcher/options.h"
#include "platform/linux/text/utf.h"

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

std::jmp_buf usage_exit;

void parse_or_catch_exit(int argc, WCHAR **argv) {
    if (setjmp(usage_exit) == 0) {
        parse_command_line(argc, argv);
    }
}

bool holds(const std::vector<WideString> &arguments, const WCHAR *pointer) {
    for (const WideString &argument : arguments) {
        if (pointer >= argument.data() && pointer <= argument.data() + argument.size()) {
            return true;
        }
    }
    return false;
}

// Every double quote leaves the title, wherever it stood.
void check_title() {
    if (launch_settings.title != nullptr && wide_find(launch_settings.title, '"') != nullptr) {
        std::abort();
    }
}

// The command never frees its copies; a long fuzzing run must.
void free_copies(const std::vector<WideString> &arguments) {
    std::free(launch_settings.title);
    const WCHAR *directory = launch_settings.exec_info.lpDirectory;
    if (directory != nullptr && !holds(arguments, directory)) {
        std::free(const_cast<WCHAR *>(directory - 1));
    }
}

} // namespace

extern "C" [[noreturn]] void __wrap_ExitProcess(UINT /*exit_code*/) {
    std::longjmp(usage_exit, 1);
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    // The usage text of every failed run would flood the fuzzer's own output.
    int null_output = open("/dev/null", O_WRONLY);
    dup2(null_output, STDOUT_FILENO);
    close(null_output);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<WideString> arguments{WIDE_LITERAL("tovik")};
    while (!input.empty()) {
        std::size_t end = input.find('\0');
        arguments.push_back(utf16_from_bytes(input.substr(0, end)));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    std::vector<WCHAR *> argv;
    for (WideString &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    launch_settings = {};
    write_default_settings();
    parse_or_catch_exit(static_cast<int>(arguments.size()), argv.data());
    check_title();
    free_copies(arguments);
    return 0;
}
