#include "launcher/start_attributes.h"

#include "launcher/launch_settings.h"
#include "messages/messages.h"

#include <cstdlib>

namespace {

constexpr SIZE_T ATTRIBUTE_LIST_BYTES = 1024;

// The job list's one entry: the platform reads it at the start.
HANDLE job_list[1];

enum class Refusal { none, machine, job, handles };

// Null, once `list` is deleted and freed, with the refusal's error in
// `error`.
LPPROC_THREAD_ATTRIBUTE_LIST given_back(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD &error) {
    error = GetLastError();
    DeleteProcThreadAttributeList(list);
    std::free(list);
    return nullptr;
}

// A list of exactly the attributes of `wanted`, or null when there are
// none or when the platform refuses one: `refusal` names the first one
// refused, with its error in `error`. A refused list is given back.
LPPROC_THREAD_ATTRIBUTE_LIST list_of(const StartAttributes &wanted, Refusal &refusal,
                                     DWORD &error) {
    const WCHAR *file = launch_settings.exec_info.lpFile;
    refusal = Refusal::none;
    DWORD count = (wanted.machine ? 1 : 0) + (wanted.job != nullptr ? 1 : 0) +
                  (wanted.handle_count != 0 ? 1 : 0);
    if (count == 0) {
        return nullptr;
    }
    auto list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(std::malloc(ATTRIBUTE_LIST_BYTES));
    if (list == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, file);
    }
    SIZE_T size = ATTRIBUTE_LIST_BYTES;
    if (InitializeProcThreadAttributeList(list, count, 0, &size) == 0) {
        fatal_string_error(GetLastError(), file);
    }
    if (wanted.machine && UpdateProcThreadAttribute(
                              list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &launch_settings.machine,
                              sizeof(launch_settings.machine), nullptr, nullptr) == 0) {
        refusal = Refusal::machine;
        return given_back(list, error);
    }
    job_list[0] = wanted.job;
    if (wanted.job != nullptr &&
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, job_list,
                                  sizeof(job_list), nullptr, nullptr) == 0) {
        refusal = Refusal::job;
        return given_back(list, error);
    }
    if (wanted.handle_count != 0 &&
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, wanted.handles,
                                  wanted.handle_count * sizeof(HANDLE), nullptr, nullptr) == 0) {
        refusal = Refusal::handles;
        return given_back(list, error);
    }
    return list;
}

} // namespace

bool runs_as_forced_machine_anyway() {
    return image_header_machine(launch_settings.exec_info.lpFile) == launch_settings.machine;
}

// Each refusal leaves one attribute out, so this ends within four lists.
LPPROC_THREAD_ATTRIBUTE_LIST start_attribute_list(StartAttributes &wanted) {
    for (;;) {
        Refusal refusal = Refusal::none;
        DWORD error = ERROR_SUCCESS;
        LPPROC_THREAD_ATTRIBUTE_LIST list = list_of(wanted, refusal, error);
        if (refusal == Refusal::none) {
            return list;
        }
        if (refusal == Refusal::job) {
            wanted.job = nullptr;
        } else if (refusal == Refusal::handles) {
            wanted.handle_count = 0;
        } else if (runs_as_forced_machine_anyway()) {
            wanted.machine = false;
        } else {
            fatal_string_error(error, launch_settings.exec_info.lpFile);
        }
    }
}
