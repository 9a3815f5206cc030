// Whether a camera's picture has settled after a start: a webcam's
// automatic exposure and white balance move the whole picture for a while,
// and a picture of the empty room taken meanwhile is all "player" a moment
// later. Settled means the picture's mean brightness and colour steady
// within a small band over several consecutive frames.
#pragma once

// The mean of each of a BGR frame's three colour bytes, over every fourth
// pixel of every fourth row (a sixteenth of the picture is plenty for a
// mean, and keeps the test cheap beside the game's own work).
struct PictureMean {
    double blue = 0, green = 0, red = 0;
};
PictureMean MeanOfPicture(const unsigned char* frame, int width, int height, int rowStep);

class PictureSettle {
public:
    // Measured on the demo scene through a virtual webcam at its defaults
    // and on the test videos: the means of a still scene wander by less
    // than 0.3 from frame to frame (sensor noise); an exposure still moving
    // shifts them by a level or more a frame, and it is within 0.3 of its
    // goal about ten frames after a start. Five frames within 1.5 levels
    // are therefore a picture that has stopped moving, and a player
    // walking through changes the means by more.
    static constexpr int kSteadyFrames = 5;
    static constexpr double kBand = 1.5;
    // Past this many frames (2 s at 30 frames a second) the picture is
    // taken as it is.
    static constexpr int kMostFrames = 60;

    void Restart() { count_ = 0; }
    // Adds one frame's means; true when the last kSteadyFrames frames lie
    // within kBand of each other in every colour.
    bool Add(const PictureMean& mean);
    // Frames added since the restart.
    int Frames() const { return count_; }

private:
    PictureMean last_[kSteadyFrames];
    int count_ = 0;
};
