// The program's options, and the choice of the demo camera that has to be
// made before the capture library lists its devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"

namespace {

CommandLine Parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "orvex");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

bool AsksForDemo(std::vector<std::string> args)
{
    args.insert(args.begin(), "orvex");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return CommandLineAsksForDemo(static_cast<int>(args.size()), argv.data());
}

}  // namespace

TEST(CommandLine, OptionsAreRead)
{
    struct Case {
        std::vector<std::string> args;
        CommandLine::Action action;
        bool demo, headless;
        std::string record;
        long frames;
    } cases[] = {
        {{}, CommandLine::kRun, false, false, "", 0},
        {{"--demo"}, CommandLine::kRun, true, false, "", 0},
        {{"--headless", "--demo", "--frames", "300", "--record", "out.avi"},
         CommandLine::kRun,
         true,
         true,
         "out.avi",
         300},
        {{"--frames=5", "--record=a b.avi"}, CommandLine::kRun, false, false, "a b.avi", 5},
        {{"--record", "--demo"}, CommandLine::kRun, false, false, "--demo", 0},
        {{"--help"}, CommandLine::kHelp, false, false, "", 0},
        {{"-h"}, CommandLine::kHelp, false, false, "", 0},
        {{"--version"}, CommandLine::kVersion, false, false, "", 0},
        {{"--version", "--help"}, CommandLine::kHelp, false, false, "", 0},
        {{"--frames", "1000000000"}, CommandLine::kRun, false, false, "", 1000000000},
    };
    for (const Case& c : cases) {
        const CommandLine got = Parse(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(got.action, c.action);
        EXPECT_EQ(got.demo, c.demo);
        EXPECT_EQ(got.headless, c.headless);
        EXPECT_EQ(got.record, c.record);
        EXPECT_EQ(got.frames, c.frames);
        EXPECT_FALSE(got.stats);
    }
    // The report is asked for on its own and beside any other option.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--stats"}, {"--headless", "--stats", "--frames", "9"}}) {
        const CommandLine got = Parse(args);
        EXPECT_EQ(got.action, CommandLine::kRun);
        EXPECT_TRUE(got.stats) << ::testing::PrintToString(args);
    }
    // The frame size: the game's own unless asked for.
    struct Size {
        std::vector<std::string> args;
        int width, height;
    } sizes[] = {
        {{}, 352, 288},
        {{"--size", "640x480"}, 640, 480},
        {{"--size=16x4096"}, 16, 4096},
    };
    for (const Size& c : sizes) {
        const CommandLine got = Parse(c.args);
        EXPECT_EQ(got.action, CommandLine::kRun) << ::testing::PrintToString(c.args);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
    }
}

TEST(CommandLine, WrongOptionsAreRefused)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"demo"},
        {"-d"},
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "-3"},
        {"--frames", "12x"},
        {"--frames", ""},
        {"--frames", "1000000001"},
        {"--frames", "99999999999999999999"},
        {"--record"},
        {"--record="},
        {"--demo=yes"},
        {"--stats=1"},
        {"--size"},
        {"--size", "640"},
        {"--size", "640x"},
        {"--size", "x480"},
        {"--size", "640x480x3"},
        {"--size", "15x480"},
        {"--size", "640x4097"},
        {"--size", "640X480"},
        {"--size", "-640x480"},
        {"--size", "640x 480"},
        {"--help", "--bogus"},
    };
    for (const auto& args : cases) {
        const CommandLine got = Parse(args);
        EXPECT_EQ(got.action, CommandLine::kBad) << ::testing::PrintToString(args);
        EXPECT_FALSE(got.error.empty());
    }
}

TEST(CommandLine, TheEarlyDemoCheckAgreesWithTheParser)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--demo"},
        {"--headless", "--demo"},
        {"--record", "--demo"},  // a file name, not the option
        {"--frames", "3", "--demo"},
        {"--record=x", "--demo"},
        {"--size", "--demo"},
        {"--demonstrate"},
    };
    for (const auto& args : cases)
        EXPECT_EQ(AsksForDemo(args), Parse(args).demo) << ::testing::PrintToString(args);
    EXPECT_FALSE(CommandLineAsksForDemo(0, nullptr));
}
