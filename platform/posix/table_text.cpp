// Linux backend: the lookup in the generated tables, shared by LoadStringW
// and FormatMessageW.
#include "platform/posix/locale_language.h"
#include "platform/posix/message_table.h"

#include <algorithm>

namespace {

WideView find_exact(std::span<const TableEntry> table, WORD langid, DWORD id) {
    auto before = [](const TableEntry &entry, std::pair<WORD, DWORD> key) {
        return std::pair(entry.langid, entry.id) < key;
    };
    auto found = std::lower_bound(table.begin(), table.end(), std::pair(langid, id), before);
    if (found == table.end() || found->langid != langid || found->id != id) {
        return {};
    }
    return {table_texts + found->offset, found->length};
}

} // namespace

// A language whose table lacks the text gets the English (United States)
// one rather than nothing.
WideView find_table_text(std::span<const TableEntry> table, WORD langid, DWORD id) {
    WideView text = find_exact(table, langid, id);
    return text.empty() ? find_exact(table, LANGID_ENGLISH_US, id) : text;
}
