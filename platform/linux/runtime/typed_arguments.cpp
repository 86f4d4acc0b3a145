// Linux backend: the kernel hands the command its argv, which no text was
// split into, so there is no command line as the user wrote it; the child's
// parameter string is made from the arguments.
#include "platform/windows_api.h"

LPCWSTR typed_arguments(int /*index*/) {
    return nullptr;
}
