// Fuzzes the trace configuration reader and trace_wstr. The first byte
// chooses: even reads the rest as "ZAROZAZUD", odd renders it as UTF-16.
#include "trace/config.h"
#include "trace/render.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The table's invariants: room for every entry, short names, strict order.
void check_table() {
    if (trace_entry_count < 0 || trace_entry_count > trace_entry_capacity) {
        std::abort();
    }
    for (int i = 0; i < trace_entry_count; ++i) {
        if (std::memchr(trace_entries[i].name, 0, sizeof trace_entries[i].name) == nullptr) {
            std::abort();
        }
        if (i > 0 && std::strcmp(trace_entries[i - 1].name, trace_entries[i].name) >= 0) {
            std::abort();
        }
    }
}

// The reading happens once per process; the target starts it afresh. On
// Linux the process heap is the C heap, so the table goes back with free.
// The value never goes through the environment, where the C library keeps
// every value ever set.
void read_configuration(const std::string &value) {
    trace_read_config_from(value.c_str());
    check_table();
    std::free(trace_entries);
    trace_entries = nullptr;
    trace_entry_count = -1;
    trace_entry_capacity = 0;
    trace_default_flags = 0x03;
}

void render(const std::uint8_t *data, std::size_t size) {
    std::vector<WCHAR> text(size / 2 + 1, 0);
    std::memcpy(text.data(), data, size / 2 * 2);
    const char *rendered = trace_wstr(text.data());
    std::size_t length = std::strlen(rendered);
    if (length > 299 || std::strncmp(rendered, "L\"", 2) != 0) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    if (data[0] % 2 == 0) {
        // The variable holds no NUL: the value ends at the first one.
        std::string value(reinterpret_cast<const char *>(data + 1), size - 1);
        read_configuration(value.c_str());
    } else {
        render(data + 1, size - 1);
    }
    return 0;
}
