// tests/headless_hostile_input_test.cpp: the headless tool against hostile input: endless
// and huge scripts, special files, numbers that wrap, bytes that are not text, sizes that
// cannot be had, outputs that cannot be written. Each is refused with status 2 and one line,
// in bounded memory, leaving no file behind; hostile input that is well formed runs, with
// the same bits on any number of threads. (The ordinary refusals are checked by
// headless_cli_test.cmake.)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/headless/headless.h"

namespace {

// An address-space cap (ulimit -v) is what shows memory growing with the input, but the
// sanitizers reserve terabytes of shadow memory at start, so their builds skip such runs.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool canCapMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool canCapMemory = false;
#else
constexpr bool canCapMemory = true;
#endif
#else
constexpr bool canCapMemory = true;
#endif

// Numbers past 2^64 that an unchecked decimal reader would wrap into small, valid values, and
// the largest 64-bit ones: each is a number, out of range.
TEST(HeadlessHostileInputTest, NumbersBeyondSixtyFourBitsAreRefusedNotWrapped)
{
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"frame count wrapping to 4", "frame 18446744073709551620"},
        {"tick wrapping to 16", "tick 18446744073709551632"},
        {"key code wrapping to Escape", "down 18446744073709551643"},
        {"cursor offset wrapping to 1", "move 18446744073709551617 0"},
        {"wrapping twice", "frame 36893488147419103236"},
        {"just above 2^62", "frame 4611686018427387905"},
        {"2^62 itself", "frame 4611686018427387904"},
        {"2^63 - 1", "frame 9223372036854775807"},
        {"2^64 - 1 as a cursor offset", "move 0 -18446744073709551615"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(ParseScript(c.script, &commands, &error));
        EXPECT_EQ(error.rfind("line 1: number out of range", 0), 0u) << error;
    }
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> Listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// ctest runs tests side by side, so each test works in a directory named after itself.
std::string ScratchDir()
{
    const std::string dir =
        testing::TempDir() + "ombrel_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct ToolRun {
    int status;
    std::string output;
    std::string errors;
};

// Runs the tool (beside the test binary, in the tests' working directory) from dir through
// the shell, after setup (limits, mostly), with its two streams caught outside dir. A run
// that has not ended in 20 s is killed, so a hang fails instead of stalling the suite. A
// cross-built tool is started through the emulator the tests themselves run under.
ToolRun RunTool(const std::string& dir, const std::string& setup, const std::string& arguments)
{
    const std::string tool = std::filesystem::absolute("ombrel-headless").string();
    const std::string outPath = dir + ".out";
    const std::string errorPath = dir + ".err";
    const std::string shellPath = dir + ".sh";
    WriteWhole(shellPath, "cd '" + dir + "' && (" + setup + " timeout -s KILL 20 " OMBREL_TOOL_LAUNCHER " '" + tool + "' " + arguments + ") >'"
                              + outPath + "' 2>'" + errorPath + "'\n");
    const int raw = std::system(("bash '" + shellPath + "'").c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWhole(outPath), ReadWhole(errorPath)};
    std::remove(outPath.c_str());
    std::remove(errorPath.c_str());
    std::remove(shellPath.c_str());
    return run;
}

TEST(HeadlessHostileInputTest, HostileInvocationsStopWithOneLineAndLeaveNoFile)
{
    ASSERT_TRUE(std::filesystem::exists("ombrel-headless")) << "build the whole tree: the test runs the real tool";
    const std::string dir = ScratchDir();
    // Fixtures the cases name; nothing else may be in the directory after a run.
    WriteWhole(dir + "/ok.script", "frame\n");
    WriteWhole(dir + "/wraps.script", "frame 18446744073709551620\n");
    WriteWhole(dir + "/nul.script", std::string("frame\0 1\n", 9));
    WriteWhole(dir + "/bytes.script", "\xff\xfe frame\n");
    // One 32 MiB line: every token is valid, only the count is wrong. Split up front, its
    // tokens alone would take over a gigabyte.
    std::string hugeLine = "frame";
    for (int i = 0; i < 16 * 1024 * 1024; i++)
        hugeLine += " 1";
    WriteWhole(dir + "/huge-line.script", hugeLine + "\n");
    hugeLine = std::string();
    ASSERT_EQ(mkfifo((dir + "/fifo.script").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/taken").c_str(), 0700), 0);
    const std::set<std::string> fixtures = Listing(dir);
    // Beyond what this tool needs to refuse these, well short of what the faults took.
    const std::string cap = "ulimit -v 400000;";

    struct Case {
        const char* name;
        std::string setup;
        std::string arguments;
        const char* said;  // a piece of the one line
        bool capped;  // needs the memory cap
    };
    // A build without libpng refuses --png before anything else; there the other dumps stand
    // in for the picture.
#if defined(OMBREL_TESTS_PNG)
    const bool writesPng = true;
#else
    const bool writesPng = false;
#endif
    const std::string outputs = std::string(writesPng ? "--png out.png " : "") + "--raw out --state out.state ";
    const std::string goodOutput = writesPng ? "--png ok.png" : "--raw ok";
    const Case cases[] = {
        {"endless standard input", cap, outputs + "- </dev/zero", "line 1: longer than 1024 bytes", true},
        {"endless device as the script", "", outputs + "/dev/zero", "not a regular file", false},
        {"one huge line", cap, outputs + "huge-line.script", "line 1: longer than 1024 bytes", true},
        {"a FIFO as the script", "", outputs + "fifo.script", "not a regular file", false},
        {"a terminal as the script", "", outputs + "/dev/tty", "not a regular file", false},
        {"number wrapping around 2^64", "", outputs + "wraps.script", "line 1: number out of range", false},
        {"a NUL byte in a line", "", outputs + "nul.script", "line 1: unknown command 'frame\\x00'", false},
        {"bytes that are not text", "", outputs + "bytes.script", "line 1: unknown command '\\xff\\xfe'", false},
        {"product wraps negative", "", outputs + "--size 46341x46341", "cannot allocate frame buffers", false},
        {"product wraps to a small count", "", outputs + "--size 65537x65537", "cannot allocate frame buffers", false},
        // 160 MB of buffers, and 1.28 GB of row scratch for even one thread.
        {"buffers fit but the row scratch does not", "ulimit -v 800000;", outputs + "--size 20000000x1",
         "cannot allocate the frames' working memory", true},
        {"one good output and one in no directory", "",
         std::string(writesPng ? "--png ok.png" : "--state ok.state") + " --raw nodir/p",
         "cannot write 'nodir/p.colour'", false},
        {"a directory as a destination", "", goodOutput + " --state taken", "'taken': not a regular file", false},
        {"a device as a destination", "", goodOutput + " --state /dev/full", "not a regular file", false},
        {"outputs cut short by a file-size limit", "ulimit -f 4;", "--size 400x300 " + outputs, "cannot write",
         false},
        {"an unknown option", "", outputs + "--frames 3", "unknown option '--frames'", false},
        {"a newline in a value", "", outputs + "--size $'8\\nx6'", "bad size '8\\x0ax6'", false},
        {"an escape in an option", "", outputs + "$'--\\e[2J'", "unknown option '--\\x1b[2J'", false},
        {"a thread count past the limit", "", outputs + "--threads 1025", "bad thread count '1025'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.capped && !canCapMemory)
            continue;
        const ToolRun run = RunTool(dir, c.setup, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors.rfind("ombrel-headless: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "not one line: " << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(Listing(dir), fixtures) << "a refused run left a file";
        for (const std::string& name : Listing(dir)) {
            if (fixtures.count(name) == 0)
                std::filesystem::remove_all(dir + "/" + name);
        }
    }
    std::filesystem::remove_all(dir);
}

// A script is read a line at a time, so a record of any length replays: 128 MiB of lines,
// which held as commands would take 400 MB, run inside a 300 MB cap (the tool and its
// libraries alone take up to 200 MB of it), the first line and the last alike, from a file
// and from a pipe.
TEST(HeadlessHostileInputTest, AScriptOfAnyLengthReplaysInBoundedMemory)
{
    if (!canCapMemory)
        GTEST_SKIP() << "the sanitizers' shadow memory leaves no room for an address-space cap";
    if (std::strlen(OMBREL_TOOL_LAUNCHER) != 0)
        GTEST_SKIP() << "read twice through the emulator, 128 MiB takes longer than a run is given";
    const std::string dir = ScratchDir();
    const std::string press = "down 68\n";
    const std::string release = "frame 3\nup 68\n";
    std::string filler;
    while (filler.size() < 1024 * 1024)
        filler += "frame 0\n";
    {
        std::ofstream out(dir + "/long.script", std::ios::binary);
        out << press;
        for (int i = 0; i < 128; i++)
            out << filler;
        out << release;
    }
    WriteWhole(dir + "/short.script", press + release);
    const char* cap = "ulimit -v 300000;";
    const ToolRun shipped = RunTool(dir, cap, "--threads 1 --size 64x48 --state short.state short.script");
    if (shipped.status != 0)
        GTEST_SKIP() << "the tool cannot run inside the 300 MB cap here even on a short script: " << shipped.errors;
    struct Case {
        const char* name;
        const char* arguments;
    };
    const Case cases[] = {
        {"from a file", "--threads 1 --size 64x48 --state long.state long.script"},
        {"from a pipe", "--threads 1 --size 64x48 --state long.state - < <(cat long.script)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir + "/long.state");
        const ToolRun run = RunTool(dir, cap, c.arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(ReadWhole(dir + "/long.state"), ReadWhole(dir + "/short.state"));
    }
    std::filesystem::remove_all(dir);
}

// Destinations that are not plain names: a link is written through, never replaced; one file
// named twice is refused; a name as long as the file system takes still has a temporary
// beside it; what a killed run left is removed by the next, and nothing else is (a live run's
// temporaries are their own test's).
TEST(HeadlessHostileInputTest, DestinationsThatAreNotPlainNames)
{
    const std::string dir = ScratchDir();
    const std::string longest(255, 'n');
    // No process has this id (ids stop below 2^22), so its temporaries are a killed run's.
    const std::string killed = ".ombrel-999999999-";
    const std::string live = ".ombrel-" + std::to_string(getpid()) + "-";
    struct Case {
        const char* name;
        std::string setup;
        std::string arguments;
        int status;
        const char* said;  // a piece of the one line of a refusal
        std::set<std::string> left;  // the directory afterwards
        std::string check;  // a shell test of what is left, in the directory
    };
    const Case cases[] = {
        {"a link to a file is written through", "echo old >t.state; ln -s t.state link;", "--state link", 0, "",
         {"link", "t.state"}, "test -L link && test \"$(readlink link)\" = t.state && grep -q '^light' t.state"},
        {"a replaced file keeps its permissions, through a link too",
         "echo old >s; chmod 600 s; echo old >t; chmod 640 t; ln -s t r.colour;", "--state s --raw r", 0, "",
         {"s", "t", "r.colour", "r.depth"},
         "test \"$(stat -c %a s)\" = 600 && test \"$(stat -c %a t)\" = 640 && grep -q '^light' s"
         " && test \"$(stat -c %s t)\" = 192"},
        {"a link to nothing is refused", "ln -s gone link;", "--state link --raw out", 2, "a symbolic link to no file",
         {"link"}, "test -L link"},
        {"one file named twice", "", "--state x.colour --raw x", 2, "are the same file", {}, ""},
        {"a file and a link to it", "echo old >s; ln -s s link.colour;", "--state s --raw link", 2,
         "are the same file", {"s", "link.colour"}, "grep -qx old s"},
        {"a name of the longest length", "", "--state " + longest, 0, "", {longest}, ""},
        {"a name longer than the file system takes", "", "--raw out --state " + longest + "n", 2,
         "File name too long", {}, ""},
        {"a killed run's temporaries go, a directory of that name stays",
         "mkdir " + killed + "0.part; : >" + killed + "1.part; : >" + live + "0.part;", "--state s", 0, "",
         {killed + "0.part", "s"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const ToolRun run = RunTool(dir, c.setup, "--size 8x6 " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_EQ(run.errors.rfind("ombrel-headless: ", 0), 0u) << run.errors;
            EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
            EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "not one line: " << run.errors;
        }
        EXPECT_EQ(Listing(dir), c.left);
        if (!c.check.empty()) {
            EXPECT_EQ(std::system(("cd '" + dir + "' && " + c.check).c_str()), 0) << c.check;
        }
    }
    std::filesystem::remove_all(dir);
}

// A run's temporaries are its own while it runs, whatever process ids the run beside it
// sees: the holder, waiting on its script with its state's temporary open, keeps it through
// a second run in the same folder, in its own PID namespace too, and writes its state when
// its script ends; killed, it leaves a temporary the next run removes.
TEST(HeadlessHostileInputTest, ALiveRunsTemporariesStayWhoeverLooks)
{
    const std::string dir = ScratchDir();
    const std::string tool = std::filesystem::absolute("ombrel-headless").string();
    const bool canUnshare = std::system("unshare --pid --fork --mount-proc true >/dev/null 2>&1") == 0;
    // The holder reads its script from a FIFO this shell keeps open, so it waits, held, until
    // the shell writes the last line.
    const std::string holder = "mkfifo in; (exec " OMBREL_TOOL_LAUNCHER " '" + tool
                             + "' --size 8x6 --state a.state - <in >/dev/null 2>&1) & holder=$!; exec 3>in;"
                               " for i in $(seq 200); do ls -A | grep -q '[.]part$' && break; sleep 0.05; done;"
                               " ls -A | grep '[.]part$' >held;";
    struct Case {
        const char* name;
        std::string beside;  // how the second run is started
        std::string end;  // how the holder ends
        std::string after;  // what runs once it has ended
        std::set<std::string> left;
        int holderStatus;
    };
    const std::string second = OMBREL_TOOL_LAUNCHER " '" + tool + "' --size 8x6 --state b.state";
    const std::string finish = "echo frame >&3; exec 3>&-;";
    const std::string kill = "kill -KILL $holder; exec 3>&-;";
    std::vector<Case> cases = {
        {"a second run beside it", second, finish, "", {"a.state", "b.state", "in"}, 0},
        {"a run after it was killed", second, kill, second + " --state c.state;", {"b.state", "c.state", "in"}, 137},
    };
    if (canUnshare)
        cases.push_back({"a second run in another PID namespace", "unshare --pid --fork --mount-proc " + second,
                         finish, "", {"a.state", "b.state", "in"}, 0});
    else
        std::printf("[ SKIPPED  ] a second run in another PID namespace: unshare --pid is not permitted here\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string shell = "cd '" + dir + "' && " + holder + " timeout -s KILL 20 " + c.beside
                                + " >b.out 2>&1; echo $? >b.status; ls -A | grep '[.]part$' >during; " + c.end
                                + " wait $holder; echo $? >a.status; " + c.after;
        WriteWhole(dir + ".sh", shell);
        ASSERT_EQ(std::system(("bash '" + dir + ".sh' 2>/dev/null").c_str()), 0);
        std::filesystem::remove(dir + ".sh");
        std::map<std::string, std::string> said;
        for (const char* name : {"held", "b.out", "b.status", "during", "a.status"}) {
            said[name] = ReadWhole(dir + "/" + name);
            std::filesystem::remove(dir + "/" + name);
        }
        EXPECT_NE(said["held"], "") << "the holder made no temporary";
        EXPECT_EQ(said["b.status"], "0\n") << said["b.out"];
        EXPECT_EQ(said["during"], said["held"]) << "the holder's temporary went while it ran";
        EXPECT_EQ(said["a.status"], std::to_string(c.holderStatus) + "\n");
        EXPECT_EQ(Listing(dir), c.left);
    }
    std::filesystem::remove_all(dir);
}

// A font of a legal size that this process cannot allocate is an absent font: the tool looks
// on beside itself, as for a missing one, instead of stopping for want of memory.
TEST(HeadlessHostileInputTest, AFontTooLargeToAllocateIsAbsent)
{
    if (!canCapMemory)
        GTEST_SKIP() << "the sanitizers' shadow memory leaves no room for an address-space cap";
    if (std::strlen(OMBREL_TOOL_LAUNCHER) != 0)
        GTEST_SKIP() << "the emulator's own mappings vary from run to run, so no cap leaves room for the tool alone";
    const std::string dir = ScratchDir();
    // Room for the tool with the shipped font, not for the strip: the least cap, in steps of
    // 10 MB, the tool runs in with the shipped font (its libraries' mappings count, so that
    // depends on the build), plus 20 MB, well short of the strip's 64 MiB.
    std::string cap;
    ToolRun shipped;
    for (int megabytes = 20; megabytes <= 400 && cap.empty(); megabytes += 10) {
        shipped = RunTool(dir, "ulimit -v " + std::to_string(megabytes * 1000) + ";", "--threads 1 --size 64x48 --state s");
        if (shipped.status == 0)
            cap = "ulimit -v " + std::to_string((megabytes + 20) * 1000) + ";";
    }
    if (cap.empty())
        GTEST_SKIP() << "the tool cannot run inside a 400 MB cap here, even with the shipped font: " << shipped.errors;
    std::filesystem::remove(dir + "/s");
    // 64 MiB of strip, the most a font may have; the bitmap's pixels are a hole in the file.
    WriteWhole(dir + "/text1.txt", "10 1638 1024 2\n");
    WriteWhole(dir + "/text1.bmp", "");
    std::filesystem::resize_file(dir + "/text1.bmp", 54 + 16380 * 3072);
    const ToolRun run = RunTool(dir, cap, "--threads 1 --size 64x48 --state s");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"s", "text1.bmp", "text1.txt"}));
    std::filesystem::remove_all(dir);
}

TEST(HeadlessHostileInputTest, HelpIsTheUsageOnStandardOutput)
{
    const std::string dir = ScratchDir();
    const ToolRun run = RunTool(dir, "", "--png out.png --help --frames");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("usage: ombrel-headless ", 0), 0u) << run.output;
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

TEST(HeadlessHostileInputTest, HostileButWellFormedScriptsRun)
{
    const std::string dir = ScratchDir();
    struct Case {
        const char* name;
        const char* size;
        const char* script;
    };
    const Case cases[] = {
        {"key codes of 256 and above", "8x6", "down 256\ndown 4294967295\nup 65536\nframe 2\n"},
        {"the tick counter wraps", "8x6", "tick 4294967295\nframe 3\ntick 5000\nframe 3\n"},
        {"huge turns and slides", "8x6", "rdown\nmove 1000000000 -1000000000\nframe 2\nrup\nmove -1000000000 5\nframe 3\n"},
        {"one pixel", "1x1", "down 87\ndown 82\nframe 30\n"},
        {"Escape held over other keys", "8x6", "down 27\ndown 65\nframe\nblur\ndown 66\nup 27\nframe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWhole(dir + "/in.script", c.script);
        const ToolRun run =
            RunTool(dir, "", std::string("--threads 1 --size ") + c.size + " --state out.state in.script");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_NE(ReadWhole(dir + "/out.state").find("quit "), std::string::npos);
        EXPECT_EQ(Listing(dir), (std::set<std::string>{"in.script", "out.state"})) << "a temporary was left";
    }
    std::filesystem::remove_all(dir);
}

// Before any frame has drawn them, the buffers already hold what a clear leaves.
TEST(HeadlessHostileInputTest, DumpsBeforeAnyFrameAreTheClearedBuffers)
{
    const std::string dir = ScratchDir();
    WriteWhole(dir + "/none.script", "frame 0\n");
    WriteWhole(dir + "/empty.script", "");
    std::string colour(8 * 6 * 4, '\0');
    std::string depth;
    const float clearDepth = 0.001f;
    for (int i = 0; i < 8 * 6; i++)
        depth.append(reinterpret_cast<const char*>(&clearDepth), 4);
    for (const char* script : {"none.script", "empty.script"}) {
        SCOPED_TRACE(script);
        const ToolRun run = RunTool(dir, "", std::string("--size 8x6 --raw out ") + script);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(ReadWhole(dir + "/out.colour"), colour);
        EXPECT_EQ(ReadWhole(dir + "/out.depth"), depth);
    }
    std::filesystem::remove_all(dir);
}

// Rows go to threads a group of eight at a time, so 512 rows keep 64 threads busy. Past
// the cap, or past the threads that can be made, the work is only shared more coarsely.
TEST(HeadlessHostileInputTest, ThreadCountsThatCannotAllHelpDrawTheSameBits)
{
    const std::string dir = ScratchDir();
    WriteWhole(dir + "/turn.script", "rdown\nmove 40 -25\nframe 3\ndown 68\nframe 2\n");
    const std::string arguments = " --size 64x512 turn.script --raw ";
    ToolRun run = RunTool(dir, "", "--threads 1" + arguments + "one");
    ASSERT_EQ(run.status, 0) << run.errors;
    struct Case {
        const char* name;
        std::string setup;
        const char* threads;
        bool capped;
    };
    const Case cases[] = {
        {"more threads than row groups", "", "1024", false},
        // Each thread's stack takes 8 MiB of address space: only some of the 64 fit.
        {"threads that cannot all be made", "ulimit -s 8192; ulimit -v 300000;", "64", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.capped && !canCapMemory)
            continue;
        run = RunTool(dir, c.setup, std::string("--threads ") + c.threads + arguments + "many");
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_TRUE(ReadWhole(dir + "/many.colour") == ReadWhole(dir + "/one.colour"));
        EXPECT_TRUE(ReadWhole(dir + "/many.depth") == ReadWhole(dir + "/one.depth"));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
