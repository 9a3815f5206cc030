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
        ++roomWaitFrames;
        // Frames before the camera was given back show the old light held.
        if (roomAwaitsGiveBack && orvexIsCameraHeld() == 0)
            roomAwaitsGiveBack = false;
        const bool steady =
            !roomAwaitsGiveBack &&
            roomSettle.Add(MeanOfPicture(frameImage.data, Width(), Height(), imageWidthStep));
        if (roomAwaitsGiveBack || (orvexCameraAdjusts() && !steady)) {
            if (roomWaitFrames < PictureSettle::kMostFrames)
                return false;
            std::fprintf(stderr,
                         "orvex: the camera's picture did not settle within %d frames; the "
                         "empty room was taken as it was\n",
                         PictureSettle::kMostFrames);
            taking.settled = false;
        }
        taking.frames = roomWaitFrames;
        roomSettling = false;
        roomAwaitsGiveBack = false;
    }
    {
        std::lock_guard lock(roomLock);
        roomTakings.push_back(taking);
    }
    lightWatch.Reset();
    // Held from now on, so that the picture stays as the room was taken.
    if (orvexCameraAdjusts())
        orvexHoldCamera(1);
    return true;
}

void CGameFilter::StartTakingRoom(RoomReason reason)
{
    roomSettling = true;
    roomAwaitsGiveBack = false;
    roomWaitFrames = 0;
    roomSettle.Restart();
    RequestBackgroundCapture(reason);
}

void CGameFilter::WatchTheLight()
{
    if (roomSettling || backgroundRequested.load(std::memory_order_relaxed) != 0)
        return;
    const LightWatch::Planes planes{yuvPlanes[0], backgroundPlanes[0], planeStep, Width(),
                                    Height()};
    const LightWatch::Verdict verdict = lightWatch.Look(planes);
    const GameState state = gameState;
    if (state != kAttract && state != kStartScreen && state != kLevelChoice) {
        if (verdict.changed)
            ++lightChangesInPlay;
        return;
    }
    if (!verdict.wholeRoom)
        return;
    std::fprintf(stderr, "orvex: the light in the room changed; the empty room is taken again\n");
    const bool held = orvexIsCameraHeld() == 1;
    StartTakingRoom(RoomReason::LightChange);
    if (held) {
        roomAwaitsGiveBack = true;
        orvexHoldCamera(0);
    }
}
