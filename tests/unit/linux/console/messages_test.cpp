// The user's language, the string table as resources and the system texts.
#include "messages/messages.h"
#include "platform/linux/console/messages.h"
#include "platform/string_block.h"
#include "tests/support/message_texts.h"
#include "tests/support/run.h"
#include "tests/unit/linux/locale_variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

namespace {

// Each table names its locales, and each of them chooses it.
TEST(LangidForLocale, EveryTableHasALocale) {
    // A string table added without a sample locale leaves its LANGID in `tables` but not in
    // `reached`, and a locale row for a LANGID without a table does the reverse. Comparing the two
    // sets as a whole catches both.
    std::set<WORD> tables;
    for (std::size_t i = 0; i < string_table_size; ++i) {
        tables.insert(string_table[i].langid);
    }
    std::set<WORD> reached;
    for (const LocaleLangid &row : every_tables_locales()) {
        EXPECT_EQ(langid_for_locale(row.locale.c_str()), row.langid) << row.locale;
        reached.insert(row.langid);
    }
    EXPECT_EQ(reached, tables);
    // One row for each distinct LANGID: the tests below walk these rows to visit the tables, and
    // the source folder's file count is held against their number.
    EXPECT_EQ(locales_of_every_table().size(), tables.size());
}

// The territory matters only where it leads to another table: pt_BR gives 0x0416, while pt, pt_PT
// and pt_AO all give 0x0816. A language without a table, an empty name and a null one end at
// 0x0409, but en_GB and plain en at 0x0009.
TEST(LangidForLocale, TerritoriesAndFallbacks) {
    struct Row {
        const char *locale;
        WORD langid;
    };
    // The codeset does not change the result here: zh_SG.GBK and zh_SG.UTF-8 both give 0x0804.
    // Whether a codeset can show the language is decided later, in GetThreadUILanguage, whose test
    // expects 0x0409 for ja_JP.ISO-8859-1.
    const Row rows[] = {
        {"pt_BR.UTF-8", 0x0416},
        {"pt_PT", 0x0816},
        {"pt", 0x0816},
        {"pt_AO.UTF-8", 0x0816},
        {"zh_TW", 0x0404},
        {"zh_HK.UTF-8", 0x0404},
        {"zh_CN", 0x0804},
        {"zh", 0x0804},
        {"zh_SG.GBK", 0x0804},
        {"nb_NO", 0x0414},
        {"no_NO", 0x0414},
        {"nn_NO.UTF-8", 0x0414},
        {"zh_SG.UTF-8", 0x0804},
        {"ast_ES", 0x8018},
        {"de_AT", 0x0007},
        {"de_CH.UTF-8", 0x0007},
        {"fr_CA", 0x000c},
        {"ca_ES@valencia", 0x0003},
        {"iw_IL", 0x000d},
        {"en_GB", 0x0009},
        {"en_AU.ISO-8859-1", 0x0009},
        {"en", 0x0009},
        {"en_US", 0x0409},
        {"en_US.UTF-8@euro", 0x0409},
        {"C", 0x0409},
        {"C.UTF-8", 0x0409},
        {"POSIX", 0x0409},
        {"", 0x0409},
        {nullptr, 0x0409},
        {"xx_YY", 0x0409},
        {"_DE", 0x0409},
        {"de_", 0x0007},
        {"pt_", 0x0816},
        {"sr_RS@latin", 0x0409},
    };
    for (const Row &row : rows) {
        // Streaming a null `const char *` is undefined, so the null row needs a text of its own in
        // the failure message.
        EXPECT_EQ(langid_for_locale(row.locale), row.langid)
            << (row.locale != nullptr ? row.locale : "(null)");
    }
}

TEST_F(LocaleTest, ThreadUILanguageFollowsTheLocaleVariables) {
    struct Row {
        const char *lc_all;
        const char *lc_messages;
        const char *lang;
        WORD langid;
        // The last two fields have defaults, so a row that is only about the three locale
        // variables can leave them out.
        const char *language = nullptr;
        const char *lc_ctype = nullptr;
    };
    // LC_ALL goes before LC_MESSAGES, and that before LANG; a null or empty value passes the
    // choice on. In "::xx:sv.UTF-8@x:de" the empty entries and the unknown xx are skipped and sv
    // gives 0x001d, before de is reached. LANGUAGE counts for nothing when the locale is C, POSIX
    // or not set at all, yet it does count for C.UTF-8 and POSIX.UTF-8. A LANGUAGE with only
    // unknown entries gives 0x0409, not the language of LANG.
    const Row rows[] = {
        {"fr_FR.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", 0x000c},
        {"", "de_DE.UTF-8", "ja_JP.UTF-8", 0x0007},
        {nullptr, nullptr, "ja_JP.UTF-8", 0x0011},
        {nullptr, "", "pt_BR.UTF-8", 0x0416},
        {"", "", "", 0x0409},
        {nullptr, nullptr, nullptr, 0x0409},
        {"C", "de_DE.UTF-8", nullptr, 0x0409},
        // LANGUAGE as gettext reads it
        {"fr_FR.UTF-8", nullptr, nullptr, 0x0007, "de_AT:sv"},
        {nullptr, nullptr, "fr_FR.UTF-8", 0x001d, "::xx:sv.UTF-8@x:de"},
        {nullptr, nullptr, "fr_FR.UTF-8", 0x0409, "xx"},
        {nullptr, nullptr, "fr_FR.UTF-8", 0x000c, ""},
        {"POSIX", nullptr, "fr_FR.UTF-8", 0x0409, "de"},
        {"POSIX.UTF-8", nullptr, "fr_FR.UTF-8", 0x0007, "de"},
        {nullptr, nullptr, "C.UTF-8", 0x0007, "de"},
        {nullptr, nullptr, nullptr, 0x0409, "de"},
        // only a language that the codeset (LC_CTYPE's) can show
        {nullptr, nullptr, "ja_JP.ISO-8859-1", 0x0409},
        {nullptr, nullptr, "ru_RU.KOI8-R", 0x0019},
        {nullptr, "ru_RU.UTF-8", nullptr, 0x0409, nullptr, "ru_RU.ISO-8859-1"},
        {nullptr, nullptr, "de_DE.ISO-8859-1", 0x0007, "ru:de"},
        {nullptr, nullptr, "zh_CN.GB18030", 0x0409},
        {nullptr, nullptr, "zh_CN.GB18030", 0x0409, "de"},
    };
    for (const Row &row : rows) {
        use_locale(row.lc_all, row.lc_messages, row.lang, row.language, row.lc_ctype);
        // Most fields of a row can be null, so a failure names the row by its index.
        EXPECT_EQ(GetThreadUILanguage(), row.langid) << &row - rows;
    }
}

// The languages of a string block, as EnumResourceLanguagesExW hands them to
// its callback, which stops after `wanted` of them (0: never).
struct Enumeration {
    std::vector<WORD> languages;
    // Compared with the count after a language has been added, which is at least 1; that is why 0
    // lets the enumeration run to its end.
    std::size_t wanted = 0;
};

BOOL CALLBACK note_language(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR parameter) {
    // The LONG_PTR carries the address of the caller's Enumeration, which has to live until
    // EnumResourceLanguagesExW returns.
    auto &enumeration = *reinterpret_cast<Enumeration *>(parameter);
    enumeration.languages.push_back(language);
    // The language is noted before the test, so with `wanted` 2 the second call still records its
    // language and then returns FALSE to stop.
    return enumeration.languages.size() == enumeration.wanted ? FALSE : TRUE;
}

// Every table holds block 7 (ids 96 to 111), listed in the order of the
// LANGIDs; a callback that stops the enumeration ends it.
TEST(StringTableResources, EnumeratesTheLanguagesOfABlock) {
    std::vector<WORD> tables;
    for (const LocaleLangid &row : locales_of_every_table()) {
        tables.push_back(row.langid);
    }
    // The enumeration has to come in rising LANGID order whatever the order of the rows. WORD is
    // unsigned, so 0x8018 sorts after 0x0409.
    std::sort(tables.begin(), tables.end());
    Enumeration all;
    // Resource type RT_STRING is addressed by block, not by string id: block = id / 16 + 1, so id
    // 96 gives 96 / 16 + 1 = 7.
    EXPECT_EQ(EnumResourceLanguagesExW(GetModuleHandleW(nullptr), RT_STRING, MAKEINTRESOURCEW(7),
                                       note_language, reinterpret_cast<LONG_PTR>(&all),
                                       RESOURCE_ENUM_LN, 0),
              TRUE);
    EXPECT_EQ(all.languages, tables);
    // A callback that ends the enumeration early is no failure: the call still returns TRUE, with
    // just the first two languages noted.
    Enumeration two{{}, 2};
    EXPECT_EQ(EnumResourceLanguagesExW(GetModuleHandleW(nullptr), RT_STRING, MAKEINTRESOURCEW(7),
                                       note_language, reinterpret_cast<LONG_PTR>(&two),
                                       RESOURCE_ENUM_LN, 0),
              TRUE);
    EXPECT_EQ(two.languages, std::vector<WORD>(tables.begin(), tables.begin() + 2));
}

TEST(StringTableResources, WhatIsNotThereIsRefused) {
    // A type given by name is not RT_STRING, which is a number passed as a pointer, even if the
    // name reads alike.
    static const WCHAR named_type[] = u"STRING";
    struct Row {
        LPCWSTR type;
        LPCWSTR name;
        WORD language; // for FindResourceExW
        DWORD error;
    };
    // The type is judged apart from the name: block 7 exists, but under another type the answer is
    // ERROR_INVALID_PARAMETER, not a missing name. Both functions must give the same error for a
    // row.
    const Row rows[] = {
        // the block that holds ids 1 to 15, and one past every id
        {RT_STRING, MAKEINTRESOURCEW(1), 0x0409, ERROR_RESOURCE_NAME_NOT_FOUND},
        {RT_STRING, MAKEINTRESOURCEW(63), 0x0409, ERROR_RESOURCE_NAME_NOT_FOUND},
        {RT_STRING, u"MESSAGES", 0x0409, ERROR_RESOURCE_NAME_NOT_FOUND},
        // only the string tables are built in
        {MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(7), 0x0409, ERROR_INVALID_PARAMETER},
        {named_type, MAKEINTRESOURCEW(7), 0x0409, ERROR_INVALID_PARAMETER},
    };
    for (const Row &row : rows) {
        Enumeration none;
        // Cleared before each call, so that the code left by the call or row before cannot satisfy
        // the check.
        SetLastError(0);
        EXPECT_EQ(EnumResourceLanguagesExW(GetModuleHandleW(nullptr), row.type, row.name,
                                           note_language, reinterpret_cast<LONG_PTR>(&none),
                                           RESOURCE_ENUM_LN, 0),
                  FALSE)
            << &row - rows;
        EXPECT_EQ(GetLastError(), row.error) << &row - rows;
        // A refused request must not reach the callback at all.
        EXPECT_TRUE(none.languages.empty()) << &row - rows;
        SetLastError(0);
        EXPECT_EQ(FindResourceExW(GetModuleHandleW(nullptr), row.type, row.name, row.language),
                  nullptr)
            << &row - rows;
        EXPECT_EQ(GetLastError(), row.error) << &row - rows;
    }
}

// Exactly the language asked for, with no fallback: not German for de-AT,
// not English for Swahili.
TEST(StringTableResources, FindsABlockInExactlyItsLanguage) {
    struct Row {
        WORD language;
        bool held;
    };
    // The low ten bits of a LANGID are the language, the rest is the territory: 0x0C07 has the
    // language of the held 0x0007 and is still not found. 0x0809 is not led to 0x0009 as the
    // locale en_GB is, and 0 does not mean the user's language as it does for FormatMessageW.
    const Row rows[] = {
        {0x0007, true},  {0x0409, true},  {0x0804, true},  {0x8018, true},
        {0x0C07, false}, {0x0441, false}, {0x0000, false}, {0x0809, false},
    };
    HMODULE module = GetModuleHandleW(nullptr);
    for (const Row &row : rows) {
        SetLastError(0);
        HRSRC resource = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(7), row.language);
        EXPECT_EQ(resource != nullptr, row.held) << std::hex << row.language;
        if (resource == nullptr) {
            EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND) << std::hex << row.language;
            // A language that is not held has no block to load; its error was all there was to
            // check.
            continue;
        }
        const auto *block =
            static_cast<const WCHAR *>(LockResource(LoadResource(module, resource)));
        // SizeofResource counts bytes, string_block_text takes UTF-16 units.
        std::size_t units = SizeofResource(module, resource) / sizeof(WCHAR);
        for (UINT id : {MSG_USAGE, MSG_LAUNCH_FAILED, MSG_UNIX_NAME_FAILED}) {
            // The remainder is the string's place among the 16 of its block: id 103 is 103 % 16 =
            // 7, the eighth string. The text cut out of the block must equal what the table gives
            // directly.
            EXPECT_EQ(string_block_text(block, units, id % 16), table_text(row.language, id))
                << std::hex << row.language << " " << std::dec << id;
        }
    }
}

// The ids whose text in `langid` is the English (United States) one.
std::set<UINT> carried_english(WORD langid) {
    std::set<UINT> ids;
    for (UINT id : {MSG_USAGE, MSG_LAUNCH_FAILED, MSG_UNIX_NAME_FAILED}) {
        if (table_text(langid, id) == table_text(0x0409, id)) {
            ids.insert(id);
        }
    }
    return ids;
}

// The ids for which the source table `path` names the English one instead
// of a text of its own ("101": "0x0409"); all of them in the English table.
std::set<UINT> named_english(const std::filesystem::path &path, WORD langid) {
    // The English table holds the texts themselves and has no reference to find, while
    // carried_english returns every id for it; the two must agree.
    if (langid == 0x0409) {
        return {MSG_USAGE, MSG_LAUNCH_FAILED, MSG_UNIX_NAME_FAILED};
    }
    std::string source = read_file(path.string());
    // Only the part before the "system" key is searched, so that a number among the system texts
    // is not taken for a message id. Without that key, find gives npos and the whole source is
    // kept.
    std::string messages = source.substr(0, source.find("\"system\""));
    std::set<UINT> ids;
    for (UINT id : {MSG_USAGE, MSG_LAUNCH_FAILED, MSG_UNIX_NAME_FAILED}) {
        // A plain text search, not a parser: the source must write the entry with exactly one
        // space after the colon. In another layout the reference is missed and the test reports a
        // carried text that no source names.
        if (messages.find("\"" + std::to_string(id) + "\": \"0x0409\"") != std::string::npos) {
            ids.insert(id);
        }
    }
    return ids;
}

// A table shows the English text exactly where its source says to carry
// it: a text of its own is a translation, never a copy of the English one.
TEST(MessageTable, TheEnglishTextIsCarriedWhereTheSourceNamesIt) {
    std::size_t tables = 0;
    for (const auto &entry :
         std::filesystem::directory_iterator(TOVIK_SOURCE_DIR "/messages/table")) {
        // The file name is the LANGID in hexadecimal: a stem 0416 becomes 0x0416. std::stoul
        // throws on a stem that does not begin with a number, so each entry of the folder has to
        // be named this way.
        auto langid = static_cast<WORD>(std::stoul(entry.path().stem().string(), nullptr, 16));
        EXPECT_EQ(carried_english(langid), named_english(entry.path(), langid))
            << entry.path().filename();
        ++tables;
    }
    // The loop alone would pass on an empty folder; the count makes sure that there is one source
    // for each table.
    EXPECT_EQ(tables, locales_of_every_table().size());
}

TEST(MessageTable, EnglishNeutralUsageDiffersInTwoLines) {
    // The expected text is made from the United States one, so any difference beyond the two
    // replaced lines fails the comparison.
    std::u16string expected = table_text(0x0409, MSG_USAGE);
    const std::pair<std::u16string, std::u16string> lines[] = {
        {u"/min           Start the program minimized.",
         u"/min           Start the program minimised."},
        {u"/max           Start the program maximized.",
         u"/max           Start the program maximised."},
    };
    for (const auto &[us, neutral] : lines) {
        // If a line is no longer in the text, find gives npos and replace throws
        // std::out_of_range: rewording these lines in the table means changing them here too.
        expected.replace(expected.find(us), us.size(), neutral);
    }
    EXPECT_EQ(table_text(0x0009, MSG_USAGE), expected);
}

// Line ends the fatal functions rely on: 103 is continued by ": ", 104 ends
// the output, the usage text ends with its own line feed.
TEST(MessageTable, LineEndsAndLengthsInEveryTable) {
    // The leading line feed limits the search to "tovik " at the start of a line; a mention within
    // a sentence is not counted, nor would one on the very first line be.
    const std::u16string usage_line = u"\ntovik ";
    for (const LocaleLangid &row : locales_of_every_table()) {
        std::u16string usage = table_text(row.langid, MSG_USAGE);
        std::u16string failed = table_text(row.langid, MSG_LAUNCH_FAILED);
        std::u16string unix_name = table_text(row.langid, MSG_UNIX_NAME_FAILED);
        // Runs before the checks below because `back()` of an empty string is undefined; ASSERT
        // leaves the test at once in that case.
        for (const std::u16string *text : {&usage, &failed, &unix_name}) {
            // The message buffer holds 2047 units and the NUL.
            ASSERT_FALSE(text->empty()) << row.locale;
            EXPECT_LE(text->size(), 2047u) << row.locale;
        }
        EXPECT_EQ(usage.back(), u'\n') << row.locale;
        EXPECT_EQ(usage.find(u'\r'), std::u16string::npos) << row.locale;
        std::size_t first = usage.find(usage_line);
        // If the first search found nothing, npos + 1 wraps to 0, the whole text is searched
        // again, and `second` is npos as well. The check below therefore also covers a text
        // without any usage line.
        std::size_t second = usage.find(usage_line, first + 1);
        EXPECT_NE(second, std::u16string::npos) << row.locale << ": two usage lines";
        // Together with the check before it: exactly two usage lines, no third.
        EXPECT_EQ(usage.find(usage_line, second + 1), std::u16string::npos) << row.locale;
        // One line feed that is not the last character: the message has two lines, and whatever is
        // appended continues the second.
        EXPECT_EQ(std::count(failed.begin(), failed.end(), u'\n'), 1) << row.locale;
        EXPECT_NE(failed.back(), u'\n') << row.locale;
        EXPECT_EQ(unix_name.find(u'\n'), std::u16string::npos) << row.locale;
    }
}

TEST(ExpandFirstInsert, OnlyTheFirstInsertIsRead) {
    struct Row {
        std::u16string text;
        // Null when there is nothing to insert: %1 then stays as it is, but %% still becomes %.
        const WCHAR *insert;
        std::u16string expected;
    };
    // The text is read once from left to right. In "%%%1" the first two signs give "%" and the
    // remaining "%1" gives the insert, so "i" makes "%i". "%10" is insert number 10, not %1 and a
    // zero. An inserted "%1" is not expanded again. The unit 0xDC9B stands for the raw byte 9B, a
    // control character, and is shown as <9B>; 0xDCA0 stands for A0, which is none, and stays.
    const Row rows[] = {
        {u"%1 is bad.", u"a.exe", u"a.exe is bad."},
        {u"Open %1, or %1.", u"b", u"Open b, or b."},
        {u"%2 and %1", u"c", u"%2 and c"},
        {u"%10 stays", u"d", u"%10 stays"},
        {u"at the end %1", u"e", u"at the end e"},
        {u"100%", u"f", u"100%"},
        {u"%1", u"%1", u"%1"},
        {u"%1 stays", nullptr, u"%1 stays"},
        {u"100%% of %1", u"g", u"100% of g"},
        {u"%%1 is no insert", u"h", u"%1 is no insert"},
        {u"%%%1", u"i", u"%i"},
        {u"%% stays one", nullptr, u"% stays one"},
        // a name's control characters are shown, the text's own line end stays
        {u"%1 is bad.\n", u"\x1b[1m\x7f\x85\xdc9b\xdca0", u"<1B>[1m<7F><85><9B>\xdca0 is bad.\n"},
        {u"%1", u"<1B>\uf01b\u00a0", u"<1B>\uf01b\u00a0"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(expand_first_insert(row.text, row.insert), row.expected) << utf8_of(row.text);
    }
}

// With ALLOCATE_BUFFER the function stores a pointer to its own buffer where the buffer argument
// points; with ARGUMENT_ARRAY it reads the inserts from an array instead of a va_list.
constexpr DWORD SYSTEM_FLAGS =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY;

// FormatMessageW as fatal_error calls it; nullopt when it fails.
std::optional<std::u16string> format_system(DWORD error, const WCHAR *file,
                                            DWORD flags = SYSTEM_FLAGS,
                                            DWORD language = LANGID_ENGLISH_US) {
    LPWSTR text = nullptr;
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(file)};
    // The address of `text` goes in under the type of a buffer, as ALLOCATE_BUFFER wants it. Flags
    // without ALLOCATE_BUFFER do not fit this helper.
    DWORD length = FormatMessageW(flags, nullptr, error, language, reinterpret_cast<LPWSTR>(&text),
                                  0, inserts);
    // Returns without another call in between, so that the caller can still read the error with
    // GetLastError.
    if (length == 0) {
        return std::nullopt;
    }
    std::u16string result(text);
    // The returned length leaves out the NUL, and so does the copy's size.
    EXPECT_EQ(result.size(), length);
    // The allocated buffer belongs to the caller and is released once its text has been copied.
    LocalFree(text);
    return result;
}

TEST(FormatMessage, SystemTextsWithTheFileInserted) {
    struct Row {
        DWORD error;
        std::u16string expected;
    };
    // The text for ERROR_INVALID_HANDLE has no insert; a file that is passed all the same changes
    // nothing.
    const Row rows[] = {
        {ERROR_FILE_NOT_FOUND, u"The file /no/such cannot be found."},
        {ERROR_BAD_EXE_FORMAT, u"/no/such is not a valid application for this system."},
        {ERROR_INVALID_HANDLE, u"The handle is not valid."},
        {ERROR_NO_ASSOCIATION, u"No application is set to open /no/such."},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(format_system(row.error, u"/no/such"), row.expected) << row.error;
    }
}

TEST_F(LocaleTest, FormatMessageOfLanguageZeroIsTheUsers) {
    struct Row {
        const char *locale;
        DWORD language;
        WORD langid;
    };
    // A language that is given wins over the locale: 0x0011 under a German one gives the 0x0011
    // text. One without a table of its own, 0x0407, falls to 0x0409, neither to the related 0x0007
    // nor to the user's language.
    const Row rows[] = {
        {"de_DE.UTF-8", 0, 0x0007},
        {"ja_JP.UTF-8", 0, 0x0011},
        {"C", 0, 0x0409},
        {"xx_YY", 0, 0x0409},
        {"de_DE.UTF-8", 0x0011, 0x0011},
        {"de_DE.UTF-8", 0x0407, 0x0409},
    };
    for (const Row &row : rows) {
        use_locale(row.locale, nullptr, nullptr);
        std::u16string expected =
            expand_first_insert(table_system_text(row.langid, ERROR_FILE_NOT_FOUND), u"x.txt");
        EXPECT_EQ(format_system(ERROR_FILE_NOT_FOUND, u"x.txt", SYSTEM_FLAGS, row.language),
                  expected)
            << row.locale << " " << row.language;
        // Shows that the table's text has a %1 at all; without one, both sides above would be
        // equal and the insertion untested.
        EXPECT_NE(expected.find(u"x.txt"), std::u16string::npos) << row.locale;
    }
}

// The insert is passed, but the flag leaves %1 in the text for a later expansion.
TEST(FormatMessage, IgnoredInsertsStay) {
    EXPECT_EQ(
        format_system(ERROR_FILE_NOT_FOUND, u"x", SYSTEM_FLAGS | FORMAT_MESSAGE_IGNORE_INSERTS),
        u"The file %1 cannot be found.");
}

TEST(FormatMessage, UnknownNumberFails) {
    for (DWORD error : {0x7777u, 9999u, 0xFFFFFFFFu}) {
        // The helper returns nullopt for any failure, so the error code has to show that the
        // number was unknown.
        SetLastError(0);
        EXPECT_EQ(format_system(error, u"x"), std::nullopt) << error;
        EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND) << error;
    }
}

TEST(FormatMessage, CallersBufferMustHoldTheText) {
    const std::u16string text = u"The handle is not valid.";
    WCHAR buffer[64];
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM;
    // The text has 24 units. A buffer of 24 has no room for the NUL and is refused with 0; one of
    // 25 is enough, and the result is 24, again without the NUL.
    auto size = static_cast<DWORD>(text.size());
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(flags, nullptr, ERROR_INVALID_HANDLE, LANGID_ENGLISH_US, buffer, size,
                             nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(FormatMessageW(flags, nullptr, ERROR_INVALID_HANDLE, LANGID_ENGLISH_US, buffer,
                             size + 1, nullptr),
              size);
    EXPECT_EQ(std::u16string(buffer), text);
}

} // namespace
