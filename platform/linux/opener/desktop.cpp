// The opener: documents and URLs in desktop applications, through the
// desktop's association library, loaded at run time so that the opener
// still reports when the library is missing.
#include "platform/linux/opener/desktop.h"

#include "platform/linux/process/processes.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The calls of the library that the shell's "open" makes.
struct GioCalls {
    decltype(&g_file_new_for_path) file_new_for_path;
    decltype(&g_file_get_uri) file_get_uri;
    decltype(&g_file_query_info) file_query_info;
    decltype(&g_file_info_get_content_type) file_info_get_content_type;
    decltype(&g_app_info_get_default_for_type) app_info_get_default_for_type;
    decltype(&g_app_info_get_default_for_uri_scheme) app_info_get_default_for_uri_scheme;
    decltype(&g_app_info_get_executable) app_info_get_executable;
    decltype(&g_find_program_in_path) find_program_in_path;
    decltype(&g_desktop_app_info_new) desktop_app_info_new;
    decltype(&g_desktop_app_info_get_type) desktop_app_info_get_type;
    decltype(&g_type_check_instance_is_a) type_check_instance_is_a;
    decltype(&g_desktop_app_info_launch_uris_as_manager) desktop_app_info_launch_uris_as_manager;
    decltype(&g_desktop_app_info_get_boolean) desktop_app_info_get_boolean;
    decltype(&g_object_unref) object_unref;
    decltype(&g_error_free) error_free;
    decltype(&g_free) free;
};

enum class LoadState { not_tried, loaded, failed };

GioCalls calls;
LoadState state = LoadState::not_tried;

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
           bind(library, "g_desktop_app_info_get_boolean", calls.desktop_app_info_get_boolean) &&
           bind(library, "g_object_unref", calls.object_unref) &&
           bind(library, "g_error_free", calls.error_free) && bind(library, "g_free", calls.free);
}

// The library logs debug and informational lines on standard output, which
// is the command's and holds only its usage and messages: all its lines go
// to standard error, where the library is new enough to be told so.
void log_to_standard_error(void *library) {
    using SetUseStderr = void (*)(gboolean);
    auto set_use_stderr =
        library == nullptr
            ? nullptr
            : reinterpret_cast<SetUseStderr>(dlsym(library, "g_log_writer_default_set_use_stderr"));
    if (set_use_stderr != nullptr) {
        set_use_stderr(TRUE);
    }
}

// The library's calls, loaded on first use; null when it cannot be loaded.
const GioCalls *gio_calls() {
    if (state == LoadState::not_tried) {
        // Never closed: the process ends soon after the open.
        void *library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        state = library != nullptr && bind_all(library) ? LoadState::loaded : LoadState::failed;
        log_to_standard_error(library);
    }
    return state == LoadState::loaded ? &calls : nullptr;
}

// The target's type as the desktop names it; empty when it has none.
std::string type_of(const GioCalls &gio, const ShellTarget &target, GFile *file) {
    if (target.kind == ShellTargetKind::url) {
        return "x-scheme-handler/" + target.scheme;
    }
    GFileInfo *info = gio.file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                          G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    if (info == nullptr) {
        return {};
    }
    const char *type = gio.file_info_get_content_type(info);
    std::string result = type == nullptr ? std::string() : type;
    gio.object_unref(info);
    return result;
}

// The application registered for the target's type, or null.
GAppInfo *default_application(const GioCalls &gio, const ShellTarget &target,
                              const std::string &type) {
    if (target.kind == ShellTargetKind::url) {
        return gio.app_info_get_default_for_uri_scheme(target.scheme.c_str());
    }
    return type.empty() ? nullptr : gio.app_info_get_default_for_type(type.c_str(), FALSE);
}

// The desktop file id that `entry` names.
std::string desktop_id(std::string entry) {
    const std::string suffix = ".desktop";
    if (entry.size() < suffix.size() ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
        entry += suffix;
    }
    return entry;
}

GAppInfo *named_application(const GioCalls &gio, const std::string &id) {
    return reinterpret_cast<GAppInfo *>(gio.desktop_app_info_new(id.c_str()));
}

// What a handler does between fork and exec.
struct HandlerSetup {
    const char *directory; // null: the current one
    bool armed;            // it dies with the opener, which waits for it
    pid_t parent;
    int report; // the opener's report, closed by the exec
    int job;    // the channel of the job it enters, -1 for none
};

// Runs in the handler between fork and exec, which the library makes from
// the calling thread, the opener's only one; the library's descriptors,
// the job's channel among them, close only with the exec. The directory
// was checked before, so a failure here is a race that ends the handler
// unstarted, as does a job that can no longer take it.
void set_up_handler(gpointer data) {
    const auto *setup = static_cast<const HandlerSetup *>(data);
    if ((setup->armed && !arm_parent_death(setup->parent)) ||
        (setup->job >= 0 && enter_job(setup->job) != 0) ||
        (setup->directory != nullptr && chdir(setup->directory) != 0)) {
        _exit(127);
    }
    // From here the handler runs even if the opener dies before it reports.
    // Nothing is left to do if the write fails: the exec comes next.
    (void)!write(setup->report, &OPENER_HANDLER_STARTING, sizeof OPENER_HANDLER_STARTING);
}

// The library starts a handler through a helper of its own, which runs the
// handler's program only after the launch has been reported; a program that
// exists but cannot run would look launched. So an image this machine
// cannot execute, or a script whose interpreter is missing, is refused here.
bool handler_can_start(const GioCalls &gio, GAppInfo *application) {
    const char *executable = gio.app_info_get_executable(application);
    char *found = executable == nullptr ? nullptr : gio.find_program_in_path(executable);
    if (found == nullptr) {
        return executable == nullptr;
    }
    int fd = open(found, O_RDONLY | O_CLOEXEC);
    gio.free(found);
    // A program that may be run but not read cannot be looked into.
    if (fd < 0) {
        return true;
    }
    std::string interpreter = interpreter_of_file(fd);
    WORD machine = image_machine(fd);
    close(fd);
    if (machine != 0) {
        return machine_runs(machine);
    }
    return interpreter.empty() || access(interpreter.c_str(), X_OK) == 0;
}

void record_handler(GDesktopAppInfo *, GPid pid, gpointer start) {
    static_cast<const HandlerStart *>(start)->started(pid);
}

// The file as a URI, or the URL as given.
std::string uri_of(const GioCalls &gio, const ShellTarget &target, GFile *file) {
    if (file == nullptr) {
        return target.location;
    }
    char *uri = gio.file_get_uri(file);
    std::string result(uri);
    gio.free(uri);
    return result;
}

DWORD launch(const GioCalls &gio, GAppInfo *application, std::string uri,
             const std::string &directory, bool waitable, const HandlerStart &start) {
    auto *instance = reinterpret_cast<GTypeInstance *>(application);
    if (!gio.type_check_instance_is_a(instance, gio.desktop_app_info_get_type())) {
        return SE_ERR_NOASSOC;
    }
    // A handler that is set but cannot start is not a missing one: it has
    // a Windows error of its own, which the report carries as the shell's
    // numbers are carried.
    if (!handler_can_start(gio, application)) {
        return ERROR_EXE_MARKED_INVALID;
    }
    // A waitable handler must stay this process's child; otherwise the
    // library lets it go at once, so that no zombie is left behind.
    auto flags = static_cast<GSpawnFlags>(waitable ? G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH
                                                   : G_SPAWN_SEARCH_PATH);
    GList uris{uri.data(), nullptr, nullptr};
    GError *error = nullptr;
    // A waitable handler is in the job and armed from its start. Every
    // handler tells of its start itself, which the set-up's descriptors
    // allow: with one the library marks them close-on-exec instead of
    // closing them.
    HandlerSetup setup{directory.empty() ? nullptr : directory.c_str(), waitable, getpid(),
                       start.report, waitable ? start.job : -1};
    auto *desktop_entry = reinterpret_cast<GDesktopAppInfo *>(application);
    gboolean launched = gio.desktop_app_info_launch_uris_as_manager(
        desktop_entry, &uris, nullptr, flags, set_up_handler, &setup, record_handler,
        const_cast<HandlerStart *>(&start), &error);
    if (error != nullptr) {
        gio.error_free(error);
    }
    // The library runs such a handler in a terminal program of the ones it
    // knows, and fails when none is there: the command is told why.
    if (!launched && gio.desktop_app_info_get_boolean(desktop_entry, "Terminal")) {
        (void)!write(start.report, &OPENER_NO_TERMINAL, sizeof OPENER_NO_TERMINAL);
    }
    return launched ? 0 : ERROR_EXE_MARKED_INVALID;
}

// Where a default is set, read by hand: the library drops an entry whose
// program is missing and then tells nothing of it.

// The pieces of `list` between `separator`s, without their blanks; empty
// ones are left out.
std::vector<std::string> pieces_of(std::string_view list, char separator) {
    std::vector<std::string> pieces;
    while (!list.empty()) {
        std::size_t end = list.find(separator);
        std::string_view piece = list.substr(0, end);
        std::size_t first = piece.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            pieces.emplace_back(piece.substr(first, piece.find_last_not_of(" \t") + 1 - first));
        }
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return pieces;
}

// The folder that `variable` names, else `below` the home folder, then the
// folders that `list` names, else those of `fallback`. A relative folder
// is ignored.
std::vector<std::string> xdg_folders(const char *variable, const char *below, const char *list,
                                     const char *fallback) {
    std::vector<std::string> folders;
    const char *home = std::getenv("HOME");
    const char *value = std::getenv(variable);
    if (value != nullptr && value[0] != 0) {
        folders.emplace_back(value);
    } else if (home != nullptr) {
        folders.push_back(home + std::string(below));
    }
    const char *listed = std::getenv(list);
    for (std::string &folder :
         pieces_of(listed != nullptr && listed[0] != 0 ? listed : fallback, ':')) {
        folders.push_back(std::move(folder));
    }
    std::erase_if(folders, [](const std::string &folder) { return !folder.starts_with('/'); });
    return folders;
}

std::vector<std::string> data_folders() {
    return xdg_folders("XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS",
                       "/usr/local/share:/usr/share");
}

// Whether the desktop file `id` is in an applications folder.
bool entry_is_installed(const std::string &id) {
    if (id.find('/') != std::string::npos) {
        return false;
    }
    struct stat status {};
    for (const std::string &folder : data_folders()) {
        if (stat((folder + "/applications/" + id).c_str(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            return true;
        }
    }
    return false;
}

// The association lists in the order that they are read: the user's, the
// system's, then those beside the applications; in each folder, those of
// the current desktops first.
std::vector<std::string> association_lists() {
    std::vector<std::string> folders =
        xdg_folders("XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg");
    for (const std::string &folder : data_folders()) {
        folders.push_back(folder + "/applications");
    }
    const char *current = std::getenv("XDG_CURRENT_DESKTOP");
    std::vector<std::string> desktops = pieces_of(current == nullptr ? "" : current, ':');
    std::vector<std::string> lists;
    for (const std::string &folder : folders) {
        for (std::string desktop : desktops) {
            std::ranges::transform(desktop, desktop.begin(), [](unsigned char c) {
                return static_cast<char>(std::tolower(c));
            });
            lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        }
        lists.push_back(folder + "/mimeapps.list");
    }
    return lists;
}

// The entries that the association list `list` sets as defaults for `type`.
std::vector<std::string> defaults_in(const std::string &list, const std::string &type) {
    std::ifstream in(list);
    std::string line;
    bool in_defaults = false;
    while (std::getline(in, line)) {
        std::vector<std::string> key_and_value = pieces_of(line, '=');
        if (line.starts_with('[')) {
            in_defaults = line.starts_with("[Default Applications]");
        } else if (in_defaults && key_and_value.size() == 2 && key_and_value[0] == type) {
            return pieces_of(key_and_value[1], ';');
        }
    }
    return {};
}

// Whether a default is set for `type`: the first entry named for it that
// is installed, in the first list that names one.
bool default_entry_is_set(const std::string &type) {
    if (type.empty()) {
        return false;
    }
    for (const std::string &list : association_lists()) {
        for (const std::string &id : defaults_in(list, type)) {
            if (entry_is_installed(id)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

DWORD open_on_desktop(const ShellTarget &target, const std::string &entry,
                      const std::string &directory, bool waitable, const HandlerStart &start) {
    const GioCalls *gio = gio_calls();
    if (gio == nullptr) {
        return SE_ERR_DLLNOTFOUND;
    }
    // The handler gets the file as an absolute path or a file URI, which
    // it can never read as an option.
    GFile *file = target.kind == ShellTargetKind::url
                      ? nullptr
                      : gio->file_new_for_path(target.location.c_str());
    const std::string type = entry.empty() ? type_of(*gio, target, file) : std::string();
    const std::string id = entry.empty() ? std::string() : desktop_id(entry);
    GAppInfo *application =
        entry.empty() ? default_application(*gio, target, type) : named_application(*gio, id);
    DWORD error = SE_ERR_NOASSOC;
    if (application != nullptr) {
        error = launch(*gio, application, uri_of(*gio, target, file), directory, waitable, start);
        gio->object_unref(application);
    } else if (entry.empty() ? default_entry_is_set(type) : entry_is_installed(id)) {
        // The library drops an entry whose program is missing: the entry is
        // still the one set, and it cannot start.
        error = ERROR_EXE_MARKED_INVALID;
    }
    if (file != nullptr) {
        gio->object_unref(file);
    }
    return error;
}
