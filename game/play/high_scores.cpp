// The list of the five most evil players, its file, and the name entry.
#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>

#include "common/atomic_file.h"
#include "common/background_saver.h"
#include "play/game_filter.h"
#include "sound/game_sound.h"
#include "vision/motion_button.h"
#include "win/regular_file.h"

namespace {

constexpr const char* kHighScoreFile = "highscore.txt";
constexpr const char* kDefaultName = "Kragmoor";
constexpr const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
constexpr int kLetters = 27;
constexpr int kPrevSlot = 0, kLetterSlot = 1, kNextSlot = 2, kEnterSlot = 3, kTypedSlot = 4;
constexpr std::size_t kMaxFileBytes = 64 * 1024;  // far beyond five lines; a larger file is kept

// Eleven bytes fit; a longer name is cut, never overrun, and never inside a
// UTF-8 character.
void SetName(HighScoreEntry& e, const std::string& name)
{
    std::size_t n = std::min(name.size(), sizeof e.name - 1);
    if (n < name.size())
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(e.name, name.data(), n);
    e.name[n] = '\0';
}

void SetDefault(HighScoreEntry& e)
{
    e.score = 0;
    SetName(e, kDefaultName);
}

// Reads "%d %s" pairs the way scanf would: white space separates, and the
// first field that cannot be read ends the reading. Returns what keeps the
// file from being read whole, empty when nothing does.
std::string ParseHighScores(const std::string& text, HighScoreEntry (&entries)[5])
{
    std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    auto skipSpace = [&] {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
    };
    std::string fault;
    for (int i = 0; i < 5; ++i) {
        const std::string entry = "entry " + std::to_string(i + 1);
        skipSpace();
        std::size_t end = pos;
        if (end < text.size() && (text[end] == '-' || text[end] == '+'))
            ++end;
        const std::size_t digits = end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == digits)
            return entry + " cannot be read";
        const int score = static_cast<int>(std::clamp(
            std::strtoll(text.substr(pos, end - pos).c_str(), nullptr, 10),
            static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
        pos = end;
        skipSpace();
        end = pos;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == pos)
            return entry + " cannot be read";
        entries[i].score = score;
        SetName(entries[i], text.substr(pos, end - pos));
        if (fault.empty() && end - pos >= sizeof entries[i].name)
            fault = entry + " has a name longer than 11 bytes";
        pos = end;
    }
    skipSpace();
    if (fault.empty() && pos != text.size())
        fault = "it holds more than five entries";
    return fault;
}

std::string FormatHighScores(const HighScoreEntry (&entries)[5])
{
    std::string text;
    for (const HighScoreEntry& e : entries) {
        // An entry never read has no name; written empty, it would shift
        // every later field on reading.
        text += std::to_string(e.score) + ' ' + (e.name[0] ? e.name : kDefaultName) + '\n';
    }
    return text;
}

}  // namespace

// The file is trusted only when it was read whole: otherwise it stays as it
// is, the game plays with what it could read (the defaults for the rest),
// and the first save sets it aside before writing the new list. Only a
// missing file is written at once, with the defaults.
void CGameFilter::ReadHighScores()
{
    // A save still under way would be read as the list before it.
    background_saver::Flush();
    std::string text;
    int error = 0;
    const FileRead read = ReadRegularFile(kHighScoreFile, kMaxFileBytes, &text, &error);
    for (HighScoreEntry& e : highScores)
        SetDefault(e);
    ++highScoresVersion;
    highScoresSetAside = false;
    if (read == FileRead::Missing) {
        // Not yet on the streaming thread: written at once.
        WriteFileAtomically(kHighScoreFile, FormatHighScores(highScores));
        return;
    }
    const std::string why = read == FileRead::Ok ? ParseHighScores(text, highScores)
                                                 : DescribeFileRead(read, error, kMaxFileBytes);
    if (why.empty())
        return;
    highScoresSetAside = true;
    std::fprintf(stderr, "%s: %s; it is kept, and set aside as %s.bak when a new score is saved\n",
                 kHighScoreFile, why.c_str(), kHighScoreFile);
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
    SetName(added, name);
    std::array<HighScoreEntry, 6> all;
    all[0] = added;
    std::copy(std::begin(highScores), std::end(highScores), all.begin() + 1);
    std::stable_sort(all.begin(), all.end(),
                     [](const HighScoreEntry& a, const HighScoreEntry& b) {
                         return a.score > b.score;
                     });
    std::copy(all.begin(), all.begin() + 5, std::begin(highScores));
    ++highScoresVersion;
    background_saver::Save(kHighScoreFile, FormatHighScores(highScores), highScoresSetAside);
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
    GreyButton({0, 0, 0, 0}, 0.1f, s.typedName, {w / 2 - 100, h / 2 - 20}, 1.0f, 2, 30,
               kTypedSlot);
}
