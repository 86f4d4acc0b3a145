// Records through the built-in services: headers, continuation, the gate.
#include "tests/unit/core/trace_child.h"
#include "trace/render.h"
#include "trace/services.h"

#include <cstdio>
#include <regex>
#include <thread>

namespace {

// Formats the calling thread's id the way a record begins with it: lower-case hex of at least four
// digits and a colon, so id 0x2a gives "002a:". It has to be called on the thread that writes the
// record, which is why records() calls it inside the child.
std::string thread_field() {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:", static_cast<unsigned>(GetCurrentThreadId()));
    return text;
}

// A record's result, then what the child wrote to standard error.
ChildRun records(const char *configuration, const std::function<std::string()> &body) {
    // The variable is set or removed before the body runs, so that the body's first record is
    // already written under it. A null configuration removes a value the tests were themselves
    // started with, which could change the expected records.
    return run_in_child([&] {
        if (configuration != nullptr) {
            setenv("ZAROZAZUD", configuration, 1);
        } else {
            unsetenv("ZAROZAZUD");
        }
        // The blank is where split_value cuts.
        return thread_field() + " " + body();
    });
}

// The child's thread field, and the rest of its value.
std::pair<std::string, std::string> split_value(const ChildRun &run) {
    // The thread field holds no blank, so the first one ends it and the body's own text may hold
    // more. A value without a blank comes back whole in both halves, because npos + 1 wraps to 0.
    std::size_t blank = run.value.find(' ');
    return {run.value.substr(0, blank), run.value.substr(blank + 1)};
}

TEST(TraceRecords, DefaultConfigurationErrRecordAndSilentTrace) {
    ChildRun run = records(nullptr, [] {
        int err = trace_log(TRACE_ERR, &trace_channel_tovik, "fatal_string", "failed %d\n", 5);
        int trace = trace_log(TRACE_TRACE, &trace_channel_tovik, "search_path", "quiet\n");
        return std::to_string(err) + " " + std::to_string(trace) + " " +
               std::to_string(trace_channel_tovik.flags);
    });
    auto [thread, value] = split_value(run);
    std::string expected_err = thread + "err:tovik:fatal_string failed 5\n";
    EXPECT_EQ(run.err, expected_err);
    // With a thread field of 5 characters, the 32 bytes after it make the first number 37. The
    // record of the class that is off returns -1 and writes nothing.
    EXPECT_EQ(value, std::to_string(expected_err.size()) + " -1 3");
}

// One record: what follows the thread field on standard error, and the
// bytes written, which the record returns.
struct RecordRow {
    const char *name;
    // A lambda without captures, so that it converts to a plain function pointer.
    int (*record)();
    std::string after_thread;
};

const RecordRow RECORD_ROWS[] = {
    {"with its header", [] { return trace_log(TRACE_ERR, &trace_channel_tovik, "f", "x %d\n", 5); },
     "err:tovik:f x 5\n"},
    {"without the class, channel and function",
     [] {
         // The leading byte 1 reduces the header to the thread field and is not written itself. It
         // has a literal of its own because a hex escape takes every hex digit that follows: in
         // "\x01bare" it would swallow the b and the a.
         return trace_log(TRACE_ERR, &trace_channel_tovik, "f",
                          "\x01"
                          "bare\n");
     },
     "bare\n"},
    {"cut at 1023 bytes",
     [] {
         // The limit counts the message without its header: 5 bytes of thread field, 12 of
         // "err:tovik:f " and 1023 of the 2000 letters make a record of 1040 bytes.
         std::string message(2000, 'm');
         return trace_log(TRACE_ERR, &trace_channel_tovik, "f", "%s", message.c_str());
     },
     "err:tovik:f " + std::string(1023, 'm')},
};

TEST(TraceRecords, OneRecordWritesItsTextAndReturnsItsLength) {
    for (const RecordRow &row : RECORD_ROWS) {
        // Each row has a child of its own, so that a line one row leaves open cannot turn the next
        // row's record into a continuation.
        ChildRun run = records(nullptr, [&] { return std::to_string(row.record()); });
        auto [thread, value] = split_value(run);
        EXPECT_EQ(run.err, thread + row.after_thread) << row.name;
        EXPECT_EQ(value, std::to_string(thread.size() + row.after_thread.size())) << row.name;
    }
}

TEST(TraceRecords, ContinuationOfAnOpenLine) {
    ChildRun run = records(nullptr, [] {
        trace_log(TRACE_ERR, &trace_channel_tovik, "f", "open ");
        // The first record ended without a line feed, so its line is still open for this thread:
        // the header call writes nothing and returns 0, and the next record returns only the 7
        // bytes of "closed\n". That line feed closes the line, and the record of "g" has a full
        // header again.
        int header = trace_header(TRACE_ERR, &trace_channel_tovik, "f");
        int second = trace_log(TRACE_ERR, &trace_channel_tovik, "f", "closed\n");
        trace_log(TRACE_ERR, &trace_channel_tovik, "g", "next\n");
        return std::to_string(header) + " " + std::to_string(second);
    });
    auto [thread, value] = split_value(run);
    EXPECT_EQ(run.err, thread + "err:tovik:f open closed\n" + thread + "err:tovik:g next\n");
    EXPECT_EQ(value, "0 7");
}

TEST(TraceRecords, AnotherThreadGetsAFullHeader) {
    ChildRun run = records(nullptr, [] {
        trace_log(TRACE_ERR, &trace_channel_tovik, "main_thread", "open ");
        std::string other;
        // The second thread takes its own field and is joined before the body returns, so `other`
        // is complete when it is read. The main thread still lives meanwhile, which keeps the two
        // ids different.
        std::thread([&] {
            other = thread_field();
            trace_log(TRACE_ERR, &trace_channel_tovik, "other_thread", "line\n");
        }).join();
        return other;
    });
    auto [thread, other] = split_value(run);
    EXPECT_NE(thread, other);
    // The open line gets no line feed first: the other thread's header follows "open " directly.
    EXPECT_EQ(run.err,
              thread + "err:tovik:main_thread open " + other + "err:tovik:other_thread line\n");
}

TEST(TraceRecords, EmptyMessageLeavesTheOpenLineMarker) {
    ChildRun run = records(nullptr, [] {
        // The marker gets a recognizable value, 74565 in decimal, so that a record storing its own
        // thread id or 0 there would show. The empty message still writes its header and returns
        // that length, 17 with a thread field of 5 characters.
        trace_midline_thread = 0x12345;
        int result = trace_log(TRACE_ERR, &trace_channel_tovik, "f", "%s", "");
        return std::to_string(result) + " " + std::to_string(trace_midline_thread.load());
    });
    auto [thread, value] = split_value(run);
    std::string header = thread + "err:tovik:f ";
    EXPECT_EQ(run.err, header);
    EXPECT_EQ(value, std::to_string(header.size()) + " " + std::to_string(0x12345));
}

struct HeaderRow {
    // Null leaves the variable unset.
    const char *configuration;
    const char *pattern; // of the whole standard error; T is the thread field
};

// With pid on, the one thread of the child has the process's id as its own.
const HeaderRow HEADER_ROWS[] = {
    {"trace+timestamp", "^ *[0-9]+\\.[0-9]{3}:T:err:tovik:f x\n$"},
    {"trace+pid", "^T:T:err:tovik:f x\n$"},
    {"+timestamp,+pid", "^ *[0-9]+\\.[0-9]{3}:T:T:err:tovik:f x\n$"},
    {"trace+all", "^ *[0-9]+\\.[0-9]{3}:T:T:err:tovik:f x\n$"},
    {"+all", "^ *[0-9]+\\.[0-9]{3}:T:T:err:tovik:f x\n$"},
    {"trace+all,-pid", "^ *[0-9]+\\.[0-9]{3}:T:err:tovik:f x\n$"},
    {"warn+timestamp", "^T:err:tovik:f x\n$"},
    {nullptr, "^T:err:tovik:f x\n$"},
};

TEST(TraceRecords, HeaderFieldsInOrder) {
    for (const HeaderRow &row : HEADER_ROWS) {
        ChildRun run = records(row.configuration, [] {
            trace_log(TRACE_ERR, &trace_channel_tovik, "f", "x\n");
            return std::string();
        });
        // The body returns an empty text, so the child's value is just the thread field and the
        // blank.
        std::string thread = split_value(run).first;
        // Each "T:" becomes the real field, so "^T:T:err" turns into "^002a:002a:err". Hex digits
        // and a colon have no special meaning in a pattern and need no escape.
        std::string pattern = std::regex_replace(row.pattern, std::regex("T:"), thread);
        EXPECT_TRUE(std::regex_match(run.err, std::regex(pattern)))
            << (row.configuration ? row.configuration : "(unset)") << ": " << run.err;
    }
}

TEST(TraceRecords, TimestampIsTheTickCount) {
    ChildRun run = records("trace+timestamp", [] {
        // The two readings enclose the record, so its timestamp must lie between them, both ends
        // included.
        DWORD before = GetTickCount();
        trace_log(TRACE_ERR, &trace_channel_tovik, "f", "x\n");
        return std::to_string(before) + " " + std::to_string(GetTickCount());
    });
    unsigned long before = 0;
    unsigned long after = 0;
    std::sscanf(split_value(run).second.c_str(), "%lu %lu", &before, &after);
    unsigned long seconds = 0;
    unsigned long milliseconds = 0;
    // The first %lu skips the blanks that pad the seconds, and the milliseconds are read as
    // decimal despite leading zeros: "12.034:" gives 12 and 34, which is tick 12034. Without both
    // numbers the comparisons below would mean nothing, hence the ASSERT.
    ASSERT_EQ(std::sscanf(run.err.c_str(), "%lu.%3lu:", &seconds, &milliseconds), 2) << run.err;
    EXPECT_GE(seconds * 1000 + milliseconds, before);
    EXPECT_LE(seconds * 1000 + milliseconds, after);
}

TEST(TraceRecords, ClassBeyondTheFourHasNoNamePart) {
    ChildRun run = records("+all", [] {
        return std::to_string(
            trace_log(static_cast<TraceClass>(5), &trace_channel_tovik, "f", "odd\n"));
    });
    auto [thread, value] = split_value(run);
    // The thread field stands twice, once for the process and once for the thread, which have the
    // same id in this child. The message follows at once, without class, channel or function.
    EXPECT_TRUE(
        std::regex_match(run.err, std::regex("^ *[0-9]+\\.[0-9]{3}:" + thread + thread + "odd\n$")))
        << run.err;
}

// The gate computes no argument for a class that is off, from the first
// record of the process on: it asks for the channel's flags first.
TEST(TraceRecords, DisabledClassComputesNoArgument) {
    ChildRun run = records(nullptr, [] {
        int renderings = 0;
        auto rendered = [&] {
            // Counts the times the argument is really built; a gate that let even the first of the
            // 100 rounds through would leave 1 here and a record on standard error.
            ++renderings;
            return trace_wstr(u"costly");
        };
        for (int i = 0; i < 100; ++i) {
            if (trace_class_enabled(trace_channel_tovik, TRACE_TRACE)) {
                trace_log(TRACE_TRACE, &trace_channel_tovik, "f", "%s\n", rendered());
            }
        }
        return std::to_string(renderings);
    });
    EXPECT_EQ(split_value(run).second, "0");
    EXPECT_EQ(run.err, "");
}

TEST(TraceRecords, LookupsKeepTheLastError) {
    ChildRun run = records(nullptr, [] {
        // The value is set before the process's first record, so the lookup of the configuration
        // and the rendering of the argument both happen between here and GetLastError, and neither
        // may change it.
        SetLastError(4242);
        trace_log(TRACE_ERR, &trace_channel_tovik, "f", "%s\n", trace_wstr(u"x"));
        return std::to_string(GetLastError());
    });
    EXPECT_EQ(split_value(run).second, "4242");
}

} // namespace
