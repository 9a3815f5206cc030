// The demo camera: the synthetic room with one person in it, posed and moved
// by a keyframe script, with a little sensor noise. Frames are top-down BGR
// (as a camera delivers them) at any size; a script is written for a
// picture of a given size (352 x 288 unless it says otherwise) and scaled to
// the frame.
//
// Script format, one item per line ('#' starts a comment line, blank lines
// are skipped):
//
//   T X Y H LA RA LL RL   a keyframe: at T seconds the figure's centre column
//                         is X, its feet are on row Y (from the top), it is H
//                         pixels tall (0: nobody there); its left arm, right
//                         arm, left leg and right leg are at LA, RA, LL, RL
//                         degrees (0 hanging or straight down, growing
//                         outwards and up; "left" is the picture's left)
//   loop                  after the last keyframe the script starts again
//   colour B G R          the figure's colour (0..255 each; default 40 40 200)
//   light T L             at T seconds after the camera started (a time the
//                         loop does not repeat) the room's light changes to
//                         L times the light it is drawn in (0.05..4; 1 at
//                         first), as a lamp switched on or off does: the
//                         whole picture, figure included, at once
//   size W H              what follows, up to the next size line, is a script
//                         of its own whose coordinates are pixels of a W x H
//                         picture (1..4096 each)
//
// Numbers are decimal (T, X, Y, H may have fractions). Keyframe times must
// grow strictly, from 0 to 86400. Between keyframes every value is
// interpolated linearly; before the first and after the last (without loop)
// the nearest keyframe holds. Bad lines are reported and skipped.
//
// A file may hold one script for each frame size: the game's buttons sit at
// fixed pixels, so a figure scaled from one size would miss them at another.
// The camera plays the script written for its own size; without one, the
// first script of the file, scaled. Lines before the first size line are a
// script for 352 x 288.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "demo/synthetic_scene.h"

struct DemoKeyframe {
    double time = 0;
    double x = 0, y = 0, height = 0;
    double leftArm = 0, rightArm = 0, leftLeg = 0, rightLeg = 0;
};

inline constexpr int kDemoScriptWidth = 352;
inline constexpr int kDemoScriptHeight = 288;

struct DemoScript {
    int width = kDemoScriptWidth;  // the picture the coordinates are pixels of
    int height = kDemoScriptHeight;
    std::vector<DemoKeyframe> keys;
    bool loop = false;
    cv::Scalar colour{40, 40, 200};
    struct Light {
        double time = 0;
        double level = 1;
    };
    std::vector<Light> lights;  // in time order

    // The room's light at t seconds after the start: 1 before the first
    // light line.
    double LightAt(double t) const;

    // The pose at t seconds, in the script's own picture; false when nobody
    // is there.
    bool PoseAt(double t, DemoKeyframe* pose) const;
};

// Parses a script file and returns its script for a width x height frame
// (see above). Bad lines of every script are described in *errors ("line N:
// reason") and skipped; the rest is kept.
DemoScript ParseDemoScript(std::string_view text, std::vector<std::string>* errors,
                           int width = kDemoScriptWidth, int height = kDemoScriptHeight);
// Reads and parses a file (at most 1 MiB), reporting bad lines on standard
// error; false when the file cannot be read.
bool LoadDemoScript(const std::string& path, DemoScript* script, int width = kDemoScriptWidth,
                    int height = kDemoScriptHeight);
// A person standing in the middle of the room, for a demo without a script.
DemoScript DefaultDemoScript();

class DemoCamera {
public:
    static constexpr int kFps = 30;

    DemoCamera(int width, int height, DemoScript script, std::uint32_t noiseSeed = 1);

    int Width() const { return scene_.Width(); }
    int Height() const { return scene_.Height(); }

    // Frame n (at n / 30 s), top-down, rows `stride` bytes apart.
    void RenderTopDown(std::int64_t n, std::uint8_t* frame, int stride);
    // The figure of frame n in frame pixels; false when nobody is there.
    bool FigureAt(std::int64_t n, Figure* figure) const;

private:
    SyntheticScene scene_;
    DemoScript script_;
    std::uint32_t noise_;
};
