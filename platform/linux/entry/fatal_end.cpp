// Linux backend, the entry's fatal end: the layer's own exit when memory
// runs out before wmain.
#include "platform/linux/entry/fatal_end.h"

#include "platform/linux/console/console.h"
#include "platform/linux/console/messages.h"

#include <unistd.h>

#include <span>

// The system text of ERROR_OUTOFMEMORY holds no insert.
void exit_for_lack_of_memory() {
    WORD langid = user_langid();
    const WideView pieces[] = {
        find_string(langid, LAUNCH_FAILED_MESSAGE_ID),
        WIDE_LITERAL(": "),
        find_table_text(std::span(system_text_table, system_text_table_size), langid,
                        ERROR_OUTOFMEMORY),
        WIDE_LITERAL("\n"),
    };
    // A failed write has no one left to tell.
    for (WideView piece : pieces) {
        write_in_locale_codeset(STDOUT_FILENO, piece);
    }
    ExitProcess(1);
}
