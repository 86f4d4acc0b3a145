#include "launcher/entry.h"
#include "launcher/launch.h"
#include "launcher/options.h"
#include "launcher/parameters.h"

extern "C" int wmain(int argc, WCHAR **argv, WCHAR ** /*environment*/) {
    write_default_settings();
    ParseResults results = parse_command_line(argc, argv);
    build_parameters(argv + results.first_parameter);
    bool file_found = resolve_target(results);
    launch_target(argv + results.first_parameter, file_found);
}
