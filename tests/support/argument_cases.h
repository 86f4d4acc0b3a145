// The argument lists that the quoting tests share, each with the parameter
// string it joins into: the string test checks the join and the split, the
// real-child test passes each list to the probe, and the quoting fuzz
// target starts from a corpus written from them.
#pragma once

#include <string>
#include <vector>

struct ArgumentCase {
    std::vector<std::string> arguments;
    std::string parameters;
};

// ASCII only, so that each byte stands for the wide unit of the same value.
inline const ArgumentCase ARGUMENT_CASES[] = {
    {{}, ""},
    {{"a", "b"}, "a b"},
    {{""}, R"("")"},
    {{"", "x"}, R"("" x)"},
    {{"", "", "x", ""}, R"("" "" x "")"},
    {{" "}, R"(" ")"},
    {{"hello world"}, R"("hello world")"},
    {{"a b", "c"}, R"("a b" c)"},
    {{R"(a"b)"}, R"(a\"b)"},
    {{R"(")"}, R"(\")"},
    {{R"(say "hi" now)"}, R"("say \"hi\" now")"},
    {{R"(a\b)"}, R"(a\b)"},
    {{R"(\\\)"}, R"(\\\)"},
    {{R"(C:\dir\)"}, R"(C:\dir\)"},
    {{R"(C:\my dir\)"}, R"("C:\my dir\\")"},
    {{R"(C:\my dir\\)"}, R"("C:\my dir\\\\")"},
    {{R"(a\"b)"}, R"(a\\\"b)"},
    {{R"(a\\"b)"}, R"(a\\\\\"b)"},
    {{R"(a b\"c)"}, R"("a b\\\"c")"},
    {{R"(a"b\)"}, R"(a\"b\)"},
    {{R"(\\server\share)"}, R"(\\server\share)"},
    // A tab quotes like a space; a newline alone does not.
    {{"a\tb"}, "\"a\tb\""},
    {{"a\nb"}, "a\nb"},
    {{"\n"}, "\n"},
    {{"tab\there", "new\nline", "/wait", "-x", "$HOME", "*", "a;b|c&d"},
     "\"tab\there\" new\nline /wait -x $HOME * a;b|c&d"},
    // Long arguments are scanned in blocks: the mark may stand anywhere.
    {{"0123456789abcdefghijklmnopqrstu\tv"}, "\"0123456789abcdefghijklmnopqrstu\tv\""},
    {{R"(0123456789abcdefghij"klmnopqrstuvwxyz)"}, R"(0123456789abcdefghij\"klmnopqrstuvwxyz)"},
    {{"0123456789abcdefghijklmnopqrstuvwxyz"}, "0123456789abcdefghijklmnopqrstuvwxyz"},
};
