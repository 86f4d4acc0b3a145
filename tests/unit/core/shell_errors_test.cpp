// The shell's numbers read as the Windows errors that describe them.
#include "platform/shell_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

constexpr DWORD ENGLISH_US = 0x0409;

// The system's English text of `error`, with "x" for its inserts.
std::u16string english_text(DWORD error) {
    DWORD_PTR inserts[9];
    std::fill(std::begin(inserts), std::end(inserts), reinterpret_cast<DWORD_PTR>(u"x"));
    WCHAR text[512] = {};
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, error, ENGLISH_US,
        text, static_cast<DWORD>(std::size(text)), reinterpret_cast<va_list *>(inserts));
    return {text, length};
}

// What the shell's documentation says each of its numbers means, in a
// phrase that the text of the Windows error read for it holds. Above 11 the
// number's own text, were it read as a Windows error, says something else.
struct Meaning {
    DWORD shell_number;
    const char16_t *phrase;
};

const Meaning MEANINGS[] = {
    {2, u"file"},
    {3, u"path"},
    {5, u"denied"},
    {11, u"format"},
    {SE_ERR_OOM, u"memory"},
    {SE_ERR_SHARE, u"in use"},
    {SE_ERR_ASSOCINCOMPLETE, u"No application"},
    {SE_ERR_DDETIMEOUT, u"did not take the request"},
    {SE_ERR_DDEFAIL, u"did not take the request"},
    {SE_ERR_DDEBUSY, u"did not take the request"},
    {SE_ERR_NOASSOC, u"No application"},
    {SE_ERR_DLLNOTFOUND, u"library"},
};

TEST(ShellErrors, EachShellNumberReadsAsAnErrorThatSaysTheSame) {
    for (const Meaning &meaning : MEANINGS) {
        std::u16string text = english_text(error_of_shell_number(meaning.shell_number));
        EXPECT_NE(text.find(meaning.phrase), std::u16string::npos)
            << meaning.shell_number << ": " << testing::PrintToString(text);
        if (meaning.shell_number > 11) {
            EXPECT_EQ(english_text(meaning.shell_number).find(meaning.phrase), std::u16string::npos)
                << meaning.shell_number;
        }
    }
}

// A Windows error that a failed open leaves in hInstApp itself (as the
// Linux layer does for the limits the shell has no number for) comes back
// as itself, unless a shell number has its value.
TEST(ShellErrors, AWindowsErrorOutsideTheShellsNumbersComesBackAsItself) {
    for (DWORD error :
         {ERROR_INVALID_NAME, ERROR_BAD_ARGUMENTS, ERROR_NO_ASSOCIATION, DWORD{0x7777}}) {
        EXPECT_EQ(error_of_shell_number(error), error) << error;
    }
}

} // namespace
