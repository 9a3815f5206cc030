// Taking the room: the stored picture of the empty scene that everything
// else is compared with, and the hold of the camera that keeps it valid.
#include <cstdio>

#include "play/game_filter.h"

bool CGameFilter::RoomSettled()
{
    if (roomSettling) {
        const bool steady =
            roomSettle.Add(MeanOfPicture(frameImage.data, Width(), Height(), imageWidthStep));
        if (orvexCameraAdjusts() && !steady) {
            if (roomSettle.Frames() < PictureSettle::kMostFrames)
                return false;
            std::fprintf(stderr,
                         "orvex: the camera's picture did not settle within %d frames; the "
                         "empty room was taken as it was\n",
                         PictureSettle::kMostFrames);
        }
        roomSettling = false;
    }
    // Held from now on, so that the picture stays as the room was taken.
    if (orvexCameraAdjusts())
        orvexHoldCamera(1);
    return true;
}
