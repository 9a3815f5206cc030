// The game's thirteen tuning values and their file: one line of thirteen
// integers in the working directory, the sensitivity as a whole percentage.
#pragma once

#include <string>
#include <vector>

// File order. The sensitivity is kept as the percentage the file and the
// setup dialog hold; the game uses percent * 0.01.
struct SetupParams {
    int buttonThresh = 20;
    int buttonSensitivityPercent = 10;
    int yThresh = 50;
    int uThresh = 10;
    int vThresh = 10;
    int dilateIterations = 0;
    int erode = 0;
    int dilate = 0;
    int multipleShapes = 0;
    int autoReset = 0;
    int resetTime = 60;
    int flip = 0;
    int cleanSize = 0;

    float ButtonSensitivity() const { return static_cast<float>(buttonSensitivityPercent) * 0.01f; }
};

inline const char* const kSetupParamsFile = "SetupParams.txt";

// The counts that scale a frame's work are bounded so that a frame always
// ends in its time. At 640 x 480 a smoothing pass costs about 0.6 ms here and
// dilation plus erosion about 0.02 ms an iteration (bench_game), so at the
// bounds both together take about 10 ms, under a third of the 33 ms frame
// time at 30 frames/s. More would not help the picture either: sixteen
// passes blur the frame past use, and 32 iterations grow the mask by 32
// pixels.
inline constexpr int kMaxCleanSize = 16;
inline constexpr int kMaxDilateIterations = 32;

enum class SetupFileRead {
    Missing,     // no file: the defaults
    Complete,    // all thirteen numbers read
    Partial,     // read up to the first field that is not a number
    Unreadable,  // not a regular file, or it cannot be read: nothing changed
};

// Reads the file over `params`. A missing file gives the defaults. Otherwise
// the numbers are read in order (after a UTF-8 byte-order mark, if any) up to
// the first one that is missing or not a number; that field and the ones
// after it keep their values in `params`. A file that exists but cannot be
// read changes nothing. Unless the file was missing or complete, *problem
// tells in one line which file and why.
SetupFileRead ReadSetupFile(SetupParams& params, const std::string& path = kSetupParamsFile,
                            std::string* problem = nullptr);

// The reading rules of ReadSetupFile over text already read from the file
// called `name`: Complete or Partial.
SetupFileRead ParseSetupText(const std::string& text, SetupParams& params, const std::string& name,
                             std::string* problem = nullptr);

// Holds the counts in `params` to their bounds; each field that was above
// its bound is named in *notes, one line each ("CleanSize 500 is more than a
// frame can take; 8 is used"). Returns whether any was.
bool BoundSetupParams(SetupParams& params, std::vector<std::string>* notes = nullptr);

// Writes the line "%d %d ... %d" (no line end) to a temporary file beside
// `path` and renames it over `path`, so a failed write never leaves a
// damaged file. Returns false when nothing was written.
bool WriteSetupFile(const SetupParams& params, const std::string& path = kSetupParamsFile);

// The line WriteSetupFile writes.
std::string FormatSetupLine(const SetupParams& params);
