// Taking the room: the stored picture of the empty scene that everything
// else is compared with, and the hold of the camera that keeps it valid.
#include <cstdio>

#include "play/game_filter.h"

const char* RoomReasonName(RoomReason reason)
{
    switch (reason) {
        case RoomReason::Start:
            return "start";
        case RoomReason::Key:
            return "key";
        case RoomReason::LightChange:
            return "light change";
        case RoomReason::AutoReset:
            return "automatic reset";
    }
    return "unknown";
}

std::vector<RoomTaking> CGameFilter::RoomTakings() const
{
    std::lock_guard lock(roomLock);
    return roomTakings;
}

bool CGameFilter::RoomSettled()
{
    RoomTaking taking{static_cast<RoomReason>(roomReason.load(std::memory_order_relaxed)), 1,
                      true};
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
            taking.settled = false;
        }
        taking.frames = roomSettle.Frames();
        roomSettling = false;
    }
    {
        std::lock_guard lock(roomLock);
        roomTakings.push_back(taking);
    }
    // Held from now on, so that the picture stays as the room was taken.
    if (orvexCameraAdjusts())
        orvexHoldCamera(1);
    return true;
}
