// Windows build: a failed launch tells nothing beyond its error, so the
// reason names the file that was launched.
#include "platform/windows_api.h"

LaunchFailureCause launch_failure_cause(DWORD /*error*/, LPCWSTR file) {
    return {file, nullptr};
}
