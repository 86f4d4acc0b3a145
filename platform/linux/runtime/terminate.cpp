// Linux backend, the static command's end on an exception that nothing
// catches. The runtime's default handler would print the exception's type
// first, and that links a demangler whose tables the static start must
// relocate on every run; the command catches what its services throw, so
// this end is only ever reached by a fault, and aborts at once.
#include <cstdlib>
#include <exception>

void __gnu_cxx::__verbose_terminate_handler() {
    std::abort();
}
