// The choice between the platform's entry point and the built-in version
// is made at each service's first call.
#include "trace/entry_points.h"

#include "trace/render.h"
#include "trace/services.h"

namespace {

using ChannelFlagsService = unsigned char (*)(TraceChannel *channel);
using HeaderService = int (*)(int trace_class, TraceChannel *channel, const char *function);
using OutputService = int (*)(const char *text);
using StrdupService = const char *(*)(const char *text);

std::atomic<ChannelFlagsService> channel_flags_slot{nullptr};
std::atomic<HeaderService> header_slot{nullptr};
std::atomic<OutputService> output_slot{nullptr};
std::atomic<StrdupService> strdup_slot{nullptr};

// The slot's service, looked up on first use; the lookup must not disturb
// the caller's last-error value, which a failed launch is about to report.
template <typename Service>
Service resolve(std::atomic<Service> &slot, const char *entry_point, Service built_in) {
    Service service = slot.load(std::memory_order_relaxed);
    if (service != nullptr) {
        return service;
    }
    DWORD saved_error = GetLastError();
    FARPROC found = GetProcAddress(GetModuleHandleW(WIDE_LITERAL("ntdll.dll")), entry_point);
    // Through void (*)(), the one function type that converts to any other
    // without a warning.
    auto *generic = reinterpret_cast<void (*)()>(found);
    slot.exchange(found != nullptr ? reinterpret_cast<Service>(generic) : built_in);
    SetLastError(saved_error);
    return slot.load(std::memory_order_relaxed);
}

} // namespace

unsigned char dbg_get_channel_flags(TraceChannel *channel) {
    return resolve(channel_flags_slot, "__zolt_dbg_get_channel_flags",
                   &trace_get_channel_flags)(channel);
}

int dbg_header(int trace_class, TraceChannel *channel, const char *function) {
    return resolve(header_slot, "__zolt_dbg_header", &trace_header)(trace_class, channel, function);
}

int dbg_output(const char *text) {
    return resolve(output_slot, "__zolt_dbg_output", &trace_output)(text);
}

const char *dbg_strdup(const char *text) {
    return resolve(strdup_slot, "__zolt_dbg_strdup", &trace_strdup)(text);
}
