// The texts of the built-in message table and system texts, and the
// locales that the tables name, for tests that compare what the command
// prints.
#pragma once

#include "platform/linux/console/messages.h"

#include <span>
#include <string>
#include <vector>

struct LocaleLangid {
    std::string locale;
    WORD langid;
};

// Every locale that the tables name, as a UTF-8 locale, with its table.
inline const std::vector<LocaleLangid> &every_tables_locales() {
    static const std::vector<LocaleLangid> locales = [] {
        std::vector<LocaleLangid> rows;
        for (const LocaleLanguage &entry : std::span(locale_languages, locale_languages_size)) {
            rows.push_back({std::string(entry.locale) + ".UTF-8", entry.langid});
        }
        return rows;
    }();
    return locales;
}

// One locale of each table, the first that it names.
inline const std::vector<LocaleLangid> &locales_of_every_table() {
    static const std::vector<LocaleLangid> locales = [] {
        std::vector<LocaleLangid> rows;
        for (const LocaleLangid &row : every_tables_locales()) {
            bool seen = false;
            for (const LocaleLangid &taken : rows) {
                seen = seen || taken.langid == row.langid;
            }
            if (!seen) {
                rows.push_back(row);
            }
        }
        return rows;
    }();
    return locales;
}

// `text` with its first insert expanded, as the system texts are.
inline std::u16string expand_first_insert(WideView text, const WCHAR *insert) {
    std::u16string result(write_first_insert(text, insert, nullptr), 0);
    write_first_insert(text, insert, result.data());
    return result;
}

// The text of `id` in the table `langid` itself, with no fallback; empty
// when it has none.
inline std::u16string own_text(std::span<const TableEntry> table, WORD langid, DWORD id) {
    for (const TableEntry &entry : table) {
        if (entry.langid == langid && entry.id == id) {
            return {table_texts + entry.offset, entry.length};
        }
    }
    return {};
}

// The text of message `id` in the table `langid`; empty when it has none.
inline std::u16string table_text(WORD langid, UINT id) {
    return std::u16string(find_string(langid, id));
}

// The system text of `error` in the table `langid`, its inserts as
// written; empty when it has none.
inline std::u16string table_system_text(WORD langid, DWORD error) {
    return own_text(std::span(system_text_table, system_text_table_size), langid, error);
}
