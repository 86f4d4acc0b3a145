// Linux backend: loading the desktop's association library at run time.
#include "platform/posix/shell_gio.h"

#include <dlfcn.h>

namespace {

// Fills one table of function pointers for the desktop's association library, at the first
// request. gio_calls opens the library, has bind_all look up the symbols slot by slot, and keeps
// the outcome in state, which later calls only read. No lock guards the table or the state, so the
// first call must not overlap with another.
enum class LoadState { not_tried, loaded, failed };

GioCalls calls;
LoadState state = LoadState::not_tried;

// The cast accepts whatever address dlsym finds, so a name paired with the wrong slot still
// compiles and goes wrong only when called.
template <typename Function> bool bind(void *library, const char *name, Function &slot) {
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

// The library's own dependencies supply the GLib and GObject calls.
bool bind_all(void *library) {
    return bind(library, "g_file_new_for_path", calls.file_new_for_path) &&
           bind(library, "g_file_get_uri", calls.file_get_uri) &&
           bind(library, "g_file_query_info", calls.file_query_info) &&
           bind(library, "g_file_info_get_content_type", calls.file_info_get_content_type) &&
           bind(library, "g_app_info_get_default_for_type", calls.app_info_get_default_for_type) &&
           bind(library, "g_app_info_get_default_for_uri_scheme",
                calls.app_info_get_default_for_uri_scheme) &&
           bind(library, "g_app_info_get_executable", calls.app_info_get_executable) &&
           bind(library, "g_find_program_in_path", calls.find_program_in_path) &&
           bind(library, "g_desktop_app_info_new", calls.desktop_app_info_new) &&
           bind(library, "g_desktop_app_info_get_type", calls.desktop_app_info_get_type) &&
           bind(library, "g_type_check_instance_is_a", calls.type_check_instance_is_a) &&
           bind(library, "g_desktop_app_info_launch_uris_as_manager",
                calls.desktop_app_info_launch_uris_as_manager) &&
           bind(library, "g_object_unref", calls.object_unref) &&
           bind(library, "g_error_free", calls.error_free) && bind(library, "g_free", calls.free);
}

} // namespace

const GioCalls *gio_calls() {
    if (state == LoadState::not_tried) {
        // Never closed: the process ends soon after the open.
        void *library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        // The null test must come first: dlsym takes a null handle as RTLD_DEFAULT and would
        // search the libraries already loaded. A failure is kept too, even if some slots were
        // filled, and is not retried.
        state = library != nullptr && bind_all(library) ? LoadState::loaded : LoadState::failed;
    }
    return state == LoadState::loaded ? &calls : nullptr;
}
