// Taking the room: the stored picture of the empty scene that everything
// else is compared with, and the hold of the camera that keeps it valid.
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "play/game_filter.h"

namespace {

// Measured with the demo walk on the demo camera, its light set from 0.15
// to 3 times: the player was found and pressed the start button down to a
// room of mean luminance 31 (0.2 times) and lost at 24 (0.15 times); a room
// below 32 is therefore too dark. A room mostly clipped white (more than
// half of it at 250 or above) shows no detail a player could differ from
// but their colour; the demo's saturated figure was still found at 3 times,
// a person in grey or skin tones is not.
constexpr double kTooDarkLuma = 32;
constexpr int kClippedLuma = 250;
constexpr double kMostlyClipped = 0.5;

}  // namespace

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
    RoomTaking taking{static_cast<RoomReason>(roomReason.load(std::memory_order_relaxed)), 1, true};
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
            taking.settled = false;
        }
        taking.frames = roomWaitFrames;
        roomSettling = false;
        roomAwaitsGiveBack = false;
    }
    std::size_t takings;
    {
        std::lock_guard lock(roomLock);
        roomTakings.push_back(taking);
        takings = roomTakings.size();
    }
    char note[160];
    std::snprintf(note, sizeof note, "%zu time%s; last: %s, %s %d frame%s", takings,
                  takings == 1 ? "" : "s", RoomReasonName(taking.reason),
                  taking.settled ? "settled in" : "not settled in", taking.frames,
                  taking.frames == 1 ? "" : "s");
    orvexSetPerformanceNote("Empty Room Taken:", note);
    lightWatch.Reset();
    CheckTheRoom(taking.settled);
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

void CGameFilter::CheckTheRoom(bool settled)
{
    const Ipp8u* luma = backgroundPlanes[0];
    std::uint64_t sum = 0, clipped = 0, count = 0;
    for (int y = 0; y < Height(); y += 4)
        for (int x = 0; x < Width(); x += 4, ++count) {
            const int v = luma[static_cast<std::size_t>(y) * planeStep + x];
            sum += v;
            clipped += v >= kClippedLuma;
        }
    if (count == 0)
        return;
    const double mean = double(sum) / count, clippedShare = double(clipped) / count;
    if (!settled) {
        std::fprintf(stderr,
                     "orvex: the camera's picture did not settle within %d frames; the empty "
                     "room was taken as it was\n",
                     PictureSettle::kMostFrames);
        roomNotice = "Still adjusting: step out of view";
    } else if (mean < kTooDarkLuma) {
        std::fprintf(stderr,
                     "orvex: the empty room is too dark to find a player in (mean brightness %.0f "
                     "of 255); turn on a light\n",
                     mean);
        roomNotice = "Too dark: turn on a light";
    } else if (clippedShare > kMostlyClipped) {
        std::fprintf(stderr,
                     "orvex: %.0f %% of the empty room is white with light; dim the light or "
                     "turn the camera away from it\n",
                     100 * clippedShare);
        roomNotice = "Too bright: dim the light";
    } else {
        roomNotice.clear();
    }
    roomNoticeFrames = roomNotice.empty() ? 0 : kRoomNoticeFrames;
}

void CGameFilter::DrawRoomNotice()
{
    if (roomNoticeFrames <= 0)
        return;
    --roomNoticeFrames;
    // A band at the top of the picture as shown: the last rows of the
    // buffer, drawn upright and turned about the horizontal axis.
    const int w = Width(), band = std::min(Height(), 28);
    cv::Mat text(band, w, CV_8UC3, cv::Scalar::all(0));
    const int font = cv::FONT_HERSHEY_SIMPLEX;
    int base = 0;
    const double scale = std::min(0.6, 0.6 * w / 352.0);
    const cv::Size size = cv::getTextSize(roomNotice, font, scale, 1, &base);
    cv::putText(text, roomNotice, {std::max(0, (w - size.width) / 2), (band + size.height) / 2},
                font, scale, cv::Scalar::all(255), 1, cv::LINE_8);
    cv::flip(text, frameImage(cv::Rect(0, Height() - band, w, band)), 0);
}
