// The entry's fatal end, which the layer meets before the command runs.
#include "platform/linux/entry/fatal_end.h"

#include "messages/messages.h"
#include "tests/support/message_texts.h"
#include "tests/support/run.h"
#include "tests/unit/linux/locale_variables.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace {

// The layer's own out-of-memory exit, at the entry before the command
// runs, says what the command's fatal exit would, in the user's language.
using LayerExitDeathTest = LocaleTest;

void redirect_stdout(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

TEST_F(LayerExitDeathTest, OutOfMemoryWritesTheCommandsMessage) {
    ScratchFolder scratch;
    const std::string &root = scratch.path();
    std::string layer = root + "/layer";
    std::string command = root + "/command";
    for (const char *locale : {"C", "de_DE.UTF-8", "ja_JP.UTF-8", "fr_FR.ISO-8859-1"}) {
        use_locale(locale, nullptr, nullptr, nullptr);
        EXPECT_EXIT(
            {
                redirect_stdout(layer);
                exit_for_lack_of_memory();
            },
            testing::ExitedWithCode(1), "^$");
        EXPECT_EXIT(
            {
                redirect_stdout(command);
                fatal_string_error(ERROR_OUTOFMEMORY, u"");
            },
            testing::ExitedWithCode(1), "^$");
        EXPECT_EQ(read_file(layer), read_file(command)) << locale;
        if (std::string_view(locale) == "C") {
            EXPECT_EQ(read_file(layer),
                      LAUNCH_FAILED + "There is not enough memory to finish this operation.\n");
        }
    }
}

} // namespace
