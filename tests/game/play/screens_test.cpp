// The start screen, the level choice, the tally, the high-score list and
// the name entry, driven by motion placed on their buttons.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "game_fixture.h"
#include "vision/motion_button.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class Screens : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        CGameFilter::screens = {};
        frame_.emplace(kWidth, kHeight, cv::Scalar::all(0));
        Point();
        game->PrepareMotionButtons();
    }
    void Point()
    {
        game->frameImage = frame_->Image();
        game->currentFrame = frame_->Data();
    }
    // A black frame, with the rectangle (in the buttons' mirrored view)
    // white on odd calls: continuous motion there.
    void Wave(std::initializer_list<cv::Rect> areas)
    {
        frame_->Image().setTo(cv::Scalar::all(0));
        if (++tick_ % 2)
            for (cv::Rect r : areas)
                frame_->Fill({kWidth - r.x - r.width, r.y, r.width, r.height},
                             cv::Scalar::all(255));
        Point();
    }
    cv::Rect NextEvil() const { return {10, kHeight - 50, 40, 40}; }
    cv::Rect Choose() const { return {kWidth - 90, kHeight - 50, 40, 40}; }
    cv::Rect Previous() const { return {0, kHeight - 50, 40, 40}; }
    cv::Rect Letter() const { return {80, kHeight - 50, 40, 40}; }
    cv::Rect Next() const { return {160, kHeight - 50, 40, 40}; }
    cv::Rect Enter() const { return {kWidth - 55, kHeight - 50, 55, 40}; }

    // Waves over one button of the name entry for `presses` fade periods
    // (20 frames), then lets the picture settle so the next wave starts from
    // a still scene.
    void PressInNameEntry(cv::Rect button, int presses)
    {
        for (int f = 0; f < presses * 20; ++f) {
            Wave({button});
            game->NameEntryScreen();
        }
        Settle();
    }
    void Settle()
    {
        frame_->Image().setTo(cv::Scalar::all(0));
        tick_ = 0;
        if (game->buttons)
            game->buttons->ResetBackground();
    }

    std::optional<TestFrame> frame_;
    int tick_ = 0;
};

}  // namespace

TEST_F(Screens, StartButtonLeadsToTheLevelChoice)
{
    game->SetState(kStartScreen);
    const cv::Rect start{140, kHeight - 100, 40, 40};
    for (int f = 0; f < 10 && game->State() == kStartScreen; ++f) {
        Wave({start});
        game->StartScreen();
    }
    EXPECT_EQ(game->State(), kLevelChoice);
    EXPECT_TRUE(CGameFilter::screens.startNeedsReset);
}

TEST_F(Screens, NineteenPressesOfNextEvilComeBackToTheStart)
{
    game->SetState(kLevelChoice);
    std::vector<int> shown;
    for (int f = 0; f < 19 * 30; ++f) {
        Wave({NextEvil()});
        const int before = game->levelIndex;
        game->LevelChoiceScreen();
        if (game->levelIndex != before)
            shown.push_back(game->levelIndex);
    }
    ASSERT_EQ(shown.size(), 19u);  // one target every 30 frames
    EXPECT_EQ(shown[17], 18);
    EXPECT_EQ(shown[18], 0);
    EXPECT_STREQ(CGameFilter::kLevelNames[0], "Pell Q. Darrow");
    EXPECT_STREQ(CGameFilter::kLevelNames[14], "Captitalism");
    EXPECT_EQ(game->State(), kLevelChoice);
}

TEST_F(Screens, ChooseStartsPlayOnTheShownTarget)
{
    game->SetState(kLevelChoice);
    game->levelIndex = 4;
    game->levelImages[4] = cv::Mat(40, 60, CV_8UC3, cv::Scalar(0, 0, 250));
    Wave({});
    game->LevelChoiceScreen();
    // The preview fills the corner: buffer columns 0..119, rows 0..79.
    EXPECT_EQ(frame_->Image().at<cv::Vec3b>(40, 60), cv::Vec3b(0, 0, 250));
    EXPECT_EQ(frame_->Image().at<cv::Vec3b>(40, 121), cv::Vec3b(0, 0, 0));
    for (int f = 0; f < 5 && game->State() == kLevelChoice; ++f) {
        Wave({Choose()});
        game->LevelChoiceScreen();
    }
    EXPECT_EQ(game->State(), kPlay);
    EXPECT_EQ(game->levelIndex, 4);
    EXPECT_FALSE(CGameFilter::screens.levelChoiceStarted);
}

TEST_F(Screens, TallyShowsTheBonusAndAddsItOnTheLastFrame)
{
    game->SetState(kBonusTally);
    game->score = 500;
    game->civiliansKilled = 3;
    game->oilFieldsRobbed = 1;
    game->housesDestroyed = 0;
    game->dollarBundlesRobbed = 2;
    const auto lines = game->TallyLines();
    EXPECT_EQ(lines[0],
              " you killed         3 civilian(s)................................--> "
              "10x_bonus =      30");
    EXPECT_EQ(lines[1],
              " you robbed        1 oil field(s)..............................--> "
              "10x_bonus =      10");
    EXPECT_EQ(lines[2],
              " you destroyed     0 family house(s).......................--> "
              "10x_bonus =       0");
    EXPECT_EQ(lines[3],
              " you robbed        2 bundle(s) of dollars...............--> "
              "10x_bonus =      20");
    EXPECT_EQ(lines[4],
              " your overall bonus for this senseless war...............--> "
              "bonus     =     60");
    EXPECT_EQ(lines[5], " your score............................-->      560");
    for (int f = 1; f < 200; ++f) {
        game->BonusTallyScreen();
        ASSERT_EQ(game->score, 500) << f;
    }
    game->BonusTallyScreen();
    EXPECT_EQ(game->score, 560);
    EXPECT_EQ(game->State(), kNameEntry);  // the default list holds only zeros
    EXPECT_EQ(CGameFilter::screens.tallyFrames, 0);
}

// The tally writes its lines into the game-over picture; the next game's
// tally starts again from the picture as it was loaded at the start, with no
// line of the game before, and without reading the file again in a frame
// (here it is gone by then).
TEST_F(Screens, EachGamesTallyStartsFromThePictureLoadedAtTheStart)
{
    std::filesystem::create_directory("images");
    cv::Mat backdrop(576, 768, CV_8UC3);
    cv::randu(backdrop, cv::Scalar::all(0), cv::Scalar::all(200));
    ASSERT_TRUE(cv::imwrite("images/gameover.png", backdrop));
    game->FilterStop();
    game->FilterStart();
    Point();
    const auto tally = [](CGameFilter& g, int civilians, int score) {
        g.score = score;
        g.civiliansKilled = civilians;
        g.oilFieldsRobbed = g.housesDestroyed = g.dollarBundlesRobbed = 0;
        g.SetState(kBonusTally);
        CGameFilter::screens.tallyFrames = 0;
        g.BonusTallyScreen();
    };
    tally(*game, 7, 1234);
    const cv::Mat first = game->frameImage.clone();

    std::filesystem::remove("images/gameover.png");
    game->ResetGame();
    EXPECT_EQ(cv::norm(game->gameOverImage, backdrop, cv::NORM_INF), 0)
        << "the new game's picture is not the one loaded";
    tally(*game, 2, 99);

    // A game started while the file was there, with the second game's tally.
    ASSERT_TRUE(cv::imwrite("images/gameover.png", backdrop));
    auto fresh = std::make_unique<CGameFilter>();
    fresh->FilterStart();
    TestFrame freshFrame(kWidth, kHeight, cv::Scalar::all(0));
    fresh->frameImage = freshFrame.Image();
    fresh->currentFrame = freshFrame.Data();
    tally(*fresh, 2, 99);
    EXPECT_EQ(cv::norm(game->frameImage, fresh->frameImage, cv::NORM_INF), 0)
        << "the second tally differs from a first one";
    EXPECT_GT(cv::norm(game->frameImage, first, cv::NORM_INF), 0);
    fresh->FilterStop();
}

TEST_F(Screens, ScoreEqualToTheLowestQualifies)
{
    const int scores[5] = {900, 500, 300, 200, 100};
    for (int i = 0; i < 5; ++i) game->highScores[i].score = scores[i];
    EXPECT_TRUE(game->QualifiesForHighScores(100));
    EXPECT_FALSE(game->QualifiesForHighScores(99));
    game->score = 99;
    game->SetState(kBonusTally);
    CGameFilter::screens.tallyFrames = 199;
    game->BonusTallyScreen();
    EXPECT_EQ(game->State(), kAttract);
    EXPECT_EQ(game->score, 0);  // reset for the next game
}

TEST_F(Screens, MissingHighScoreFileIsCreatedWithDefaults)
{
    // The fixture's start found no file.
    background_saver::Flush();
    EXPECT_EQ(ReadAll("highscore.txt"),
              "0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n");
    EXPECT_STREQ(game->highScores[4].name, "Kragmoor");
}

TEST_F(Screens, HighScoreFileIsReadInOrderAndNamesAreCut)
{
    std::ofstream("highscore.txt") << "900 Alpha\n500 Bravo\n  300\tCharlieDeltaEchoFoxtrot\n"
                                      "200 D\n100 E\n";
    game->ReadHighScores();
    EXPECT_EQ(game->highScores[0].score, 900);
    EXPECT_STREQ(game->highScores[0].name, "Alpha");
    EXPECT_STREQ(game->highScores[2].name, "CharlieDelt");  // 11 characters kept
    EXPECT_EQ(game->highScores[4].score, 100);
}

TEST_F(Screens, NameEntryLettersWrapAndTheTenthReplacesTheFirst)
{
    game->SetState(kNameEntry);
    PressInNameEntry(Previous(), 1);
    EXPECT_EQ(CGameFilter::screens.letterIndex, 26);  // "_"
    PressInNameEntry(Next(), 1);
    EXPECT_EQ(CGameFilter::screens.letterIndex, 0);  // "A"
    PressInNameEntry(Letter(), 10);
    EXPECT_STREQ(CGameFilter::screens.typedName, "AAAAAAAAA");
    EXPECT_EQ(CGameFilter::screens.namePos, 1);
}

TEST_F(Screens, EnterIsNeitherShownNorTestedWhileTheNameIsEmpty)
{
    game->SetState(kNameEntry);
    for (int f = 0; f < 40; ++f) {
        Wave({Enter()});
        game->NameEntryScreen();
    }
    EXPECT_EQ(game->State(), kNameEntry);
    // Not drawn: its rectangle keeps the camera picture (white or black).
    const cv::Vec3b inside = frame_->Image().at<cv::Vec3b>(kHeight - 30, kWidth - 30);
    EXPECT_TRUE(inside == cv::Vec3b(0, 0, 0) || inside == cv::Vec3b(255, 255, 255));
}

TEST_F(Screens, EnteredNameLandsAtItsRank)
{
    std::ofstream("highscore.txt") << "900 A\n500 B\n300 C\n200 D\n100 E\n";
    game->ReadHighScores();
    game->SetState(kNameEntry);
    game->score = 400;
    PressInNameEntry(Next(), 2);    // "C"
    PressInNameEntry(Letter(), 1);  // "C"
    for (int f = 0; f < 40 && game->State() == kNameEntry; ++f) {
        Wave({Enter()});
        game->NameEntryScreen();
    }
    EXPECT_EQ(game->State(), kAttract);
    background_saver::Flush();
    EXPECT_EQ(ReadAll("highscore.txt"), "900 A\n500 B\n400 C\n300 C\n200 D\n");
    EXPECT_EQ(game->score, 0);
    EXPECT_FALSE(CGameFilter::screens.nameEntryStarted);
}

// The demo lists its games in a file of its own, reset when the demo
// starts; the player's list is neither read nor written.
TEST_F(Screens, DemoListsItsGamesApartFromThePlayers)
{
    const std::string players = "900 A\n500 B\n300 C\n200 D\n100 E\n";
    WriteAll(kHighScoreFile, players);
    WriteAll(kDemoHighScoreFile, "7 X\n6 X\n5 X\n4 X\n3 X\n");
    game->PlayAsDemo();
    const std::string defaults = "0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n";
    EXPECT_EQ(ReadAll(kDemoHighScoreFile), defaults);
    game->ReadHighScores();
    EXPECT_EQ(game->highScores[0].score, 0);
    EXPECT_STREQ(game->highScores[0].name, "Kragmoor");

    game->SetState(kNameEntry);
    game->score = 40;
    PressInNameEntry(Letter(), 1);  // "A"
    for (int f = 0; f < 40 && game->State() == kNameEntry; ++f) {
        Wave({Enter()});
        game->NameEntryScreen();
    }
    EXPECT_EQ(game->State(), kAttract);
    background_saver::Flush();
    EXPECT_EQ(ReadAll(kDemoHighScoreFile),
              "40 A\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n");
    EXPECT_EQ(ReadAll(kHighScoreFile), players);

    // A demo file that cannot be written is said once; the demo plays on
    // with the default list in memory.
    std::filesystem::remove(kDemoHighScoreFile);
    std::filesystem::create_directory(kDemoHighScoreFile);
    testing::internal::CaptureStderr();
    game->PlayAsDemo();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, std::string(kDemoHighScoreFile) +
                           ": cannot be written; the demo plays with the default list\n");
    EXPECT_EQ(ReadAll(kHighScoreFile), players);
}

// Hostile score files: the game plays with the entries it could read (the
// defaults for the rest), says once which file and why, and keeps the file
// as it was; the first save sets it aside as highscore.txt.bak and writes
// the new list sorted, the lowest score pushed out.
TEST_F(Screens, HighScoreFilesThatAreNotReadWholeAreKept)
{
    const std::string longName(10 * 1024 * 1024, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> scores;  // what the game uses
        const char* printed;      // empty: read whole, nothing said
        const char* saved;        // the file after a score of 400 is entered
    } cases[] = {
        {"whole",
         "900 A\n500 B\n300 C\n200 D\n100 E\n",
         {900, 500, 300, 200, 100},
         "",
         "900 A\n500 B\n400 N\n300 C\n200 D\n"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "900 A\n500 B\n300 C\n200 D\n100 E\n",
         {900, 500, 300, 200, 100},
         "",
         "900 A\n500 B\n400 N\n300 C\n200 D\n"},
        {"unsorted",
         "100 E\n900 A\n300 C\n500 B\n200 D\n",
         {100, 900, 300, 500, 200},
         "",
         "900 A\n500 B\n400 N\n300 C\n200 D\n"},
        {"name with a space",
         "900 Ann Lee\n500 B\n300 C\n200 D\n100 E\n",
         {900, 0, 0, 0, 0},
         "highscore.txt: entry 2 cannot be read",
         "900 Ann\n400 N\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n"},
        {"malformed",
         "7 Seven\nx Broken\n",
         {7, 0, 0, 0, 0},
         "entry 2 cannot be read",
         "400 N\n7 Seven\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n"},
        {"long name",
         "900 CharlieDeltaEchoFoxtrot\n500 B\n300 C\n200 D\n100 E\n",
         {900, 500, 300, 200, 100},
         "entry 1 has a name longer than 11 bytes",
         "900 CharlieDelt\n500 B\n400 N\n300 C\n200 D\n"},
        {"sixth entry",
         "900 A\n500 B\n300 C\n200 D\n100 E\n50 F\n",
         {900, 500, 300, 200, 100},
         "more than five entries",
         "900 A\n500 B\n400 N\n300 C\n200 D\n"},
        {"10 MB name",
         "900 " + longName + "\n",
         {0, 0, 0, 0, 0},
         "larger than 65536 bytes",
         "400 N\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n"},
        {"empty",
         "",
         {0, 0, 0, 0, 0},
         "entry 1 cannot be read",
         "400 N\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("highscore.txt.bak");
        WriteAll("highscore.txt", c.text);
        // The table as a game starts it, before its first read.
        for (HighScoreEntry& e : game->highScores) e = HighScoreEntry{};
        testing::internal::CaptureStderr();
        game->ReadHighScores();
        const std::string printed = testing::internal::GetCapturedStderr();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(game->highScores[i].score, c.scores[i]) << i;
        if (*c.printed == '\0') {
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_EQ(printed.rfind("highscore.txt: ", 0), 0u) << printed;
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        }
        background_saver::Flush();
        EXPECT_TRUE(ReadAll("highscore.txt") == c.text) << "the file is kept as it was";

        game->EnterHighScore(400, "N");
        background_saver::Flush();
        EXPECT_EQ(ReadAll("highscore.txt"), c.saved);
        if (*c.printed == '\0')
            EXPECT_FALSE(std::filesystem::exists("highscore.txt.bak"));
        else
            EXPECT_TRUE(ReadAll("highscore.txt.bak") == c.text) << "set aside whole";
    }
}

// A read leaves what the file does not hold as it was: a field that
// cannot be read keeps its entry's value from before (the list the game
// played with), field by field, as a scanf-style read does.
TEST_F(Screens, ASecondReadKeepsWhatTheFileDoesNotHold)
{
    struct Case {
        const char* text;
        std::vector<int> scores;
        std::vector<std::string> names;
    } cases[] = {
        {"50 Z\nbroken\n", {50, 500, 300, 200, 100}, {"Z", "B", "C", "D", "E"}},
        {"50 Z\n60", {50, 60, 300, 200, 100}, {"Z", "B", "C", "D", "E"}},
        {"", {900, 500, 300, 200, 100}, {"A", "B", "C", "D", "E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteAll("highscore.txt", "900 A\n500 B\n300 C\n200 D\n100 E\n");
        game->ReadHighScores();
        WriteAll("highscore.txt", c.text);
        testing::internal::CaptureStderr();
        game->ReadHighScores();
        testing::internal::GetCapturedStderr();
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(game->highScores[i].score, c.scores[i]) << i;
            EXPECT_EQ(game->highScores[i].name, c.names[i]) << i;
        }
        background_saver::Flush();
    }
}

// A name that is no regular file, or a file that cannot be read, is never
// opened in a way that blocks, never overwritten by the defaults, and set
// aside whole by the first save.
TEST_F(Screens, HighScoreNamesThatCannotBeReadAreKept)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* printed;
        bool withoutRoot = false;  // only an ordinary user is refused
    } cases[] = {
        {"folder", [] { std::filesystem::create_directory("highscore.txt"); }, "a folder"},
        {"fifo", [] { ASSERT_EQ(mkfifo("highscore.txt", 0600), 0); }, "not a regular file"},
        {"mode 000",
         [] {
             WriteAll("highscore.txt", "900 A\n500 B\n300 C\n200 D\n100 E\n");
             std::filesystem::permissions("highscore.txt", std::filesystem::perms::none);
         },
         "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("highscore.txt");
        std::filesystem::remove_all("highscore.txt.bak");
        c.make();
        const auto type = std::filesystem::symlink_status("highscore.txt").type();
        testing::internal::CaptureStderr();
        {
            std::optional<WithoutFileOverride> asUser;
            if (c.withoutRoot)
                asUser.emplace();
            game->ReadHighScores();
        }
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        EXPECT_EQ(game->highScores[0].score, 0);
        EXPECT_STREQ(game->highScores[0].name, "Kragmoor");
        background_saver::Flush();
        EXPECT_EQ(std::filesystem::symlink_status("highscore.txt").type(), type) << "untouched";

        game->EnterHighScore(400, "N");
        background_saver::Flush();
        EXPECT_EQ(std::filesystem::symlink_status("highscore.txt.bak").type(), type);
        EXPECT_EQ(ReadAll("highscore.txt"),
                  "400 N\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n0 Kragmoor\n");
        std::filesystem::permissions("highscore.txt.bak", std::filesystem::perms::owner_all);
    }
}

// Names are cut to eleven bytes on a character boundary.
TEST_F(Screens, LongUtf8NamesAreCutBetweenCharacters)
{
    WriteAll("highscore.txt",
             "9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n");  // six two-byte letters
    testing::internal::CaptureStderr();
    game->ReadHighScores();
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(game->highScores[0].name,
                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // ten bytes
}
