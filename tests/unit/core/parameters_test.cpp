// The child's parameter string: the exact text for each list of arguments,
// which splits back into the same list.
#include "launcher/launch_settings.h"
#include "launcher/parameters.h"
#include "platform/command_line.h"
#include "platform/wide_text.h"
#include "tests/support/argument_cases.h"
#include "tests/support/arguments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

void chk(const std::vector<std::string> &arguments, const std::string &expected) {
    WideArguments wide = widened(arguments);
    EXPECT_EQ(joined(wide), widened(expected)) << "argument count " << arguments.size();
    EXPECT_EQ(split_parameters(widened(expected)), wide) << expected;
}

TEST(Parameters, JoinsEachArgumentInItsFormAndSplitsBack) {
    for (const ArgumentCase &c : ARGUMENT_CASES) {
        chk(c.arguments, c.parameters);
    }
}

// The length is found in blocks: every start against the block boundary,
// every length around it, with units whose bits look like a NUL's to a
// careless word test (0x0001 borrows, 0x8000 and 0xFFFF have the top bit).
TEST(Parameters, WideLengthAtEveryStartAndLengthAroundABlock) {
    const WCHAR units[] = {0x0001, 0x8000, 0xFFFF, 0x0100, WCHAR('a')};
    for (WCHAR unit : units) {
        for (std::size_t start = 0; start < 32; ++start) {
            for (std::size_t length = 0; length < 80; ++length) {
                std::vector<WCHAR> text(start + length + 1, unit);
                text[start + length] = 0;
                EXPECT_EQ(wide_length(text.data() + start), length)
                    << "unit " << unsigned(unit) << " start " << start;
            }
        }
    }
}

// The marks are found in blocks: each at every position around a block,
// among units that share a byte with a mark (0x2220, 0x5C00) or have the
// top bit, which a careless compare would take for one.
TEST(Parameters, FirstMarkAtEveryPositionAroundABlock) {
    const WCHAR fillers[] = {WCHAR('a'), 0x2220, 0x5C00, 0x8000, 0xFFFF};
    const WCHAR marks[] = {WCHAR('\\'), WCHAR('"'), WCHAR(' '), WCHAR('\t')};
    for (WCHAR filler : fillers) {
        for (WCHAR mark : marks) {
            for (std::size_t length = 0; length < 26; ++length) {
                for (std::size_t position = 0; position <= length; ++position) {
                    WideString text(length, filler);
                    if (position < length) {
                        text[position] = mark;
                    }
                    EXPECT_EQ(
                        wide_find_first_of(text, WCHAR('\\'), WCHAR('"'), WCHAR(' '), WCHAR('\t')),
                        position)
                        << "filler " << unsigned(filler) << " mark " << unsigned(mark);
                }
            }
        }
    }
}

// ASCII goes in whole blocks only: the block that holds the first other unit
// or byte, and the part after the last whole block, are left over.
TEST(Parameters, AsciiBlocksEndBeforeTheFirstOtherUnit) {
    const WCHAR other_units[] = {0x0080, 0x00FF, 0x0100, 0x8000, 0xFF7F};
    const char other_bytes[] = {'\x80', '\xff'};
    for (std::size_t length = 0; length < 40; ++length) {
        for (std::size_t position = 0; position <= length; ++position) {
            for (WCHAR other : other_units) {
                WideString text(length, WCHAR('a'));
                if (position < length) {
                    text[position] = other;
                }
                std::string narrow(length, '?');
                EXPECT_EQ(narrow_ascii_blocks(text, nullptr), position / 8 * 8) << unsigned(other);
                std::size_t narrowed = narrow_ascii_blocks(text, narrow.data());
                EXPECT_EQ(narrowed, position / 8 * 8) << unsigned(other);
                EXPECT_EQ(narrow.substr(0, narrowed), std::string(narrowed, 'a'));
            }
            for (char other : other_bytes) {
                std::string bytes(length, 'a');
                if (position < length) {
                    bytes[position] = other;
                }
                WideString wide(length, WCHAR('?'));
                std::size_t widened = widen_ascii_blocks(bytes, wide.data());
                EXPECT_EQ(widened, position / 16 * 16)
                    << unsigned(static_cast<unsigned char>(other));
                EXPECT_EQ(wide.substr(0, widened), WideString(widened, WCHAR('a')));
            }
        }
    }
}

// The parameter string that the command builds, in a block that grows
// before each argument whose form is longer than the argument: the same
// text as the joined one, for each case and for many quoted arguments.
TEST(Parameters, TheBuiltStringIsTheJoinedOne) {
    std::vector<ArgumentCase> cases(std::begin(ARGUMENT_CASES), std::end(ARGUMENT_CASES));
    cases.push_back({std::vector<std::string>(3000, "a \"b\" c"), ""});
    cases.push_back({std::vector<std::string>(3000, ""), ""});
    for (const ArgumentCase &c : cases) {
        WideArguments wide = widened(c.arguments);
        std::vector<WCHAR *> arguments = argument_vector(wide);
        launch_settings = LaunchSettings{};
        build_parameters(arguments.data(), nullptr);
        EXPECT_EQ(WideString(launch_settings.exec_info.lpParameters), joined(wide))
            << "argument count " << c.arguments.size();
        std::free(const_cast<LPWSTR>(launch_settings.exec_info.lpParameters) - COMMAND_LINE_ROOM);
    }
}

// Where the platform has the text that the user wrote after the target, it
// is the parameter string as it stands (a copy, in the block that the
// direct route's command line is made in); a decision that checked the
// arguments one by one takes them joined from then on.
TEST(Parameters, TheTypedTextStandsUntilADecisionTakesTheArgumentsJoined) {
    WideArguments wide = widened(std::vector<std::string>{"ab", "c d"});
    std::vector<WCHAR *> arguments = argument_vector(wide);
    const WideString typed = widened("\"a\"b  \"c d\"");
    const SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    for (bool checked : {false, true}) {
        launch_settings = LaunchSettings{};
        build_parameters(arguments.data(), typed.c_str());
        EXPECT_EQ(WideString(exec_info.lpParameters), typed);
        EXPECT_NE(exec_info.lpParameters, typed.c_str());
        WideString expected = typed;
        if (checked) {
            use_joined_parameters(arguments.data());
            expected = widened("ab \"c d\"");
            const WCHAR *joined_once = exec_info.lpParameters;
            use_joined_parameters(arguments.data());
            EXPECT_EQ(exec_info.lpParameters, joined_once);
        }
        LPWSTR command_line = compose_command_line(WIDE_LITERAL("Z:\\f"));
        EXPECT_EQ(WideString(command_line), widened("\"Z:\\f\" ") + expected) << checked;
        std::free(const_cast<LPWSTR>(exec_info.lpParameters) - COMMAND_LINE_ROOM);
    }
}

// The direct route's command line is the quoted file, a space and the
// parameters, with the parameters where they are, whether the file fits
// in the room before them or is longer than any the search gives.
TEST(Parameters, TheCommandLineIsTheQuotedFileThenTheParameters) {
    WideArguments wide = widened(std::vector<std::string>{"a", "b c"});
    std::vector<WCHAR *> arguments = argument_vector(wide);
    for (std::size_t file_length :
         {std::size_t{1}, std::size_t{257}, std::size_t{258}, std::size_t{5000}}) {
        WideString file(file_length, WCHAR('f'));
        launch_settings = LaunchSettings{};
        build_parameters(arguments.data(), nullptr);
        LPWSTR command_line = compose_command_line(file.c_str());
        EXPECT_EQ(WideString(command_line), widened("\"") + file + widened("\" a \"b c\""))
            << file_length;
        EXPECT_EQ(WideString(launch_settings.exec_info.lpParameters), widened("a \"b c\""))
            << file_length;
        EXPECT_EQ(launch_settings.exec_info.lpParameters, command_line + file_length + 3)
            << file_length;
        // The block begins with the room, or with the command line when the
        // file did not fit in it.
        std::free(file_length + 3 <= COMMAND_LINE_ROOM
                      ? const_cast<LPWSTR>(launch_settings.exec_info.lpParameters) -
                            COMMAND_LINE_ROOM
                      : command_line);
    }
}

} // namespace
