// The high-score list's file: five lines of "score name" in the working
// directory, best first once the game has saved it.
#pragma once

#include <string>

struct HighScoreEntry {
    int score = 0;
    char name[12] = {};  // at most 11 bytes and the terminator
};

inline const char* const kHighScoreFile = "highscore.txt";
// The demo camera's games are listed apart, so that they never push a
// player's score off the list.
inline const char* const kDemoHighScoreFile = "demo-highscore.txt";
inline const char* const kDefaultHighScoreName = "Kragmoor";

enum class HighScoreRead {
    Missing,  // no file: the defaults
    Whole,    // five entries and nothing else, every name fitting
    Kept,     // anything else: what could be read, the defaults for the rest
};

// Fills `entries` from the file. A file that is missing or cannot be
// opened gives the default entries (score 0, "Kragmoor"); otherwise a
// field that cannot be read leaves its entry as it was (a table that was
// never read holds score 0 and an empty name). Unless the file was missing
// or read whole, *why tells in a few words what kept it from being read
// whole.
HighScoreRead ReadHighScoreFile(HighScoreEntry (&entries)[5], std::string* why,
                                const std::string& path = kHighScoreFile);

// Reads "%d %s" pairs the way scanf would (white space separates, the first
// field that cannot be read ends the reading and leaves its entry's fields
// from there as they were), after a UTF-8 byte-order mark if there is one. Returns what keeps
// `text` from being read whole, empty when nothing does.
std::string ParseHighScores(const std::string& text, HighScoreEntry (&entries)[5]);

// The file's text: "%d %s\n" for each entry.
std::string FormatHighScores(const HighScoreEntry (&entries)[5]);

// Eleven bytes of `name` fit; a longer name is cut, never inside a UTF-8
// character.
void SetHighScoreName(HighScoreEntry& entry, const std::string& name);
