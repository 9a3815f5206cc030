// The camera bound as the capture source: its identity (from its moniker's
// property bag) is kept while it is bound, so that what the user sets on its
// pages is saved under it, and its saved settings are applied when it is
// bound.
#pragma once

#include "dshow/dshow.h"

// Reads the source's identity and applies its saved settings, before any
// frame of it reaches the filters. UI thread.
void orvexApplySavedCameraSettings(IMoniker* moniker, IBaseFilter* source);
// Saves the source's current settings (the user pressed "OK" or "Apply" on
// its pages); a file that cannot be written is said in one line on
// standard error. UI thread.
void orvexSaveCameraSettings(IBaseFilter* source);
