// The game's tuning values between the parameter file's record and the
// filter's live settings: the one place that names every setting of both.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "play/game_filter.h"

SetupParams CGameFilter::Settings() const
{
    SetupParams p;
    p.buttonThresh = buttonThresh;
    p.buttonSensitivityPercent = static_cast<int>(std::lround(buttonSensitivity * 100.0f));
    p.yThresh = yThresh;
    p.uThresh = uThresh;
    p.vThresh = vThresh;
    p.dilateIterations = dilateIterations;
    p.erode = erode;
    p.dilate = dilate;
    p.multipleShapes = multipleShapes;
    p.autoReset = autoReset;
    p.resetTime = resetTime;
    p.flip = flip;
    p.cleanSize = cleanSize;
    return p;
}

void CGameFilter::ApplySettings(const SetupParams& p)
{
    buttonThresh = p.buttonThresh;
    buttonSensitivity = p.ButtonSensitivity();
    yThresh = p.yThresh;
    uThresh = p.uThresh;
    vThresh = p.vThresh;
    dilateIterations = p.dilateIterations;
    erode = p.erode;
    dilate = p.dilate;
    multipleShapes = p.multipleShapes;
    autoReset = p.autoReset;
    resetTime = p.resetTime;
    flip = p.flip;
    cleanSize = p.cleanSize;
}

// A field the file does not hold keeps the value it has now; what the file
// could not give, and counts held to their bounds, are said on standard
// error.
void CGameFilter::ReadSetupParams()
{
    SetupParams p = Settings();
    std::string problem;
    std::vector<std::string> notes;
    ReadSetupFile(p, kSetupParamsFile, &problem);
    BoundSetupParams(p, &notes);
    if (!problem.empty())
        std::fprintf(stderr, "%s\n", problem.c_str());
    for (const std::string& note : notes)
        std::fprintf(stderr, "%s: %s\n", kSetupParamsFile, note.c_str());
    ApplySettings(p);
}
