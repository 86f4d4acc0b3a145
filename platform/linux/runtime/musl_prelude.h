// Linux backend, read before every source of the packaged command, which is
// built on musl with the standard library's headers as the compiler ships
// them, configured for glibc. Those headers name a few things of glibc's
// own that musl spells otherwise or lacks; this gives them the names, and
// only declarations: code that would need what musl lacks fails to link,
// never runs.
#pragma once

#include <locale.h>
#include <pthread.h>
#include <time.h>

// The version tests ask for what every current glibc has and musl shares:
// threads in the C library itself, no obsolete isinf and isnan.
#define __GLIBC_PREREQ(major, minor) 1

// glibc's name of the locale type.
typedef locale_t __locale_t;

// The classes of glibc's character table, which the locale's character
// facet takes as its masks; the command reads no table through them.
enum {
    _ISupper = 1 << 8,
    _ISlower = 1 << 9,
    _ISalpha = 1 << 10,
    _ISdigit = 1 << 11,
    _ISxdigit = 1 << 12,
    _ISspace = 1 << 13,
    _ISprint = 1 << 14,
    _ISgraph = 1 << 15,
    _ISblank = 1 << 0,
    _IScntrl = 1 << 1,
    _ISpunct = 1 << 2,
    _ISalnum = 1 << 3,
};

// The timed wait the headers' condition variable is configured to call;
// musl has none, and the command waits on no condition variable.
extern "C" int pthread_cond_clockwait(pthread_cond_t *condition, pthread_mutex_t *mutex,
                                      clockid_t clock, const struct timespec *deadline);
