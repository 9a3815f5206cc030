// The list of the five most evil players, its file, and the name entry.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>

#include "common/background_saver.h"
#include "play/game_filter.h"
#include "sound/game_sound.h"
#include "vision/motion_button.h"
#include "win/regular_file.h"

namespace {

constexpr const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
constexpr int kLetters = 27;
constexpr int kPrevSlot = 0, kLetterSlot = 1, kNextSlot = 2, kEnterSlot = 3, kTypedSlot = 4;

}  // namespace

// The file is trusted only when it was read whole: otherwise it stays as it
// is, the game plays with what it could read (the defaults for the rest),
// and the first save sets it aside before writing the new list. Only a
// missing file is written at once, with the defaults.
void CGameFilter::ReadHighScores()
{
    // A save still under way would be read as the list before it.
    background_saver::Flush();
    std::string why;
    const HighScoreRead read = ReadHighScoreFile(highScores, &why, highScoreFile);
    ++highScoresVersion;
    highScoresSetAside = read == HighScoreRead::Kept;
    if (read == HighScoreRead::Missing)
        // Not yet on the streaming thread: written at once.
        WriteFileAtomically(highScoreFile, FormatHighScores(highScores));
    if (read == HighScoreRead::Kept)
        std::fprintf(stderr, "%s: %s; it is kept, and set aside when a new score is saved\n",
                     highScoreFile.c_str(), why.c_str());
}

void CGameFilter::PlayAsDemo()
{
    seedWavesByFrame = true;
    highScoreFile = kDemoHighScoreFile;
    background_saver::Flush();  // no earlier save may land after the reset
    HighScoreEntry defaults[5];
    for (HighScoreEntry& e : defaults) SetHighScoreName(e, kDefaultHighScoreName);
    if (!WriteFileAtomically(highScoreFile, FormatHighScores(defaults)))
        std::fprintf(stderr, "%s: cannot be written; the demo plays with the default list\n",
                     highScoreFile.c_str());
}

bool CGameFilter::QualifiesForHighScores(int finalScore) const
{
    for (const HighScoreEntry& e : highScores)
        if (finalScore >= e.score)
            return true;
    return false;
}

// The new entry goes above every entry with its score or less; the lowest
// score drops off, wherever it stood, and the list is saved sorted, best
// first, off the streaming thread.
void CGameFilter::EnterHighScore(int finalScore, const char* name)
{
    if (!QualifiesForHighScores(finalScore))
        return;
    HighScoreEntry added;
    added.score = finalScore;
    SetHighScoreName(added, name);
    std::array<HighScoreEntry, 6> all;
    all[0] = added;
    std::copy(std::begin(highScores), std::end(highScores), all.begin() + 1);
    std::stable_sort(all.begin(), all.end(), [](const HighScoreEntry& a, const HighScoreEntry& b) {
        return a.score > b.score;
    });
    std::copy(all.begin(), all.begin() + 5, std::begin(highScores));
    ++highScoresVersion;
    background_saver::Save(highScoreFile, FormatHighScores(highScores), highScoresSetAside);
    highScoresSetAside = false;
}

namespace {

// The largest font scale up to 1 at which text is at most width pixels wide.
double FitScale(const std::string& text, int font, int width)
{
    int baseline = 0;
    const int at1 = cv::getTextSize(text, font, 1.0, 2, &baseline).width;
    return at1 <= width || at1 <= 0 ? 1.0 : std::max(0.3, double(width) / at1);
}

}  // namespace

void CGameFilter::DrawHighScoreList()
{
    // Drawn again only when the list has changed.
    if (!listFrame.Holds(cv::Mat(), highScoresVersion, frameImage.size())) {
        cv::Mat& list = listFrame.picture;
        list = cv::Mat::zeros(frameImage.size(), CV_8UC3);
        const int w = list.cols, h = list.rows;
        const int font = cv::FONT_HERSHEY_SIMPLEX;
        const cv::Scalar white = cv::Scalar::all(255);
        const char* title = "List of most evil";
        std::array<std::string, 5> lines;
        char line[48];
        for (int i = 0; i < 5; ++i) {
            std::snprintf(line, sizeof line, "%6d .... %s", highScores[i].score,
                          highScores[i].name);
            lines[i] = line;
        }
        // The lettering of a 352-pixel-wide frame, smaller where the longest
        // line (a six-digit score, a nine-letter name) would not fit: every
        // name stands whole at any frame size.
        double scale = 1.0;
        for (const std::string& text : lines) scale = std::min(scale, FitScale(text, font, w - 4));
        scale = std::min(scale, FitScale(title, font, w - 34));
        const int thickness = scale < 0.7 ? 1 : 2;
        cv::putText(list, title, {30, 25}, font, scale, white, thickness, cv::LINE_8);
        const int step = std::max(12, static_cast<int>(30 * scale));
        for (int i = 4; i >= 0; --i)
            cv::putText(list, lines[i], {0, h - 50 - step * (4 - i)}, font, scale, white, thickness,
                        cv::LINE_8);
        cv::flip(list, list, 0);  // upright on the bottom-up display
        listFrame.Remember(cv::Mat(), highScoresVersion);
    }
    listFrame.picture.copyTo(frameImage);
}

void CGameFilter::NameEntryScreen()
{
    if (buttons == nullptr)
        return;
    ScreenState& s = screens;
    const int w = Width(), h = Height();
    const float sensitivity = buttonSensitivity;
    if (!s.nameEntryStarted) {
        buttons->ResetSlots();
        buttons->ResetBackground();
        std::memset(s.typedName, 0, sizeof s.typedName);
        s.letterIndex = 0;
        s.namePos = 0;
        s.nameEntryStarted = true;
    }
    buttons->Update();
    if (GreyButton({0, h - 50, 40, 40}, sensitivity, "<", {10, h - 20}, 1.0f, 2, 20, kPrevSlot) ==
        kPrevSlot) {
        PlayClip(kClipStep, 0, -500);
        --s.letterIndex;
    }
    if (s.letterIndex < 0)
        s.letterIndex = kLetters - 1;
    const char letter[2] = {kAlphabet[s.letterIndex], '\0'};
    if (GreyButton({80, h - 50, 40, 40}, sensitivity, letter, {92, h - 20}, 1.0f, 2, 20,
                   kLetterSlot) == kLetterSlot) {
        PlayClip(kClipChoose, 0, -500);
        s.typedName[s.namePos] = letter[0];
        s.namePos = (s.namePos + 1) % 9;
    }
    if (GreyButton({160, h - 50, 40, 40}, sensitivity, ">", {170, h - 20}, 1.0f, 2, 20,
                   kNextSlot) == kNextSlot) {
        PlayClip(kClipStep, 0, -500);
        s.letterIndex = (s.letterIndex + 1) % kLetters;
    }
    if (s.typedName[0] != '\0' &&
        GreyButton({w - 55, h - 50, 55, 40}, sensitivity, "ENTER", {w - 50, h - 25}, 0.5f, 1, 20,
                   kEnterSlot) == kEnterSlot) {
        PlayClip(kClipChoose, 0, -500);
        EnterHighScore(score, s.typedName);
        ResetGame();
        SetState(kAttract);
        s.nameEntryStarted = false;
    }
    // The name typed so far, centred under the buttons, above where a
    // player's head is: in the middle it ran over the player's outline.
    int baseline = 0;
    const int typedWidth =
        cv::getTextSize(s.typedName, cv::FONT_HERSHEY_SIMPLEX, 1.0, 2, &baseline).width;
    GreyButton({0, 0, 0, 0}, 0.1f, s.typedName, {std::max(0, (w - typedWidth) / 2), h - 78}, 1.0f,
               2, 30, kTypedSlot);
}
