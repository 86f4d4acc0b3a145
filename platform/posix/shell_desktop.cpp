// Linux backend: the shell's "open" of documents and URLs, through the
// desktop's own associations.
#include "platform/posix/shell_desktop.h"

#include "platform/posix/binary_type.h"
#include "platform/posix/child_start.h"
#include "platform/posix/script_interpreter.h"
#include "platform/posix/shell_gio.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// The application registered for the target's type, or null.
GAppInfo *default_application(const GioCalls &gio, const ShellTarget &target, GFile *file) {
    if (target.kind == ShellTargetKind::url) {
        return gio.app_info_get_default_for_uri_scheme(target.scheme.c_str());
    }
    GFileInfo *info = gio.file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                          G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    if (info == nullptr) {
        return nullptr;
    }
    const char *type = gio.file_info_get_content_type(info);
    GAppInfo *application =
        type == nullptr ? nullptr : gio.app_info_get_default_for_type(type, FALSE);
    gio.object_unref(info);
    return application;
}

GAppInfo *named_application(const GioCalls &gio, std::string entry) {
    const std::string suffix = ".desktop";
    if (entry.size() < suffix.size() ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
        entry += suffix;
    }
    return reinterpret_cast<GAppInfo *>(gio.desktop_app_info_new(entry.c_str()));
}

// What a handler does between fork and exec.
struct HandlerSetup {
    const char *directory; // null: the current one
    bool armed;            // it dies with this process until a job watches it
    pid_t parent;
};

// Runs in the handler between fork and exec, which the library makes from
// the calling thread, the command's only one. The directory was checked
// before, so a failure here is a race that ends the handler unstarted.
void set_up_handler(gpointer data) {
    const auto *setup = static_cast<const HandlerSetup *>(data);
    if ((setup->armed && !arm_parent_death(setup->parent)) ||
        (setup->directory != nullptr && chdir(setup->directory) != 0)) {
        _exit(127);
    }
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

void record_handler(GDesktopAppInfo *, GPid pid, gpointer handler) {
    *static_cast<pid_t *>(handler) = pid;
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
             const std::string &directory, bool waitable, pid_t *handler) {
    auto *instance = reinterpret_cast<GTypeInstance *>(application);
    if (!gio.type_check_instance_is_a(instance, gio.desktop_app_info_get_type())) {
        return SE_ERR_NOASSOC;
    }
    if (!handler_can_start(gio, application)) {
        return SE_ERR_ASSOCINCOMPLETE;
    }
    // A waitable handler must stay this process's child; otherwise the
    // library lets it go at once, so that no zombie is left behind.
    auto flags = static_cast<GSpawnFlags>(waitable ? G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH
                                                   : G_SPAWN_SEARCH_PATH);
    GList uris{uri.data(), nullptr, nullptr};
    GError *error = nullptr;
    *handler = 0;
    // A waitable handler is armed from its start; without any set-up the
    // library may start it the faster way.
    HandlerSetup setup{directory.empty() ? nullptr : directory.c_str(), waitable, getpid()};
    bool set_up = setup.directory != nullptr || setup.armed;
    gboolean launched = gio.desktop_app_info_launch_uris_as_manager(
        reinterpret_cast<GDesktopAppInfo *>(application), &uris, nullptr, flags,
        set_up ? set_up_handler : nullptr, &setup, record_handler, handler, &error);
    if (error != nullptr) {
        gio.error_free(error);
    }
    return launched ? 0 : SE_ERR_ASSOCINCOMPLETE;
}

} // namespace

DWORD open_in_application(const ShellTarget &target, const std::string &entry,
                          const std::string &directory, bool waitable, pid_t *handler) {
    const GioCalls *gio = gio_calls();
    if (gio == nullptr) {
        return SE_ERR_DLLNOTFOUND;
    }
    // The handler gets the file as an absolute path or a file URI, which
    // it can never read as an option.
    GFile *file = target.kind == ShellTargetKind::url
                      ? nullptr
                      : gio->file_new_for_path(target.location.c_str());
    GAppInfo *application =
        entry.empty() ? default_application(*gio, target, file) : named_application(*gio, entry);
    DWORD error = SE_ERR_NOASSOC;
    if (application != nullptr) {
        error = launch(*gio, application, uri_of(*gio, target, file), directory, waitable, handler);
        gio->object_unref(application);
    }
    if (file != nullptr) {
        gio->object_unref(file);
    }
    return error;
}
