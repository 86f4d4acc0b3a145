// Linux backend: the texts of the error numbers, in English. They carry no
// line end, so a message built from one ends with exactly one line feed.
#include "platform/posix/system_texts.h"

namespace {

// Turns an error number into a fixed English sentence by searching a constant table from its top.
// system_text hands out the pointer stored in the matching entry and changes nothing, so calls may
// come in any order. A %1 in a sentence is returned as it stands; the file name still has to be
// put in its place.
struct SystemText {
    DWORD error;
    // Being part of a constexpr table, this can point only to static storage, so the text stays
    // valid for the whole run and must not be freed.
    const WCHAR *text;
};

// The order of the entries is free, as the search does not rely on sorting; if a number stood here
// twice, the first entry would win.
constexpr SystemText SYSTEM_TEXTS[] = {
    {ERROR_SUCCESS, WIDE_LITERAL("The operation succeeded.")},
    {ERROR_INVALID_FUNCTION, WIDE_LITERAL("The requested function is not valid here.")},
    {ERROR_FILE_NOT_FOUND, WIDE_LITERAL("The file %1 cannot be found.")},
    {ERROR_PATH_NOT_FOUND, WIDE_LITERAL("The path %1 cannot be found.")},
    {ERROR_TOO_MANY_OPEN_FILES, WIDE_LITERAL("Too many files are open to open another one.")},
    {ERROR_ACCESS_DENIED, WIDE_LITERAL("Access to %1 is denied.")},
    {ERROR_INVALID_HANDLE, WIDE_LITERAL("The handle is not valid.")},
    {ERROR_NOT_ENOUGH_MEMORY, WIDE_LITERAL("The system has too little memory for this command.")},
    {ERROR_BAD_FORMAT, WIDE_LITERAL("%1 has an image format that cannot be loaded.")},
    {ERROR_OUTOFMEMORY, WIDE_LITERAL("There is not enough memory to finish this operation.")},
    {ERROR_NO_MORE_FILES, WIDE_LITERAL("No further files match.")},
    {ERROR_WRITE_FAULT, WIDE_LITERAL("The output cannot be written.")},
    {ERROR_SHARING_VIOLATION, WIDE_LITERAL("%1 is in use by another process.")},
    {ERROR_NOT_SUPPORTED, WIDE_LITERAL("This request is not supported.")},
    {ERROR_INVALID_PARAMETER, WIDE_LITERAL("A parameter is not valid.")},
    {ERROR_NO_PROC_SLOTS, WIDE_LITERAL("No further process can be started now.")},
    {ERROR_DISK_FULL, WIDE_LITERAL("The disk has no space left.")},
    {ERROR_INSUFFICIENT_BUFFER, WIDE_LITERAL("The buffer is too small for the data.")},
    {ERROR_INVALID_NAME, WIDE_LITERAL("%1 is not a well-formed file name.")},
    {ERROR_MOD_NOT_FOUND, WIDE_LITERAL("A library module that is needed cannot be found.")},
    {ERROR_PROC_NOT_FOUND, WIDE_LITERAL("An entry point that is needed cannot be found.")},
    {ERROR_BAD_ARGUMENTS, WIDE_LITERAL("The arguments cannot be passed to %1 as given.")},
    {ERROR_BAD_EXE_FORMAT, WIDE_LITERAL("%1 is not a valid application for this system.")},
    {ERROR_ENVVAR_NOT_FOUND, WIDE_LITERAL("The environment variable is not set.")},
    {ERROR_FILENAME_EXCED_RANGE, WIDE_LITERAL("The file name %1 is too long.")},
    {ERROR_EXE_MACHINE_TYPE_MISMATCH,
     WIDE_LITERAL("%1 is built for a machine type that this system cannot run.")},
    {ERROR_NO_DATA, WIDE_LITERAL("The reading end of the pipe has been closed.")},
    {ERROR_DIRECTORY, WIDE_LITERAL("The name given is not that of a directory.")},
    {ERROR_MR_MID_NOT_FOUND, WIDE_LITERAL("No text exists for this message number.")},
    {ERROR_NO_ASSOCIATION, WIDE_LITERAL("No application is set to open %1.")},
    {ERROR_DDE_FAIL, WIDE_LITERAL("The application did not take the request to open %1.")},
    {ERROR_DLL_NOT_FOUND, WIDE_LITERAL("A library needed to open %1 cannot be found.")},
    {ERROR_RESOURCE_NAME_NOT_FOUND, WIDE_LITERAL("The resource name cannot be found.")},
    {ERROR_CANT_ACCESS_FILE, WIDE_LITERAL("The system cannot reach the file %1.")},
};

} // namespace

// For example, ERROR_ACCESS_DENIED passes over the five entries before its own and yields "Access
// to %1 is denied."
const WCHAR *system_text(DWORD error) {
    for (const SystemText &entry : SYSTEM_TEXTS) {
        if (entry.error == error) {
            return entry.text;
        }
    }
    // Zero does not end up here, since ERROR_SUCCESS has an entry of its own. Null therefore means
    // just that the number is not listed, and a caller has to test for it before reading the text.
    return nullptr;
}
