// Ctrl+C on Linux: the ignore flag is SIG_IGN, which a child keeps across
// its exec; a handler routine is a SIGINT handler, which an exec resets.
#include "platform/linux/runtime/windows_extras.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

int routine_calls = 0;

BOOL take_ctrl_c(DWORD control_type) {
    ++routine_calls;
    return control_type == CTRL_C_EVENT ? TRUE : FALSE;
}

BOOL other_routine(DWORD) {
    return TRUE;
}

// Whether a program that this process executes starts with SIGINT ignored,
// read from its own status.
bool exec_keeps_sigint_ignored() {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return false;
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], 1);
        execl("/bin/grep", "grep", "^SigIgn:", "/proc/self/status", nullptr);
        _exit(127);
    }
    close(pipe_ends[1]);
    char line[128] = {};
    ssize_t count = read(pipe_ends[0], line, sizeof line - 1);
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    std::string text(line, count > 0 ? static_cast<std::size_t>(count) : 0);
    unsigned long long mask = std::strtoull(text.substr(text.find(':') + 1).c_str(), nullptr, 16);
    return (mask & (1ULL << (SIGINT - 1))) != 0;
}

class ConsoleControl : public ::testing::Test {
  protected:
    void TearDown() override {
        SetConsoleCtrlHandler(take_ctrl_c, FALSE);
        SetConsoleCtrlHandler(nullptr, FALSE);
        signal(SIGINT, SIG_DFL);
    }
};

TEST_F(ConsoleControl, ARoutineTakesCtrlCAndIsNotKeptByAnExec) {
    routine_calls = 0;
    ASSERT_EQ(SetConsoleCtrlHandler(take_ctrl_c, TRUE), TRUE);
    raise(SIGINT);
    EXPECT_EQ(routine_calls, 1);
    EXPECT_FALSE(exec_keeps_sigint_ignored());
}

TEST_F(ConsoleControl, TheIgnoreFlagIsKeptByAnExecAndComesBeforeTheRoutine) {
    routine_calls = 0;
    ASSERT_EQ(SetConsoleCtrlHandler(take_ctrl_c, TRUE), TRUE);
    ASSERT_EQ(SetConsoleCtrlHandler(nullptr, TRUE), TRUE);
    raise(SIGINT);
    EXPECT_EQ(routine_calls, 0);
    EXPECT_TRUE(exec_keeps_sigint_ignored());
    // Without the flag the routine takes Ctrl+C again.
    ASSERT_EQ(SetConsoleCtrlHandler(nullptr, FALSE), TRUE);
    raise(SIGINT);
    EXPECT_EQ(routine_calls, 1);
}

TEST_F(ConsoleControl, OneRoutineAtATime) {
    ASSERT_EQ(SetConsoleCtrlHandler(take_ctrl_c, TRUE), TRUE);
    EXPECT_EQ(SetConsoleCtrlHandler(take_ctrl_c, TRUE), TRUE);
    EXPECT_EQ(SetConsoleCtrlHandler(other_routine, TRUE), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(SetConsoleCtrlHandler(other_routine, FALSE), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A routine that does not take Ctrl+C leaves it its default effect.
TEST_F(ConsoleControl, ACtrlCTheRoutineRefusesEndsTheProcess) {
    pid_t child = fork();
    if (child == 0) {
        SetConsoleCtrlHandler(other_routine, TRUE);
        SetConsoleCtrlHandler(other_routine, FALSE);
        SetConsoleCtrlHandler([](DWORD) -> BOOL { return FALSE; }, TRUE);
        raise(SIGINT);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

} // namespace
