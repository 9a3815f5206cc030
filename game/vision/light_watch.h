// Noticing that the light of the whole room changed: a lamp switched on or
// off, the sun through a window, the camera bumped. The sign is a large
// share of the picture differing from the stored room in the same
// direction, by the same factor all over: a player standing in the room
// differs in places, and by different amounts. The factor is compared cell
// by cell over a coarse grid, so that no player-shaped region stands out
// of the change.
#pragma once

#include <cstdint>

class LightWatch {
public:
    // Chosen from the demo walk through a virtual webcam at 352 x 288: its
    // light switched to 1.6 times in the empty room made every sample
    // brighter by more than kLumaStep, and 2 % of the cells stood out of
    // the median factor (0.36, clipping included) by more than
    // kFactorSpread; switched back during play, every sample was darker
    // and the player's cells, 14 to 16 %, stood out. The person walking
    // through the room makes at most 8 % of the samples differ.
    static constexpr int kLumaStep = 10;  // a sample brighter or darker by this much differs
    static constexpr double kSameDirectionShare = 0.5;
    static constexpr double kFactorSpread = 0.2;
    static constexpr double kMostStandingOut = 0.1;
    // A change must last this many frames (a flash, a camera's transient
    // do not).
    static constexpr int kFrames = 5;

    struct Planes {
        const std::uint8_t* luma;      // the frame's Y
        const std::uint8_t* roomLuma;  // the room's Y
        int step;                      // row pitch of both
        int width, height;
    };

    // What one frame shows.
    enum class Seen {
        Same,           // the room as it was taken, or a player in it
        Changed,        // the light changed, with someone standing out of it
        WholeRoomLike,  // the light changed, and nothing stands out of it
    };
    static Seen Judge(const Planes& planes);

    // What has lasted kFrames, said once for each change: `changed` on the
    // frame a change of either kind has, `wholeRoom` on the frame a change
    // with nothing standing out of it has. Both start afresh once the
    // picture matches the room again, or after Reset.
    struct Verdict {
        bool changed = false;
        bool wholeRoom = false;
    };
    Verdict Look(const Planes& planes);
    void Reset();

private:
    int changedFrames_ = 0, wholeFrames_ = 0;
};
