// The automatic background reset: with nothing moving for a while, the empty
// scene is taken anew. Also the lifetime of the game filter's motion-button
// detector, which the reset watches the whole frame with and the screens'
// buttons share.
#include "common/game_clock.h"
#include "play/game_filter.h"
#include "vision/motion_button.h"

std::uint32_t CGameFilter::lastMotionTick = 0;

void CGameFilter::PrepareMotionButtons()
{
    if (buttons == nullptr)
        buttons = new CMotionButton(currentFrame, Width(), Height(), imageWidthStep, imageChannels);
    buttons->threshold = buttonThresh;
}

void CGameFilter::ReleaseMotionButtons()
{
    delete buttons;
    buttons = nullptr;
}

// When nothing in the picture has moved by more than the sensitivity for
// resetTime seconds, the empty scene becomes the new silhouette background.
int CGameFilter::AutoResetCheck(unsigned char*)
{
    if (buttons == nullptr)
        return -1;
    buttons->Update();
    const int fired = buttons->DoButton(0, 0, Width(), Height(), buttonSensitivity, nullptr, 0, 0,
                                        0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, kAutoResetSlot);
    const std::uint32_t now = game_clock::TickMilliseconds();
    if (fired == kAutoResetSlot)
        lastMotionTick = now;
    // Unsigned difference: right across the tick's wrap after 49 days.
    if (static_cast<double>(now - lastMotionTick) * 0.001 > static_cast<double>(resetTime)) {
        RequestBackgroundCapture(RoomReason::AutoReset);
        lastMotionTick = now;
    }
    return 0;
}
