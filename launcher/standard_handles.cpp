/*
 * Takes input, output and error in turn, giving each usable handle its slot and, unless it is a
 * console pseudo-handle, one place in the inherited list.
 */
#include "launcher/standard_handles.h"

#include <iterator>

namespace {

constexpr DWORD STANDARD[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

bool is_console_pseudo_handle(HANDLE handle) {
    return (reinterpret_cast<ULONG_PTR>(handle) & 3) == 3;
}

bool is_inherited(const StandardHandles &handles, HANDLE handle) {
    for (DWORD i = 0; i < handles.inherited_count; ++i) {
        if (handles.inherited[i] == handle) {
            return true;
        }
    }
    return false;
}

} // namespace

StandardHandles standard_handles() {
    StandardHandles handles{};
    for (std::size_t i = 0; i < std::size(STANDARD); ++i) {
        HANDLE handle = GetStdHandle(STANDARD[i]);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            continue;
        }
        if (is_console_pseudo_handle(handle)) {
            handles.slots[i] = handle;
            continue;
        }
        if (!is_inherited(handles, handle)) {
            if (SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == 0) {
                // The slot keeps the null of the initialisation, and the list does not grow, so it
                // has no gaps.
                continue;
            }
            // With output and error on one file and input on another, the count ends at 2 with
            // three slots filled.
            handles.inherited[handles.inherited_count++] = handle;
        }
        handles.slots[i] = handle;
    }
    return handles;
}
