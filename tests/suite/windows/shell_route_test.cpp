// The shell route on a real system: a file type that the test registers
// for the current user, under HKCU and removed after, opens in the probe, a
// console program. docs/windows-try-it.md: "/b on the shell route".
#include "tests/suite/probe_run.h"
#include "tests/suite/windows/windows_cases.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ShellRoute : public ProbeRun {
  protected:
    std::wstring id = std::to_wstring(GetCurrentProcessId());
    std::wstring extension = L"Software\\Classes\\.tovik" + id;
    std::wstring type = L"Software\\Classes\\tovik.suite" + id;
    std::string document = path_in(root, "document.tovik" + narrow(id));

    void SetUp() override {
        options.own_console = true;
        std::wstring type_name = type.substr(type.find_last_of(L'\\') + 1);
        std::wstring command = quoted_argument(wide(probe_file())) + L" \"%1\"";
        set_default(extension, type_name);
        set_default(type + L"\\shell\\open\\command", command);
        write_file(document, "text\n");
    }

    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, extension.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, type.c_str());
        ProbeRun::TearDown();
    }

    static void set_default(const std::wstring &key, const std::wstring &value) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, value.c_str(),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
};

// The shell starts the document's console handler in the command's
// console under /b (SEE_MASK_NO_CONSOLE), in a console of its own
// otherwise. A failure means /b did not reach the shell's open.
TEST_F(ShellRoute, UnderBTheHandlerSharesTheCommandsConsole) {
    const std::pair<const char *, bool> rows[] = {{"/b", true}, {"/normal", false}};
    for (const auto &[option, shared] : rows) {
        std::filesystem::remove(report);
        RunResult result = run_tovik({"/wait", option, document}, options);
        ASSERT_EQ(result.exit_code, 0) << option << ": " << result.out;
        ProbeReport received = read_probe_report(report);
        bool with_command = std::find(received.console.begin(), received.console.end(),
                                      received.ppid) != received.console.end();
        EXPECT_EQ(with_command, shared) << option;
    }
}

} // namespace
