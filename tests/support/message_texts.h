// The texts of the built-in message table and system texts, and one locale
// for each of their languages, for tests that compare what the command
// prints.
#pragma once

#include "platform/posix/messages.h"

#include <string>

struct LocaleLangid {
    const char *locale;
    WORD langid;
};

inline constexpr LocaleLangid LOCALES_OF_EVERY_TABLE[] = {
    {"ar_EG.UTF-8", 0x0001}, {"ca_ES.UTF-8", 0x0003},  {"cs_CZ.UTF-8", 0x0005},
    {"da_DK.UTF-8", 0x0006}, {"de_DE.UTF-8", 0x0007},  {"en_GB.UTF-8", 0x0009},
    {"es_ES.UTF-8", 0x000a}, {"fi_FI.UTF-8", 0x000b},  {"fr_FR.UTF-8", 0x000c},
    {"he_IL.UTF-8", 0x000d}, {"hu_HU.UTF-8", 0x000e},  {"it_IT.UTF-8", 0x0010},
    {"ja_JP.UTF-8", 0x0011}, {"ko_KR.UTF-8", 0x0012},  {"nl_NL.UTF-8", 0x0013},
    {"pl_PL.UTF-8", 0x0015}, {"ro_RO.UTF-8", 0x0018},  {"ru_RU.UTF-8", 0x0019},
    {"hr_HR.UTF-8", 0x001a}, {"sv_SE.UTF-8", 0x001d},  {"tr_TR.UTF-8", 0x001f},
    {"uk_UA.UTF-8", 0x0022}, {"sl_SI.UTF-8", 0x0024},  {"lt_LT.UTF-8", 0x0027},
    {"ka_GE.UTF-8", 0x0037}, {"zh_TW.UTF-8", 0x0404},  {"en_US.UTF-8", 0x0409},
    {"nb_NO.UTF-8", 0x0414}, {"pt_BR.UTF-8", 0x0416},  {"zh_CN.UTF-8", 0x0804},
    {"pt_PT.UTF-8", 0x0816}, {"ast_ES.UTF-8", 0x8018},
};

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
    return own_text(std::span(message_table, message_table_size), langid, id);
}

// The system text of `error` in the table `langid`, its inserts as
// written; empty when it has none.
inline std::u16string table_system_text(WORD langid, DWORD error) {
    return own_text(std::span(system_text_table, system_text_table_size), langid, error);
}
