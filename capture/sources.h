// The device list and the frame size choice, over the capture record.
#pragma once

#include "capture_record.h"

// The monikers of the video input devices, in the order every part counts
// them; null when there is none (or no enumerator).
IEnumMoniker* orvexOpenVideoInputs();
// Reads the names of the video input devices; once, when the library loads.
void orvexEnumerateSources();
// Asks g_pStreamConfig for the table's sizes, nearest area first, writing
// each into mt's bitmap header; true when one was accepted (and is then the
// requested size).
bool orvexChooseResolution(AM_MEDIA_TYPE* mt);
// Frees the names; the count becomes 0.
void orvexFreeSources();
