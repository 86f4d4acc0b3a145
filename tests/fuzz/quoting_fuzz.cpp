// Fuzzes the joining of arguments: the parameter string splits back into
// the same list within its capacity, and the batch form follows the
// published rule, leaves no operator of the command interpreter outside
// double quotes, and reaches the batch file as data by the interpreter's
// own reading of the line.
//
// The input is read byte by byte, biased toward the units that quoting
// cares about:
// - 0 ends an argument (so two in a row make an empty one);
// - 1 to 5 are a space, a tab, a double quote, a backslash and a newline;
// - 0xFF takes the next two bytes, low first, as one UTF-16 unit, which
//   reaches non-ASCII text and unpaired surrogates (a NUL unit is dropped);
// - any other byte is the unit of the same value.
#include "launcher/batch_parameters.h"
#include "launcher/parameters.h"
#include "platform/command_line.h"
#include "tests/support/arguments.h"
#include "tests/support/batch_rule.h"
#include "tests/support/interpreter_model.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Arguments = WideArguments;

Arguments decode_arguments(const std::uint8_t *data, std::size_t size) {
    static const WCHAR SHORTHANDS[] = {u' ', u'\t', u'"', u'\\', u'\n'};
    Arguments arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t byte = data[i];
        if (byte == 0) {
            arguments.emplace_back();
        } else if (byte <= std::size(SHORTHANDS)) {
            arguments.back() += SHORTHANDS[byte - 1];
        } else if (byte == 0xFF && i + 2 < size) {
            auto unit = static_cast<WCHAR>(data[i + 1] | data[i + 2] << 8);
            if (unit != 0) {
                arguments.back() += unit;
            }
            i += 2;
        } else {
            arguments.back() += static_cast<WCHAR>(byte);
        }
    }
    if (size == 0) {
        arguments.clear();
    }
    return arguments;
}

void check_parameters(Arguments &arguments) {
    LPWSTR parameters = join_parameters(argument_vector(arguments).data());
    if (wide_length(parameters) > parameter_capacity(arguments) - 1 ||
        split_parameters(parameters) != arguments) {
        std::abort();
    }
    std::free(parameters);
}

// The whole line as the interpreter reads it, by a model of its own.
void check_interpreter_reading(Arguments &arguments) {
    const WideView script = WIDE_LITERAL("C:\\my bin\\run.bat");
    Arguments given = arguments;
    LPWSTR parameters = interpreter_parameters(script.data(), argument_vector(given).data());
    if (!batch_line_fault(script, arguments, parameters).empty()) {
        std::abort();
    }
    std::free(parameters);
}

// The interpreter's view: each double quote toggles quoting, and outside
// quotes these units would act.
void check_batch_parameters(Arguments &arguments) {
    for (const WideString &argument : arguments) {
        if (!batch_argument_is_safe(argument)) {
            return;
        }
    }
    constexpr WideView OPERATORS = WIDE_LITERAL("&|<>^()%!");
    LPWSTR parameters = join_batch_parameters(argument_vector(arguments).data());
    WideString expected;
    for (const WideString &argument : arguments) {
        if (&argument != &arguments.front()) {
            expected += WCHAR(' ');
        }
        append_published_batch_argument(argument, expected);
    }
    if (WideView(parameters) != expected) {
        std::abort();
    }
    bool quoted = false;
    for (WCHAR unit : WideView(parameters)) {
        if (unit == WCHAR('"')) {
            quoted = !quoted;
        } else if (!quoted && OPERATORS.find(unit) != WideView::npos) {
            std::abort();
        }
    }
    std::free(parameters);
    check_interpreter_reading(arguments);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Arguments arguments = decode_arguments(data, size);
    check_parameters(arguments);
    check_batch_parameters(arguments);
    return 0;
}
