// The system texts of the generated table: every error the Linux layer can
// report has one in every language, in the language of its message 103.
#include "platform/linux/console/messages.h"
#include "platform/linux/runtime/errors.h"
#include "platform/shell_errors.h"
#include "tests/support/message_texts.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <vector>

namespace {

// The highest errno value of Linux on x86-64 (EHWPOISON).
constexpr int LAST_ERRNO = 133;

// What the layer and the core can hand to fatal_string_error, and what the
// layer's other services leave in the last error.
std::set<DWORD> reportable_errors() {
    std::set<DWORD> errors = {
        // The core's own: out of memory, an argument a batch file cannot take.
        ERROR_OUTOFMEMORY, ERROR_BAD_ARGUMENTS,
        // CreateProcessW's refusals.
        ERROR_INVALID_PARAMETER, ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY, ERROR_BAD_EXE_FORMAT,
        ERROR_EXE_MACHINE_TYPE_MISMATCH, ERROR_IMAGE_MACHINE_TYPE_MISMATCH, ERROR_NOT_SUPPORTED,
        ERROR_NOT_ENOUGH_MEMORY, ERROR_ACCESS_DENIED, ERROR_NO_PROC_SLOTS,
        // A desktop application that is set but cannot start.
        ERROR_EXE_MARKED_INVALID,
        // Shell numbers that are Windows errors already.
        ERROR_BAD_FORMAT, ERROR_INVALID_NAME,
        // The other services.
        ERROR_SUCCESS, ERROR_INVALID_FUNCTION, ERROR_INVALID_HANDLE, ERROR_NO_MORE_FILES,
        ERROR_WRITE_FAULT, ERROR_DISK_FULL, ERROR_INSUFFICIENT_BUFFER, ERROR_MOD_NOT_FOUND,
        ERROR_PROC_NOT_FOUND, ERROR_ENVVAR_NOT_FOUND, ERROR_NO_DATA, ERROR_MR_MID_NOT_FOUND,
        ERROR_RESOURCE_NAME_NOT_FOUND};
    for (int error = 1; error <= LAST_ERRNO; ++error) {
        errors.insert(error_from_errno(error));
        errors.insert(error_of_shell_number(shell_error_from_errno(error, SE_ERR_FNF)));
    }
    for (DWORD shell_number :
         {SE_ERR_FNF, SE_ERR_PNF, SE_ERR_ACCESSDENIED, SE_ERR_OOM, SE_ERR_SHARE,
          SE_ERR_ASSOCINCOMPLETE, SE_ERR_DDETIMEOUT, SE_ERR_DDEFAIL, SE_ERR_DDEBUSY, SE_ERR_NOASSOC,
          SE_ERR_DLLNOTFOUND}) {
        errors.insert(error_of_shell_number(shell_number));
    }
    return errors;
}

// An argument list that a child cannot be given names the arguments, on
// both routes: never the file name, never memory, and it is a limit, no
// fault of the folder or the opener being started. No real run reaches
// it, since the command itself takes no more than its child could.
TEST(SystemTexts, ArgumentsTooLongForTheChildNameTheArguments) {
    EXPECT_EQ(error_from_errno(E2BIG), ERROR_BAD_ARGUMENTS);
    EXPECT_TRUE(is_resource_limit(E2BIG));
    EXPECT_EQ(error_of_shell_number(shell_error_from_errno(E2BIG, SE_ERR_FNF)),
              ERROR_BAD_ARGUMENTS);
}

TEST(SystemTexts, EveryReportableErrorHasATextInEveryLanguage) {
    std::set<DWORD> errors = reportable_errors();
    EXPECT_GE(errors.size(), 30u);
    for (const LocaleLangid &row : locales_of_every_table()) {
        for (DWORD error : errors) {
            EXPECT_NE(table_system_text(row.langid, error), u"") << row.locale << " " << error;
        }
    }
}

// No failure line mixes two languages: a table whose message 103 is the
// English one has the English texts, every other one a translation of each.
TEST(SystemTexts, TranslatedWhereMessage103Is) {
    std::u16string english_103 = table_text(LANGID_ENGLISH_US, 103);
    for (const LocaleLangid &row : locales_of_every_table()) {
        bool translated = table_text(row.langid, 103) != english_103;
        for (DWORD error : reportable_errors()) {
            std::u16string english = table_system_text(LANGID_ENGLISH_US, error);
            EXPECT_EQ(table_system_text(row.langid, error) != english, translated)
                << row.locale << " " << error;
        }
    }
}

// The output then ends with exactly the one line feed that fatal_error adds.
TEST(SystemTexts, EachIsOneLine) {
    for (std::size_t i = 0; i < system_text_table_size; ++i) {
        const TableEntry &entry = system_text_table[i];
        std::u16string_view text(table_texts + entry.offset, entry.length);
        EXPECT_FALSE(text.empty()) << entry.langid << " " << entry.id;
        EXPECT_EQ(text.find_first_of(u"\r\n"), std::u16string_view::npos)
            << entry.langid << " " << entry.id;
        EXPECT_EQ(table_texts[entry.offset + entry.length], 0) << entry.langid << " " << entry.id;
    }
}

TEST(SystemTexts, AMissingTextIsTheEnglishOne) {
    std::span<const TableEntry> table(system_text_table, system_text_table_size);
    std::vector<TableEntry> without_german_2;
    for (const TableEntry &entry : table) {
        if (entry.langid != 0x0007 || entry.id != ERROR_FILE_NOT_FOUND) {
            without_german_2.push_back(entry);
        }
    }
    struct Row {
        std::span<const TableEntry> table;
        WORD langid;
        DWORD error;
        std::u16string expected;
    };
    const Row rows[] = {
        {without_german_2, 0x0007, ERROR_FILE_NOT_FOUND, u"The file %1 cannot be found."},
        {without_german_2, 0x0007, ERROR_PATH_NOT_FOUND,
         table_system_text(0x0007, ERROR_PATH_NOT_FOUND)},
        {table, 0x0407, ERROR_FILE_NOT_FOUND, u"The file %1 cannot be found."},
        {table, 0x0007, 0x7777, u""},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(find_table_text(row.table, row.langid, row.error), row.expected)
            << row.langid << " " << row.error;
    }
}

} // namespace
