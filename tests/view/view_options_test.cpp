// orvex-view's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view_options.h"

namespace {

ViewOptions Parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "orvex-view");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseViewOptions(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(ViewOptionsTest, GoodAndBadCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        ViewOptions::Action action;
        int device, width, height;
        bool demo;
    };
    const Case cases[] = {
        {{}, ViewOptions::kRun, 0, 352, 288, false},
        {{"--device", "2", "--size", "640x480", "--demo"}, ViewOptions::kRun, 2, 640, 480, true},
        {{"--help"}, ViewOptions::kHelp, 0, 352, 288, false},
        {{"--version"}, ViewOptions::kVersion, 0, 352, 288, false},
        {{"--device"}, ViewOptions::kBad, 0, 352, 288, false},
        {{"--device", "-1"}, ViewOptions::kBad, 0, 352, 288, false},
        {{"--device", "1x"}, ViewOptions::kBad, 0, 352, 288, false},
        {{"--size", "640"}, ViewOptions::kBad, 0, 352, 288, false},
        {{"--size", "0x480"}, ViewOptions::kBad, 0, 352, 288, false},
        {{"--size", "640x480x2"}, ViewOptions::kBad, 0, 352, 288, false},
        {{"--frames", "3"}, ViewOptions::kBad, 0, 352, 288, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const ViewOptions o = Parse(c.args);
        EXPECT_EQ(o.action, c.action);
        if (c.action == ViewOptions::kBad) {
            EXPECT_FALSE(o.error.empty());
            continue;
        }
        EXPECT_EQ(o.device, c.device);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.demo, c.demo);
    }
}
