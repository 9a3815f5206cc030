// The game filter's life cycle and its frame loop.
#include "play/game_filter.h"
#include "common/startup_times.h"
#include "sound/game_sound.h"
#include "vision/motion_button.h"

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

int CGameFilter::idleFrames = 100;
int CGameFilter::attractCycle = 0;
ScreenState CGameFilter::screens;

const char* GameStateName(int state)
{
    switch (state) {
        case kShrinkOut:
            return "shrink-out";
        case kStartScreen:
            return "start screen";
        case kLevelChoice:
            return "level choice";
        case kNameEntry:
            return "name entry";
        case kBonusTally:
            return "bonus tally";
        case kPlay:
            return "play";
        case kAttract:
            return "attract";
    }
    return "unknown";
}

// The settings hold their defaults until the parameter file is read.
CGameFilter::CGameFilter()
{
    ApplySettings(SetupParams{});
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            absDiffTable[a][b] = static_cast<unsigned char>(a > b ? a - b : b - a);
}

// Everything is released by FilterStop.
CGameFilter::~CGameFilter() = default;

void CGameFilter::FilterStart()
{
    paintSilhouette = 1;
    levelIndex = 0;
    ReadSetupParams();
    ReadHighScores();
    // Without sound the game goes on silent; clips that never loaded do not play.
    StartSound();
    PlayClip(kClipBackground, DSBPLAY_LOOPING, -1500);
    NoteStartupStep(StartupStep::kSoundStarted);
    LoadPictures();
    NoteStartupStep(StartupStep::kPicturesLoaded);
    ResetGame();
    SetState(kAttract);
    AllocateBuffers();
    StartTakingRoom(RoomReason::Start);
    // What the first frames would otherwise make, in their time: the title
    // at the frame's size, the motion detector.
    ScaleTitle({Width(), Height()});
    if (buttons == nullptr)
        buttons = new CMotionButton(currentFrame, Width(), Height(), imageWidthStep, imageChannels);
    WarmUp();
    NoteStartupStep(StartupStep::kFilterStarted);
}

// The first frame after a start would pay for what a frame's work first
// does (the new planes' pages, the image library's first calls: over 8 ms
// at 640 x 480): a black frame goes through smoothing, extraction and the
// motion detector here instead. What it leaves behind is made anew by every
// frame, and the background request is still pending for the first real one.
void CGameFilter::WarmUp()
{
    for (Ipp8u* plane : {yuvPlanes[0], yuvPlanes[1], yuvPlanes[2], backgroundPlanes[0],
                         backgroundPlanes[1], backgroundPlanes[2], maskPlane, pyramidBuffer})
        if (plane == nullptr)
            return;
    if (buttons == nullptr || Width() <= 0 || Height() <= 0)
        return;
    const int requested = backgroundRequested.exchange(0);
    std::vector<unsigned char> black(static_cast<std::size_t>(imageWidthStep) * Height(), 0);
    for (Ipp8u* plane : {yuvPlanes[0], yuvPlanes[1], yuvPlanes[2], backgroundPlanes[0],
                         backgroundPlanes[1], backgroundPlanes[2]})
        std::memset(plane, 0, static_cast<std::size_t>(planeStep) * Height());
    std::memset(maskPlane, 0, static_cast<std::size_t>(maskPlaneStep) * Height());
    frameImage = cv::Mat(Height(), Width(), CV_8UC3, black.data(), imageWidthStep);
    currentFrame = black.data();
    SmoothFrame();
    ExtractSilhouette();
    buttons->Update();
    buttons->ResetBackground();
    contourStorage.Release();
    shape = {};
    shapeBox = {0, 0, 1, 1};
    silhouetteImage.setTo(cv::Scalar::all(0));
    frameImage.release();
    maskImage.release();
    currentFrame = nullptr;
    backgroundRequested.store(requested);
}

void CGameFilter::AllocateBuffers()
{
    ReleaseBuffers();  // a start without a stop before it must not leak
    const int w = Width(), h = Height();
    for (int i = 0; i < 3; ++i) {
        yuvPlanes[i] = ippiMalloc_8u_C1(w, h, &planeStep);
        backgroundPlanes[i] = ippiMalloc_8u_C1(w, h, &planeStep);
    }
    maskPlane = ippiMalloc_8u_C1(w, h, &maskPlaneStep);
    pyramidBuffer = ippiMalloc_8u_C3(w, h, &pyramidStep);

    silhouetteImage.create(h, w, CV_8UC3);
    spriteLayer.create(h, w + 120, CV_8UC3);
    hudImage.create(h, w, CV_8UC3);
    canvasImage.create(h, w, CV_8UC3);
    shrinkImage.create(h, w, CV_8UC3);
    levelPreview.create(80, 120, CV_8UC3);
    shapesImage.create(h, w, CV_8UC1);
    for (cv::Mat* m : {&silhouetteImage, &spriteLayer, &hudImage, &canvasImage, &shrinkImage,
                       &levelPreview, &shapesImage})
        m->setTo(cv::Scalar::all(0));

    const std::size_t spans = static_cast<std::size_t>(h) * 25;
    const std::size_t pixelBytes = static_cast<std::size_t>(w) * h * 3;
    targetSpans.assign(spans, Span{});
    targetPixels.assign(pixelBytes, 0);
    silhouetteSpans.assign(spans, Span{});
    silhouettePixels.assign(pixelBytes, 0);
}

void CGameFilter::FilterStop()
{
    ReleaseBuffers();
    ReleasePictures();
    ReleaseMotionButtons();
    contourStorage.Release();
    shape = {};
}

void CGameFilter::ReleaseBuffers()
{
    for (Ipp8u** plane : {&yuvPlanes[0], &yuvPlanes[1], &yuvPlanes[2], &backgroundPlanes[0],
                          &backgroundPlanes[1], &backgroundPlanes[2], &maskPlane, &pyramidBuffer}) {
        ippiFree(*plane);
        *plane = nullptr;
    }
    for (cv::Mat* m : {&canvasImage, &shrinkImage, &silhouetteImage, &hudImage, &spriteLayer,
                       &shapesImage, &levelPreview, &maskImage, &frameImage})
        m->release();
    // swap, not clear: the memory goes back, not just the contents
    std::vector<unsigned char>().swap(targetPixels);
    std::vector<unsigned char>().swap(silhouettePixels);
    std::vector<Span>().swap(targetSpans);
    std::vector<Span>().swap(silhouetteSpans);
}

void CGameFilter::ReleasePictures()
{
    for (CachedFrame* cached : {&titleFrame, &listFrame, &tallyFrame}) *cached = {};
    scoreStrip.release();
    scoreStripLines = {};
    titleImage.release();
    gameOverImage.release();
    gameOverPicture.release();
    for (cv::Mat& m : spriteImages) m.release();
    for (cv::Mat& m : levelImages) m.release();
}

void CGameFilter::Transform(unsigned char* frame)
{
    inFrame.store(true);
    TransformFrame(frame);
    inFrame.store(false);
}

void CGameFilter::TransformFrame(unsigned char* frame)
{
    // Nothing to work on: a frame that arrives without a start (or after a
    // failed one) passes through untouched.
    if (maskPlane == nullptr)
        return;
    frameImage = cv::Mat(Height(), Width(), CV_8UC3, frame, imageWidthStep);
    currentFrame = frame;
    SmoothFrame();
    PrepareMotionButtons();
    if (autoReset == 1)
        AutoResetCheck(frame);
    if (ExtractSilhouette()) {
        WatchTheLight();
        NameEntryBlock();
        ShrinkOutBlock();
        BonusTallyBlock();
        AttractTriggerBlock();
        MenuBlock(kStartScreen, &CGameFilter::StartScreen);
        MenuBlock(kLevelChoice, &CGameFilter::LevelChoiceScreen);
        AttractBlock();
        PlayWithoutShapeBlock();
        PlayBlock();
        if (flip == 1)
            MirrorFrame();
        DrawRoomNotice();
    }
    contourStorage.Release();
    shape = {};
}

// ---- state blocks ----------------------------------------------------------

void CGameFilter::NameEntryBlock()
{
    if (gameState != kNameEntry)
        return;
    ClearFrame();
    DrawOutline();
    NameEntryScreen();
}

void CGameFilter::ShrinkOutBlock()
{
    if (gameState != kShrinkOut)
        return;
    levelIndex = 0;
    ShrinkOut();
    attractCycle = 101;
}

void CGameFilter::BonusTallyBlock()
{
    if (gameState != kBonusTally)
        return;
    levelIndex = 0;
    BonusTallyScreen();
}

void CGameFilter::AttractTriggerBlock()
{
    if (!shape || gameState != kAttract)
        return;
    if (++idleFrames > 100) {
        SetState(kStartScreen);
        idleFrames = 0;
    }
}

// The start screen and the level choice: black with the player's outline,
// and back to attract as soon as nobody is seen.
void CGameFilter::MenuBlock(GameState state, void (CGameFilter::*screen)())
{
    if (gameState != state)
        return;
    if (!shape) {
        SetState(kAttract);
        return;
    }
    ClearFrame();
    DrawOutline();
    (this->*screen)();
}

void CGameFilter::AttractBlock()
{
    if (gameState != kAttract)
        return;
    ++idleFrames;
    activeSpriteCount = 0;
    if (attractCycle <= 100)
        ShowTitle();
    else
        DrawHighScoreList();
    attractCycle = (attractCycle + 1) % 200;
}

void CGameFilter::PlayWithoutShapeBlock()
{
    if (gameState != kPlay || shape)
        return;
    activeSpriteCount = 0;
    levelIndex = 0;
    ResetGame();
    ShowTitle();
    SetState(kAttract);
}

void CGameFilter::PlayBlock()
{
    if (gameState != kPlay || !shape)
        return;
    PlayStep();
    if (paintSilhouette == 1)
        TextureSilhouette(shapeBox);
    DrawOutline();
    DrawScoreLines();
    if (energy < 1) {
        // The game-over frame itself is shown unmirrored; the copy kept for
        // the shrink-out is mirrored.
        frameImage.copyTo(canvasImage);
        ippiMirror_8u_C3IR(canvasImage.data, static_cast<int>(canvasImage.step),
                           {canvasImage.cols, canvasImage.rows}, ippAxsVertical);
        SetState(kShrinkOut);
        PlayClip(kClipGameOver, 0, -500);
    }
    if (gameState == kPlay)
        MirrorFrame();
}

// ---- drawing helpers -------------------------------------------------------

void CGameFilter::DrawOutline()
{
    if (!shape)
        return;
    cv::drawContours(frameImage, *shape.list, shape.index, cv::Scalar(255, 255, 255), 2,
                     cv::LINE_8);
}

void CGameFilter::ShowTitle()
{
    ScaleTitle(frameImage.size());
    titleFrame.picture.copyTo(frameImage);
}

void CGameFilter::ScaleTitle(cv::Size size)
{
    // The title never changes while capture runs: scaled and mirrored once.
    if (titleFrame.Holds(titleImage, pictureLoads, size))
        return;
    cv::Mat& title = titleFrame.picture;
    // A title that could not be loaded shows black.
    if (titleImage.empty())
        title = cv::Mat::zeros(size, CV_8UC3);
    else
        cv::resize(titleImage, title, size, 0, 0, cv::INTER_LINEAR);
    cv::flip(title, title, 1);
    titleFrame.Remember(titleImage, pictureLoads);
}

void CGameFilter::MirrorFrame()
{
    ippiMirror_8u_C3IR(frameImage.data, static_cast<int>(frameImage.step),
                       {frameImage.cols, frameImage.rows}, ippAxsVertical);
}
