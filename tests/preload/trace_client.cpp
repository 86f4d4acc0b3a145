// Makes a few records through the trace facility and reports on standard
// output what they returned, for runs with a preloaded entry-point library.
#include "trace/render.h"

#include <cstdio>

int main() {
    std::printf("thread=%04x\n", static_cast<unsigned>(GetCurrentThreadId()));
    SetLastError(4242);
    int first = trace_log(TRACE_ERR, &trace_channel_tovik, "client_main", "value %s\n",
                          trace_wstr(u"a\tb"));
    std::printf("first=%d error=%u flags=%02x\n", first, static_cast<unsigned>(GetLastError()),
                trace_channel_tovik.flags);
    int second = trace_log(TRACE_TRACE, &trace_channel_tovik, "client_main", "hidden\n");
    int third = trace_log(TRACE_ERR, &trace_channel_tovik, "client_main",
                          "\x01"
                          "bare\n");
    std::printf("second=%d third=%d\n", second, third);
    return 0;
}
