// tests/sdl2/shell_options_test.cpp: the Linux program's command line: what each option
// sets, and the one-line refusal of everything else.
#include <gtest/gtest.h>

#include <vector>

#include "app/sdl2/options.h"

namespace {

// Feeds argument lists to ParseShellOptions and checks either the fields it sets or the message it
// gives. The helper puts a program name in front of each list, as the parser expects the usual
// argv layout. Accepted lists are judged by the ShellOptions fields. Refused ones must return
// false with a single line that names the offending argument.
bool Parse(std::vector<const char*> args, ShellOptions* options, std::string* error)
{
    args.insert(args.begin(), "ombrel");
    return ParseShellOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(ShellOptions, NoneMeansFullScreenOnEveryCore)
{
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, &options, &error));
    // A zero here can only mean that the option was not given, because a window of 0x480 and a
    // thread count of 0 are both refused below.
    EXPECT_EQ(options.windowWidth, 0);
    EXPECT_EQ(options.threads, 0);
    EXPECT_TRUE(options.recordPath.empty());
    EXPECT_FALSE(options.help || options.version);
}

TEST(ShellOptions, EachOptionInBothSpellings)
{
    ShellOptions options;
    std::string error;
    // A value may follow as the next argument or after an equals sign. Asking for the version or
    // for help does not end the parsing: both flags are set together, and the options before them
    // keep their values.
    ASSERT_TRUE(Parse({"--window", "640x480", "--threads=3", "--record", "s.script", "--state=s.state", "--raw", "last",
                       "--version", "-h"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.windowWidth, 640);
    EXPECT_EQ(options.windowHeight, 480);
    EXPECT_EQ(options.threads, 3);
    EXPECT_EQ(options.recordPath, "s.script");
    EXPECT_EQ(options.statePath, "s.state");
    EXPECT_EQ(options.rawPrefix, "last");
    EXPECT_TRUE(options.version);
    EXPECT_TRUE(options.help);

    // Tries the smallest width and the largest accepted height and thread count. One step further,
    // a width of 16385 or 1025 threads, is refused in the table below. The options object is
    // reused, so the new values must replace the earlier ones.
    ASSERT_TRUE(Parse({"--window=1x16384", "--threads", "1024"}, &options, &error)) << error;
    EXPECT_EQ(options.windowWidth, 1);
    EXPECT_EQ(options.windowHeight, 16384);
    EXPECT_EQ(options.threads, 1024);
}

struct RefusedCase {
    const char* name;
    std::vector<const char*> args;
    const char* named;  // what the message must contain
};

TEST(ShellOptions, RefusalsNameTheArgument)
{
    // A value has to match as a whole: a leading sign, a trailing blank, a capital X or a missing
    // height each spoil it. For an option written with an equals sign, the messages about a
    // missing file name or an unwanted value name the option alone, without what follows the sign.
    const RefusedCase cases[] = {
        {"unknown option", {"--fullscreen"}, "unknown option '--fullscreen'"},
        {"single dash", {"-w"}, "unknown option '-w'"},
        {"stray argument", {"session.script"}, "unexpected argument 'session.script'"},
        {"value missing at the end", {"--window"}, "'--window' needs a value"},
        {"window without height", {"--window", "640x"}, "'640x'"},
        {"window without x", {"--window", "640"}, "'640'"},
        {"window of zero", {"--window", "0x480"}, "'0x480'"},
        {"window with sign", {"--window", "+640x480"}, "'+640x480'"},
        {"window too wide", {"--window", "16385x2"}, "'16385x2'"},
        {"window in capitals", {"--window", "640X480"}, "'640X480'"},
        {"zero threads", {"--threads", "0"}, "bad thread count '0'"},
        {"too many threads", {"--threads=1025"}, "'1025'"},
        {"threads not a number", {"--threads", "four"}, "'four'"},
        {"threads with blank", {"--threads", "4 "}, "'4 '"},
        {"empty record name", {"--record="}, "'--record' needs a file name"},
        {"help with a value", {"--help=yes"}, "'--help' takes no value"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so neither a setting nor a message from the previous refusal can
        // carry over.
        ShellOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &options, &error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
