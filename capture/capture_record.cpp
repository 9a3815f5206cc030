// The capture record, and the setters of its state of capture.
#include "capture_record.h"

#include <cassert>

constinit CaptureRecord g_capture;

void orvexSetCaptureState(CaptureState next)
{
    assert(next != kCaptureRunning || g_capture.nCaptureState.load() == kCaptureReady);
    g_capture.nCaptureState.store(next);
}

void orvexWantCapture(bool wanted)
{
    g_capture.bCaptureWanted = wanted;
    g_capture.bAwaitingFault = wanted;
}

bool orvexTakeAwaitedFault()
{
    const bool awaited = g_capture.bAwaitingFault;
    g_capture.bAwaitingFault = false;
    return awaited;
}
