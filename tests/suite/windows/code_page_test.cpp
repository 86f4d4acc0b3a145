// The bytes that the command writes to a redirected handle, under each
// console output code page. The command runs in a console of its own
// (CREATE_NEW_CONSOLE, hidden: a hosted runner's steps have none), where
// the interpreter sets the page and redirects the output to a file.
#include "tests/suite/windows/windows_cases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

std::string in_code_page(UINT code_page, const std::wstring &text) {
    int size = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                        size, nullptr, nullptr);
    return bytes;
}

// A stub with the header of an MS-DOS program, which the system names in
// its reason ("%1 is not ..."), so that the name's characters are written.
// The bytes are in the code page that the console shows, the one its
// reader (cmd's type, PowerShell) decodes with, and the report ends in one
// line feed. A failure means they were converted otherwise (or, if the
// reason names no file, that this stub is refused with another error).
// docs/windows-try-it.md: "Redirected messages in the console's code page".
TEST(CodePages, ARedirectedMessageIsInTheConsolesOutputCodePage) {
    ScratchFolder scratch;
    std::string root = scratch.path();
    const std::wstring name = L"caf\u00e9 \u20ac \u00fc.exe";
    std::string stub = path_in(root, narrow(name));
    // By its wide name: the runtime reads a narrow one in the ANSI code page.
    std::ofstream(std::filesystem::path(wide(stub)), std::ios::binary)
        << std::string("MZ") + std::string(126, '\0');
    std::string out = path_in(root, "out");
    for (UINT code_page : {437u, 1252u, 65001u}) {
        std::wstring line = L"cmd.exe /d /c \"chcp " + std::to_wstring(code_page) + L" >nul & \"" +
                            tovik_file() + L"\" \"" + wide(stub) + L"\" >\"" + wide(out) + L"\"\"";
        std::filesystem::remove(out);
        EXPECT_EQ(run_and_wait(line, CREATE_NEW_CONSOLE), 1) << code_page;
        std::string bytes = read_file(out);
        EXPECT_NE(bytes.find(in_code_page(code_page, name)), std::string::npos)
            << code_page << ": " << bytes;
        EXPECT_TRUE(bytes.ends_with(".\n") && bytes.find('\r') == std::string::npos)
            << code_page << ": " << bytes;
    }
}

} // namespace
