#include "messages/string_table.h"

#include "platform/string_block.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int CANDIDATE_COUNT = 3;

// The languages a message may come in, the best first, and which of them
// the module holds.
struct Candidates {
    LANGID languages[CANDIDATE_COUNT];
    bool held[CANDIDATE_COUNT];
};

BOOL CALLBACK note_held_language(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR parameter) {
    auto &candidates = *reinterpret_cast<Candidates *>(parameter);
    for (int i = 0; i < CANDIDATE_COUNT; ++i) {
        candidates.held[i] = candidates.held[i] || candidates.languages[i] == language;
    }
    return TRUE;
}

// The language of `block` for this user: the thread's user-interface
// language, else its primary language (the table of no sublanguage, as
// German 0x0007 serves de-AT 0x0C07), else English (United States).
// Nothing when the module holds none of them; the last error says why.
std::optional<LANGID> message_language(HMODULE module, LPCWSTR block) {
    LANGID user = GetThreadUILanguage();
    Candidates candidates{{user, MAKELANGID(PRIMARYLANGID(user), SUBLANG_NEUTRAL),
                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)},
                          {}};
    // The module's own resources only: no language files come with it.
    if (EnumResourceLanguagesExW(module, RT_STRING, block, note_held_language,
                                 reinterpret_cast<LONG_PTR>(&candidates), RESOURCE_ENUM_LN,
                                 0) == FALSE) {
        return std::nullopt;
    }
    for (int i = 0; i < CANDIDATE_COUNT; ++i) {
        if (candidates.held[i]) {
            return candidates.languages[i];
        }
    }
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return std::nullopt;
}

// The units of string block `block` in `language`; nothing when the module
// does not hold it, the last error saying why.
std::optional<WideView> load_block(HMODULE module, LPCWSTR block, LANGID language) {
    HRSRC resource = FindResourceExW(module, RT_STRING, block, language);
    HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void *units = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (units == nullptr) {
        return std::nullopt;
    }
    return WideView(static_cast<const WCHAR *>(units),
                    SizeofResource(module, resource) / sizeof(WCHAR));
}

} // namespace

int load_string(UINT id, WCHAR *buffer, int units) {
    buffer[0] = 0;
    HMODULE module = GetModuleHandleW(nullptr);
    LPCWSTR block = MAKEINTRESOURCEW(static_cast<WORD>(id / STRINGS_PER_BLOCK + 1));
    std::optional<LANGID> language = message_language(module, block);
    std::optional<WideView> units_of_block =
        language ? load_block(module, block, *language) : std::nullopt;
    if (!units_of_block) {
        return 0;
    }
    WideView text =
        string_block_text(units_of_block->data(), units_of_block->size(), id % STRINGS_PER_BLOCK);
    if (text.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(units - 1));
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = 0;
    return static_cast<int>(count);
}
