#include "launcher/entry.h"
#include "launcher/launch.h"
#include "launcher/options.h"
#include "launcher/parameters.h"

#include <cstdio>

extern "C" int wmain(int argc, WCHAR **argv, WCHAR ** /*environment*/) {
    // The process ends through ExitProcess, which flushes no stream of the
    // runtime, and a runtime may buffer a redirected standard error: each
    // trace record must be written when it is made, in its place among the
    // messages.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    write_default_settings();
    ParseResults results = parse_command_line(argc, argv);
    build_parameters(argv + results.first_parameter, typed_arguments(results.first_parameter));
    bool file_found = resolve_target(results);
    launch_target(argv + results.first_parameter, file_found);
}
