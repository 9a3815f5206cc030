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

void CGameFilter::DrawHighScoreList()
{
    // Drawn again only when the list has changed.
    if (!listFrame.Holds(cv::Mat(), highScoresVersion, frameImage.size())) {
        cv::Mat& list = listFrame.picture;
        list = cv::Mat::zeros(frameImage.size(), CV_8UC3);
        const int h = list.rows;
        const int font = cv::FONT_HERSHEY_SIMPLEX;
        const cv::Scalar white = cv::Scalar::all(255);
        cv::putText(list, "List of most evil", {30, 25}, font, 1.0, white, 2, cv::LINE_8);
        char line[48];
        for (int i = 4; i >= 0; --i) {
            std::snprintf(line, sizeof line, "%6d .... %s", highScores[i].score,
                          highScores[i].name);
            cv::putText(list, line, {0, h - 50 - 30 * (4 - i)}, font, 1.0, white, 2, cv::LINE_8);
        }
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
    GreyButton({0, 0, 0, 0}, 0.1f, s.typedName, {w / 2 - 100, h / 2 - 20}, 1.0f, 2, 30, kTypedSlot);
}
