// Linux backend: the desktop's association library, loaded at run time so
// that only the shell's "open" of a document pays for it.
#pragma once

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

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
    decltype(&g_object_unref) object_unref;
    decltype(&g_error_free) error_free;
    decltype(&g_free) free;
};

// The library's calls, loaded on first use; null when it cannot be loaded.
const GioCalls *gio_calls();
