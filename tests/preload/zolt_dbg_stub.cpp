// Trace entry points for a preloaded library: each records on standard error
// what it receives. Built twice: with ZOLT_STUB_FLAGS_AND_OUTPUT it exports
// the channel-flags and output services, otherwise the header and
// temporary-string services, so that the built-in versions serve the rest.
//
// ZOLT_STUB_FLAGS (hex) gives the flags that the stub reports, 0x0f when
// unset; ZOLT_STUB_NO_COPIES makes the temporary-string service fail.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The channel as the program hands it over: flags byte, then the name.
struct ChannelBytes {
    unsigned char flags;
    char name[15];
};
static_assert(sizeof(ChannelBytes) == 16, "the program's channel layout");

unsigned stub_flags() {
    const char *value = std::getenv("ZOLT_STUB_FLAGS");
    return value != nullptr ? static_cast<unsigned>(std::strtoul(value, nullptr, 16)) : 0x0f;
}

} // namespace

#if defined(ZOLT_STUB_FLAGS_AND_OUTPUT)

extern "C" unsigned char __zolt_dbg_get_channel_flags(ChannelBytes *channel) {
    std::fprintf(stderr, "stub:get_channel_flags flags=%02x name=%s\n", channel->flags,
                 channel->name);
    return static_cast<unsigned char>(stub_flags());
}

extern "C" int __zolt_dbg_output(const char *text) {
    std::fprintf(stderr, "stub:output <%s>\n", text);
    return 1000;
}

#else

extern "C" int __zolt_dbg_header(int trace_class, ChannelBytes *channel, const char *function) {
    std::fprintf(stderr, "stub:header class=%d flags=%02x name=%s function=%s\n", trace_class,
                 channel->flags, channel->name, function != nullptr ? function : "(none)");
    bool on = trace_class >= 0 && trace_class < 8 && (stub_flags() >> trace_class & 1) != 0;
    return on ? 100 : -1;
}

// Copies live in a pool of the library's own and are never freed.
extern "C" const char *__zolt_dbg_strdup(const char *text) {
    static char pool[64][512];
    static unsigned next = 0;
    std::fprintf(stderr, "stub:strdup <%s>\n", text);
    if (std::getenv("ZOLT_STUB_NO_COPIES") != nullptr) {
        return nullptr;
    }
    char *copy = pool[next++ % 64];
    std::snprintf(copy, sizeof pool[0], "%s", text);
    return copy;
}

#endif
