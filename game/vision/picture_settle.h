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
    // (352 x 288): with the camera still, the means move by less than 0.1
    // from frame to frame (sensor noise); while the exposure and white
    // balance adjust after a start they move by 15 levels a frame at first
    // and by 0.3 twelve frames later, and five frames within 1.5 levels
    // came on the 14th frame, when what the picture still had to move was
    // 0.3 levels (far below any threshold of the silhouette). A player
    // walking in moves the means by more than the band.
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
