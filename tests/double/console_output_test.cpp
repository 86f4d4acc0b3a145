// What the message functions hand to the console services: no call for an
// empty text, one conversion and write per piece of a failure report, the
// code page the reader decodes with, and the language of the table.
#include "messages/messages.h"
#include "platform/linux/runtime/windows_extras.h"
#include "tests/double/recording.h"
#include "tests/support/driver.h"
#include "tests/support/message_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

class Output : public ::testing::Test {
  protected:
    void SetUp() override {
        recording = Recording{};
        setenv("LC_ALL", "en_US.UTF-8", 1);
        unsetenv("LANGUAGE");
    }

    static long count(const char *service) {
        return std::count(recording.calls.begin(), recording.calls.end(), service);
    }
};

TEST_F(Output, AnEmptyTextCallsNoService) {
    write_output(u"");
    EXPECT_TRUE(recording.calls.empty());
}

// Redirected output of a console in its code page, the OEM code page of an
// English (United States) system.
TEST_F(Output, OutsideAConsoleTheTextIsConvertedAndWritten) {
    write_output(u"gr\u00fc\u00df\n");
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"WriteConsoleW", "WriteFile"}));
    EXPECT_EQ(recording.output, "gr\x81\xe1\n");
}

TEST_F(Output, OnAConsoleTheTextGoesAsItIs) {
    recording.output_redirected = false;
    write_output(u"gr\u00fc\u00df\n");
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"WriteConsoleW"}));
    EXPECT_EQ(recording.console_text, u"gr\u00fc\u00df\n");
    EXPECT_EQ(recording.output, "");
}

// The reader of redirected output decodes it with the code page of the
// console the command is attached to (PowerShell's [Console]::OutputEncoding,
// cmd's type); a command without a console writes the OEM code page.
TEST_F(Output, RedirectedTextIsInTheCodePageOfItsReader) {
    struct Row {
        const char *name;
        UINT console;
        UINT change;
        std::string expected;
    };
    const Row rows[] = {
        {"chcp 65001", CP_UTF8, 0, "gr\xc3\xbc\xc3\x9f\n"},
        {"chcp 1252", 1252, 0, "gr\xfc\xdf\n"},
        {"no console", 0, 0, "gr\x81\xe1\n"},
        // another program's chcp while the text is converted
        {"chcp 65001 meanwhile", 437, CP_UTF8, "gr\x81\xe1\n"},
    };
    for (const Row &row : rows) {
        recording = Recording{};
        recording.console_output_code_page = row.console;
        recording.console_code_page_change = row.change;
        write_output(u"gr\u00fc\u00df\n");
        EXPECT_EQ(recording.output, row.expected) << row.name;
    }
}

// The first table the module holds of the user's language, its primary
// language and English (United States), whatever the loader would fall
// back to.
TEST_F(Output, MessagesInTheUsersLanguageElseEnglish) {
    struct Row {
        LANGID user;
        LANGID table;
    };
    const Row rows[] = {
        {0x0441, 0x0409}, // Swahili (Kenya)
        {0x042A, 0x0409}, // Vietnamese
        {0x0C07, 0x0007}, // German (Austria)
        {0x0407, 0x0007}, // German (Germany)
        {0x0809, 0x0009}, // English (United Kingdom)
        {0x0409, 0x0409}, // English (United States)
        {0x0401, 0x0001}, // Arabic (Saudi Arabia)
        {0x0416, 0x0416}, // Portuguese (Brazil)
        {0x0816, 0x0816}, // Portuguese (Portugal)
        {0x0804, 0x0804}, // Chinese (Simplified, PRC)
    };
    for (const Row &row : rows) {
        for (UINT id : {MSG_USAGE, MSG_UNIX_NAME_FAILED}) {
            recording = Recording{};
            recording.output_redirected = false;
            recording.ui_language = row.user;
            EXPECT_THROW(fatal_string(id), ProcessExit);
            EXPECT_EQ(recording.console_text, table_text(row.table, id))
                << std::hex << row.user << std::dec << " " << id;
        }
    }
}

// The system's text ends in its own CR LF; the report ends in one line
// feed, as every line the command writes does, with the insert and the
// rest of the text as they are.
TEST_F(Output, AFailureReportEndsInOneLineFeed) {
    const std::u16string names[] = {u"x.txt", u"C:\\" + std::u16string(600, u'n') + u".txt"};
    for (const std::u16string &name : names) {
        recording = Recording{};
        EXPECT_THROW(fatal_string_error(ERROR_FILE_NOT_FOUND, name.c_str()), ProcessExit);
        std::string reason = "The file " + utf8_of(name) + " cannot be found.";
        EXPECT_EQ(recording.output.substr(recording.output.find(": ") + 2), reason + "\n")
            << name.size();
    }
}

TEST_F(Output, AFailureReportIsWrittenInFourPieces) {
    try {
        fatal_string_error(ERROR_FILE_NOT_FOUND, u"x.txt");
    } catch (const ProcessExit &exit) {
        EXPECT_EQ(exit.exit_code, 1U);
    }
    EXPECT_EQ(count("WriteFile"), 4);
    EXPECT_EQ(count("WriteConsoleW"), 4);
    EXPECT_EQ(recording.output.rfind("Application could not be started", 0), 0U);
    EXPECT_NE(recording.output.find("\nShellExecuteEx failed: "), std::string::npos);
    EXPECT_EQ(recording.output.back(), '\n');
}

} // namespace
