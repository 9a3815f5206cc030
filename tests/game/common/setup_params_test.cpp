#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "common/setup_params.h"
#include "game_fixture.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(SetupParamsFile, MissingFileGivesDefaultsWhichSaveAsTheKnownLine)
{
    ScratchDirectory dir;
    SetupParams p;
    p.yThresh = 77;  // must be replaced by the default
    EXPECT_EQ(ReadSetupFile(p), SetupFileRead::Missing);
    EXPECT_EQ(p.yThresh, 50);
    EXPECT_FLOAT_EQ(p.ButtonSensitivity(), 0.1f);
    ASSERT_TRUE(WriteSetupFile(p));
    EXPECT_EQ(ReadAll("SetupParams.txt"), "20 10 50 10 10 0 0 0 0 0 60 0 0");
}

TEST(SetupParamsFile, RoundTripKeepsEveryField)
{
    ScratchDirectory dir;
    SetupParams out{.buttonThresh = 31,
                    .buttonSensitivityPercent = 29,
                    .yThresh = 41,
                    .uThresh = 12,
                    .vThresh = 13,
                    .dilateIterations = 2,
                    .erode = 1,
                    .dilate = 1,
                    .multipleShapes = 1,
                    .autoReset = 1,
                    .resetTime = 90,
                    .flip = 1,
                    .cleanSize = 3};
    ASSERT_TRUE(WriteSetupFile(out));
    EXPECT_EQ(ReadAll("SetupParams.txt"), "31 29 41 12 13 2 1 1 1 1 90 1 3");
    SetupParams in;
    EXPECT_EQ(ReadSetupFile(in), SetupFileRead::Complete);
    EXPECT_EQ(FormatSetupLine(in), FormatSetupLine(out));
    // 29 percent is 0.29 in single precision.
    EXPECT_EQ(in.ButtonSensitivity(), 29 * 0.01f);
    EXPECT_NEAR(in.ButtonSensitivity(), 0.29f, 1e-7f);
}

// Short and malformed files: the numbers read so far are taken, the first
// field that cannot be read and those after it keep their values, the file
// stays as it is, and one line names the file and the field.
TEST(SetupParamsFile, ShortAndMalformedFilesKeepTheRest)
{
    struct Case {
        std::string text;
        const char* expected;  // starting from "1 2 3 4 5 6 7 8 9 10 11 12 13"
        const char* problem;   // empty: read whole
    } cases[] = {
        {"", "1 2 3 4 5 6 7 8 9 10 11 12 13", "field 1 (Button Thresh)"},
        {"garbage", "1 2 3 4 5 6 7 8 9 10 11 12 13", "field 1 (Button Thresh)"},
        {"20", "20 2 3 4 5 6 7 8 9 10 11 12 13", "field 2 (Button Sensitivity)"},
        {"20 15 60", "20 15 60 4 5 6 7 8 9 10 11 12 13", "field 4 (U)"},
        {"20 x 60", "20 2 3 4 5 6 7 8 9 10 11 12 13", "field 2 (Button Sensitivity)"},
        {"20 15 60 abc 1 1", "20 15 60 4 5 6 7 8 9 10 11 12 13", "field 4 (U)"},
        {"\n 20\t15\r\n60 -4 +5 6 7 8 9 10 11 12 13 99", "20 15 60 -4 5 6 7 8 9 10 11 12 13", ""},
        {"99999999999 -99999999999", "2147483647 -2147483648 3 4 5 6 7 8 9 10 11 12 13",
         "field 3 (Y)"},
        {"- 5", "1 2 3 4 5 6 7 8 9 10 11 12 13", "field 1 (Button Thresh)"},
        // A byte-order mark is not part of the first number.
        {"\xEF\xBB\xBF"
         "21 11 51 11 11 1 1 1 1 1 61 1 1",
         "21 11 51 11 11 1 1 1 1 1 61 1 1", ""},
        {"\xEF\xBB"
         "21",
         "1 2 3 4 5 6 7 8 9 10 11 12 13", "field 1 (Button Thresh)"},
        {std::string("7\0 8", 4), "7 2 3 4 5 6 7 8 9 10 11 12 13", "field 2 (Button Sensitivity)"},
    };
    ScratchDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteAll("SetupParams.txt", c.text);
        SetupParams p{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        std::string problem;
        const SetupFileRead read = ReadSetupFile(p, kSetupParamsFile, &problem);
        EXPECT_EQ(FormatSetupLine(p), c.expected);
        if (*c.problem == '\0') {
            EXPECT_EQ(read, SetupFileRead::Complete);
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(read, SetupFileRead::Partial);
            EXPECT_EQ(problem.rfind("SetupParams.txt: ", 0), 0u) << problem;
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
        EXPECT_EQ(ReadAll("SetupParams.txt"), c.text);
    }
}

// A name that is not a regular file, or one that cannot be read, changes
// nothing and never blocks (a FIFO without a writer would).
TEST(SetupParamsFile, FilesThatCannotBeReadChangeNothing)
{
    ScratchDirectory dir;
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* problem;
        bool withoutRoot = false;  // only an ordinary user is refused
    } cases[] = {
        {"folder", [] { std::filesystem::create_directory("SetupParams.txt"); }, "a folder"},
        {"fifo", [] { ASSERT_EQ(mkfifo("SetupParams.txt", 0600), 0); }, "not a regular file"},
        {"unreadable",
         [] {
             WriteAll("SetupParams.txt", "1 1 1 1 1 1 1 1 1 1 1 1 1");
             std::filesystem::permissions("SetupParams.txt", std::filesystem::perms::none);
         },
         "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        SetupParams p{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        std::string problem;
        SetupFileRead read;
        {
            std::optional<WithoutFileOverride> asUser;
            if (c.withoutRoot)
                asUser.emplace();
            read = ReadSetupFile(p, kSetupParamsFile, &problem);
        }
        EXPECT_EQ(read, SetupFileRead::Unreadable);
        EXPECT_EQ(FormatSetupLine(p), "1 2 3 4 5 6 7 8 9 10 11 12 13");
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        std::filesystem::remove_all("SetupParams.txt");
    }
}

// The counts that scale a frame's work are held to their bounds, each said.
TEST(SetupParamsFile, CountsAreHeldToTheirBounds)
{
    SetupParams p;
    p.cleanSize = 2147483647;
    p.dilateIterations = kMaxDilateIterations;
    std::vector<std::string> notes;
    EXPECT_TRUE(BoundSetupParams(p, &notes));
    EXPECT_EQ(p.cleanSize, kMaxCleanSize);
    EXPECT_EQ(p.dilateIterations, kMaxDilateIterations);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "CleanSize 2147483647 is more than a frame can take; " +
                            std::to_string(kMaxCleanSize) + " is used");
    p.dilateIterations = kMaxDilateIterations + 1;
    notes.clear();
    EXPECT_TRUE(BoundSetupParams(p, &notes));
    EXPECT_EQ(p.dilateIterations, kMaxDilateIterations);
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_FALSE(BoundSetupParams(p, &notes));
}

TEST(SetupParamsFile, FailedSaveLeavesTheOldFileWhole)
{
    ScratchDirectory dir;
    WriteAll("SetupParams.txt", "1 2 3 4 5 6 7 8 9 10 11 12 13");
    // A directory that cannot be written: the temporary file cannot be made.
    std::filesystem::create_directory("locked");
    WriteAll("locked/SetupParams.txt", "old");
    std::filesystem::permissions(
        "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool root = geteuid() == 0;  // root writes anywhere
    if (!root) {
        EXPECT_FALSE(WriteSetupFile(SetupParams{}, "locked/SetupParams.txt"));
    }
    std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
    if (!root) {
        EXPECT_EQ(ReadAll("locked/SetupParams.txt"), "old");
    }
    // No temporary file is left behind by a successful save either.
    ASSERT_TRUE(WriteSetupFile(SetupParams{}));
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// The game filter reads the file when it starts: a 29 in the second field is
// the sensitivity 0.29, and the live switches are left alone.
TEST(SetupParamsFile, GameFilterStartReadsTheFile)
{
    ScratchDirectory dir;
    WriteAll("SetupParams.txt", "20 29 44 10 10 0 0 0 1 0 60 1 0");
    orvexSetImageGeometry(64, 48);
    auto game = std::make_unique<CGameFilter>();
    game->showPlain = 1;
    game->FilterStart();
    EXPECT_EQ(game->buttonSensitivity.load(), 29 * 0.01f);
    EXPECT_EQ(game->yThresh.load(), 44);
    EXPECT_EQ(game->multipleShapes.load(), 1);
    EXPECT_EQ(game->flip.load(), 1);
    EXPECT_EQ(game->showPlain.load(), 1);
    game->FilterStop();
}

// The game starts with the defaults, so a damaged file gives the defaults
// where it cannot be read (not zeros), and says so once; a count above its
// bound is taken as the bound.
TEST(SetupParamsFile, GameFilterStartTakesDefaultsWhereTheFileFails)
{
    struct Case {
        const char* text;
        int yThresh, sensitivityPercent, cleanSize;
        const char* printed;
    } cases[] = {
        {"", 50, 10, 0, "SetupParams.txt: field 1 (Button Thresh) is not a number"},
        {"25 7", 50, 7, 0, "SetupParams.txt: field 3 (Y)"},
        {"20 10 50 10 10 0 0 0 0 0 60 0 2147483647", 50, 10, kMaxCleanSize,
         "SetupParams.txt: CleanSize 2147483647 is more than a frame can take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchDirectory dir;
        WriteAll("SetupParams.txt", c.text);
        orvexSetImageGeometry(64, 48);
        auto game = std::make_unique<CGameFilter>();
        testing::internal::CaptureStderr();
        game->FilterStart();
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(game->yThresh.load(), c.yThresh);
        EXPECT_EQ(game->Settings().buttonSensitivityPercent, c.sensitivityPercent);
        EXPECT_EQ(game->cleanSize.load(), c.cleanSize);
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        EXPECT_EQ(printed.find("SetupParams.txt", printed.find("SetupParams.txt") + 1),
                  std::string::npos)
            << "said once: " << printed;
        EXPECT_EQ(ReadAll("SetupParams.txt"), c.text);
        game->FilterStop();
    }
}
