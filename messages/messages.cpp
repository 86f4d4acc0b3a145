#include "messages/messages.h"

#include "messages/string_table.h"
#include "platform/wide_text.h"
#include "trace/trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

namespace {

constexpr int MESSAGE_BUFFER_UNITS = 2048;
constexpr std::size_t MAX_INSERTS = 99;

// Out of memory the last message still gets out: its pieces go through
// buffers of their own, which no allocation can take away. A name too long
// for them is shown by its start; the system text has room for it four
// times over, as a platform may show a control character of a name in
// several units.
constexpr std::size_t SPARE_INSERT_UNITS = 512;
constexpr DWORD SPARE_TEXT_UNITS = MESSAGE_BUFFER_UNITS + 4 * SPARE_INSERT_UNITS;
char spare_bytes[3 * SPARE_TEXT_UNITS];
WCHAR spare_system_text[SPARE_TEXT_UNITS];
WCHAR spare_insert[SPARE_INSERT_UNITS];

bool is_out_of_memory(DWORD error) {
    return error == ERROR_OUTOFMEMORY || error == ERROR_NOT_ENOUGH_MEMORY;
}

// The code page in which the reader of a file or a pipe decodes it: that of
// the console the command is attached to, whether or not its output is
// redirected (a shell that reads the pipe decodes with it), else the OEM
// code page. Asked once per text, so that a change by another program on
// the console cannot size the bytes in one code page and convert them in
// another.
UINT output_code_page() {
    UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetOEMCP();
}

// The bytes of `text` in the reader's code page, for a file or a pipe.
void write_converted(const WCHAR *text, int count) {
    UINT code_page = output_code_page();
    int size = WideCharToMultiByte(code_page, 0, text, count, nullptr, 0, nullptr, nullptr);
    // A text that does not convert leaves no bytes to write.
    if (size <= 0) {
        return;
    }
    auto *bytes = static_cast<char *>(std::malloc(static_cast<std::size_t>(size)));
    bool spare = bytes == nullptr;
    if (spare && static_cast<std::size_t>(size) <= sizeof spare_bytes) {
        bytes = spare_bytes;
    }
    if (bytes == nullptr) {
        return;
    }
    int converted = WideCharToMultiByte(code_page, 0, text, count, bytes, size, nullptr, nullptr);
    DWORD written = 0;
    // Only the bytes converted, never the buffer's own; a short or failed
    // write has no one left to tell.
    if (converted > 0) {
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, static_cast<DWORD>(converted), &written,
                  nullptr);
    }
    if (!spare) {
        std::free(bytes);
    }
}

// `file`, or the start of it that leaves room in the spare buffer for the
// rest of a system text: "C:\very\long..." A surrogate pair is never cut.
const WCHAR *spare_insert_of(const WCHAR *file) {
    std::size_t length = wide_length(file);
    if (length < SPARE_INSERT_UNITS) {
        return file;
    }
    std::size_t kept = SPARE_INSERT_UNITS - 4;
    if (file[kept - 1] >= 0xD800 && file[kept - 1] <= 0xDBFF) {
        --kept;
    }
    std::char_traits<WCHAR>::copy(spare_insert, file, kept);
    wide_append(spare_insert + kept, WIDE_LITERAL("..."));
    return spare_insert;
}

// The system's text for `error` with `file` as insert %1, allocated by the
// platform; for a lack of memory, or when the platform runs out of it
// itself, in the spare buffer instead. Its length, 0 on failure.
DWORD format_system_text(DWORD error, const WCHAR *file, LPWSTR &text) {
    // Insert %1 is the file name. A system text may name inserts up to %99,
    // so the array has 99 entries and none can be read past; the others are
    // empty texts.
    DWORD_PTR inserts[MAX_INSERTS];
    std::fill(std::begin(inserts), std::end(inserts),
              reinterpret_cast<DWORD_PTR>(WIDE_LITERAL("")));
    inserts[0] = reinterpret_cast<DWORD_PTR>(file);
    va_list *arguments = reinterpret_cast<va_list *>(inserts);
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY;
    if (!is_out_of_memory(error)) {
        DWORD length = FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, error, 0,
                                      reinterpret_cast<LPWSTR>(&text), 0, arguments);
        if (length != 0 || !is_out_of_memory(GetLastError())) {
            return length;
        }
    }
    inserts[0] = reinterpret_cast<DWORD_PTR>(spare_insert_of(file));
    text = spare_system_text;
    return FormatMessageW(flags, nullptr, error, 0, text, SPARE_TEXT_UNITS, arguments);
}

// Loads message `id` into `buffer`; an empty text when it is missing.
void load_message(UINT id, WCHAR *buffer, const char *function) {
    if (load_string(id, buffer, MESSAGE_BUFFER_UNITS) == 0) {
        long error = static_cast<long>(GetLastError());
        buffer[0] = 0;
        if (trace_class_enabled(trace_channel_tovik, TRACE_ERR)) {
            trace_log(TRACE_ERR, &trace_channel_tovik, function, "LoadString failed, error %ld\n",
                      error);
        }
    }
}

} // namespace

void write_output(const WCHAR *text) {
    if (text[0] == 0) {
        return;
    }
    auto count = static_cast<DWORD>(wide_length(text));
    DWORD written = 0;
    if (WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text, count, &written, nullptr) != 0) {
        return;
    }
    write_converted(text, static_cast<int>(count));
}

void fatal_string(UINT id) {
    WCHAR message[MESSAGE_BUFFER_UNITS];
    load_message(id, message, "fatal_string");
    write_output(message);
    ExitProcess(1);
}

void fatal_string_error(DWORD error, const WCHAR *file) {
    WCHAR message[MESSAGE_BUFFER_UNITS];
    load_message(MSG_LAUNCH_FAILED, message, "fatal_string_error");
    write_output(message);
    write_output(WIDE_LITERAL(": "));
    fatal_error(error, file);
}

void fatal_error(DWORD error, const WCHAR *file) {
    LPWSTR system_text = nullptr;
    DWORD length = format_system_text(error, file, system_text);
    if (length != 0) {
        // Windows ends a system text with a line end of its own (CR LF);
        // the report ends in the one line feed that follows.
        while (length > 0 &&
               (system_text[length - 1] == WCHAR('\r') || system_text[length - 1] == WCHAR('\n'))) {
            system_text[--length] = 0;
        }
        write_output(system_text);
        if (system_text != spare_system_text) {
            LocalFree(system_text);
        }
        write_output(WIDE_LITERAL("\n"));
    } else if (trace_class_enabled(trace_channel_tovik, TRACE_ERR)) {
        trace_log(TRACE_ERR, &trace_channel_tovik, "fatal_error", "FormatMessage failed\n");
    }
    ExitProcess(1);
}

void usage() {
    fatal_string(MSG_USAGE);
}
