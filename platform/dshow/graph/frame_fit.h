// How a source's picture is brought to the size the frame tap asks for when
// the device offers no such size (IOrvexFrameFit): a Motion-JPEG picture of
// twice the size or more is decoded at 1/2, 1/4 or 1/8 by the decoder
// itself (the smallest that is still at least the size asked for), then the
// picture is cut to the asked size's aspect around its centre and scaled.
// Plain arithmetic, no device.
#pragma once

#include <string>

#include "dshow/devices/device_format.h"
#include "dshow/dshow.h"

struct FrameFit {
    FrameSize source;   // as the device delivers it
    int jpegScale = 1;  // the decoder's reduction: 1, 2, 4 or 8
    FrameSize decoded;  // after the decoder (the source's size for raw frames)
    // Cut from each side of the decoded picture, in its pixels.
    int left = 0, right = 0, top = 0, bottom = 0;
    FrameSize target;

    FrameSize Cut() const { return {decoded.width - left - right, decoded.height - top - bottom}; }
};

COM_API FrameFit PlanFrameFit(FrameSize source, bool jpeg, FrameSize target);
// "MJPG 1280 x 720 taken, decoded at 1/2 to 640 x 360, cut to 439 x 360 and
// scaled to 352 x 288", for the one line that says it.
COM_API std::string DescribeFrameFit(const FrameFit& fit, const std::string& type);
