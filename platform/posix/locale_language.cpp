// Linux backend: the user's language, from the locale variables.
#include "platform/posix/locale_language.h"

#include <cstdlib>
#include <string_view>

namespace {

struct LocaleLanguage {
    const char *language;
    const char *territory; // "" for any territory without an entry of its own
    WORD langid;
};

// Each language of the message table; a territory only where it chooses a
// table of its own.
constexpr LocaleLanguage LOCALE_LANGUAGES[] = {
    {"ar", "", 0x0001},   {"ca", "", 0x0003},   {"cs", "", 0x0005},   {"da", "", 0x0006},
    {"de", "", 0x0007},   {"en", "", 0x0009},   {"en", "US", 0x0409}, {"es", "", 0x000a},
    {"fi", "", 0x000b},   {"fr", "", 0x000c},   {"he", "", 0x000d},   {"iw", "", 0x000d},
    {"hu", "", 0x000e},   {"it", "", 0x0010},   {"ja", "", 0x0011},   {"ko", "", 0x0012},
    {"nl", "", 0x0013},   {"pl", "", 0x0015},   {"ro", "", 0x0018},   {"ru", "", 0x0019},
    {"hr", "", 0x001a},   {"sv", "", 0x001d},   {"tr", "", 0x001f},   {"uk", "", 0x0022},
    {"sl", "", 0x0024},   {"lt", "", 0x0027},   {"ka", "", 0x0037},   {"zh", "", 0x0804},
    {"zh", "CN", 0x0804}, {"zh", "TW", 0x0404}, {"zh", "HK", 0x0404}, {"zh", "MO", 0x0404},
    {"nb", "", 0x0414},   {"no", "", 0x0414},   {"pt", "", 0x0816},   {"pt", "BR", 0x0416},
    {"pt", "PT", 0x0816}, {"ast", "", 0x8018},
};

// The entry for `language` and `territory` ("" for the language alone).
const LocaleLanguage *find_language(std::string_view language, std::string_view territory) {
    for (const LocaleLanguage &entry : LOCALE_LANGUAGES) {
        if (language == entry.language && territory == entry.territory) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

WORD langid_for_locale(const char *locale) {
    std::string_view name = locale != nullptr ? locale : "";
    // "ll_TT.codeset@modifier": only the language and the territory matter.
    name = name.substr(0, name.find_first_of(".@"));
    std::size_t separator = name.find('_');
    std::string_view language = name.substr(0, separator);
    std::string_view territory =
        separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
    const LocaleLanguage *entry = find_language(language, territory);
    if (entry == nullptr) {
        entry = find_language(language, "");
    }
    return entry != nullptr ? entry->langid : LANGID_ENGLISH_US;
}

WORD user_langid() {
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && value[0] != 0) {
            return langid_for_locale(value);
        }
    }
    return LANGID_ENGLISH_US;
}
