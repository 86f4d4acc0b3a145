// The shell's numbers read as the Windows errors that describe them.
#include "platform/shell_errors.h"
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr DWORD ENGLISH_US = 0x0409;

// The system's English text of `error`, with "x" for its inserts, in ASCII
// lower case.
WideString english_text(DWORD error) {
    DWORD_PTR inserts[9];
    std::fill(std::begin(inserts), std::end(inserts),
              reinterpret_cast<DWORD_PTR>(WIDE_LITERAL("x")));
    WCHAR text[512] = {};
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, error, ENGLISH_US,
        text, static_cast<DWORD>(std::size(text)), reinterpret_cast<va_list *>(inserts));
    WideString lower(text, length);
    for (WCHAR &unit : lower) {
        unit = unit >= WCHAR('A') && unit <= WCHAR('Z') ? WCHAR(unit - 'A' + 'a') : unit;
    }
    return lower;
}

// What the shell's documentation says each of its numbers means, in a
// phrase that the text of the Windows error read for it holds, in this
// layer's texts and in the system's own. Above 11 the number's own text,
// were it read as a Windows error, says something else.
struct Meaning {
    DWORD shell_number;
    const WCHAR *phrase;
};

const Meaning MEANINGS[] = {
    {2, WIDE_LITERAL("file")},
    {3, WIDE_LITERAL("path")},
    {5, WIDE_LITERAL("denied")},
    {11, WIDE_LITERAL("format")},
    {SE_ERR_OOM, WIDE_LITERAL("memory")},
    {SE_ERR_SHARE, WIDE_LITERAL("another process")},
    {SE_ERR_ASSOCINCOMPLETE, WIDE_LITERAL("no application")},
    {SE_ERR_DDETIMEOUT, WIDE_LITERAL("the application")},
    {SE_ERR_DDEFAIL, WIDE_LITERAL("the application")},
    {SE_ERR_DDEBUSY, WIDE_LITERAL("the application")},
    {SE_ERR_NOASSOC, WIDE_LITERAL("no application")},
    {SE_ERR_DLLNOTFOUND, WIDE_LITERAL("library")},
};

TEST(ShellErrors, EachShellNumberReadsAsAnErrorThatSaysTheSame) {
    for (const Meaning &meaning : MEANINGS) {
        WideString text = english_text(error_of_shell_number(meaning.shell_number));
        EXPECT_NE(text.find(meaning.phrase), WideString::npos) << meaning.shell_number;
        if (meaning.shell_number > 11) {
            EXPECT_EQ(english_text(meaning.shell_number).find(meaning.phrase), WideString::npos)
                << meaning.shell_number;
        }
    }
}

// A Windows error that a failed open leaves in hInstApp itself (as the
// Linux layer does for the limits the shell has no number for) comes back
// as itself, unless a shell number has its value.
TEST(ShellErrors, AWindowsErrorOutsideTheShellsNumbersComesBackAsItself) {
    const DWORD errors[] = {static_cast<DWORD>(ERROR_INVALID_NAME),
                            static_cast<DWORD>(ERROR_BAD_ARGUMENTS),
                            static_cast<DWORD>(ERROR_NO_ASSOCIATION), 0x7777};
    for (DWORD error : errors) {
        EXPECT_EQ(error_of_shell_number(error), error) << error;
    }
}

} // namespace
