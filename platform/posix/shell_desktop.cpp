// Linux backend: the shell's "open" of documents and URLs, through the
// desktop's own associations.
#include "platform/posix/shell_desktop.h"

#include "platform/posix/binary_type.h"
#include "platform/posix/shell_gio.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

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

// Runs in the handler between fork and exec; the directory was checked
// before, so a failure here is a race that ends the handler unstarted.
void enter_directory(gpointer directory) {
    if (chdir(static_cast<const char *>(directory)) != 0) {
        _exit(127);
    }
}

// The interpreter that a "#!" line at the start of `head` names, or empty.
std::string interpreter_of(std::string_view head) {
    if (head.substr(0, 2) != "#!") {
        return {};
    }
    head.remove_prefix(2);
    std::size_t start = head.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    head.remove_prefix(start);
    return std::string(head.substr(0, head.find_first_of(" \t\n")));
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
    char head[256] = {};
    ssize_t count = pread(fd, head, sizeof head - 1, 0);
    WORD machine = image_machine(fd);
    close(fd);
    if (machine != 0) {
        return machine_runs(machine);
    }
    std::string interpreter =
        interpreter_of(std::string_view(head, static_cast<std::size_t>(count > 0 ? count : 0)));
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
    gboolean launched = gio.desktop_app_info_launch_uris_as_manager(
        reinterpret_cast<GDesktopAppInfo *>(application), &uris, nullptr, flags,
        directory.empty() ? nullptr : enter_directory, const_cast<char *>(directory.c_str()),
        record_handler, handler, &error);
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
