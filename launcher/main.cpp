#include "launcher/entry.h"
#include "launcher/launch.h"
#include "launcher/options.h"
#include "launcher/parameters.h"

extern "C" int wmain(int argc, WCHAR **argv, WCHAR ** /*environment*/) {
    write_default_settings();
    ParseResults results = parse_command_line(argc, argv);
    build_parameters(argv + results.first_parameter);
    bool file_found = resolve_target(results);
    // Only the platform's own test decides the route: no suffix, no attribute.
    DWORD binary_type = 0;
    if (GetBinaryTypeW(launch_settings.exec_info.lpFile, &binary_type) != 0) {
        launch_direct();
    }
    launch_shell(argv + results.first_parameter, file_found);
}
