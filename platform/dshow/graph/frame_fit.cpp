// Bringing a source's picture to the size asked for.
#include "dshow/graph/frame_fit.h"

#include <cstdio>

namespace {

// libjpeg's output size at 1/scale: rounded up.
int Reduced(int side, int scale)
{
    return (side + scale - 1) / scale;
}

std::string Size(FrameSize s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d x %d", s.width, s.height);
    return text;
}

}  // namespace

FrameFit PlanFrameFit(FrameSize source, bool jpeg, FrameSize target)
{
    FrameFit fit;
    fit.source = source;
    fit.target = target;
    fit.decoded = source;
    if (source.width < 1 || source.height < 1 || target.width < 1 || target.height < 1)
        return fit;
    for (int scale = 8; jpeg && scale > 1; scale /= 2)
        if (Reduced(source.width, scale) >= target.width &&
            Reduced(source.height, scale) >= target.height) {
            fit.jpegScale = scale;
            fit.decoded = {Reduced(source.width, scale), Reduced(source.height, scale)};
            break;
        }
    // The widest part of the picture with the target's aspect, around its
    // centre (64-bit: 4096 x 4096 sides multiply past 2^24 only).
    const long long w = fit.decoded.width, h = fit.decoded.height;
    if (w * target.height > h * target.width) {
        const int kept = static_cast<int>((h * target.width + target.height / 2) / target.height);
        fit.left = (fit.decoded.width - kept) / 2;
        fit.right = fit.decoded.width - kept - fit.left;
    } else {
        const int kept = static_cast<int>((w * target.height + target.width / 2) / target.width);
        fit.top = (fit.decoded.height - kept) / 2;
        fit.bottom = fit.decoded.height - kept - fit.top;
    }
    return fit;
}

std::string DescribeFrameFit(const FrameFit& fit, const std::string& type)
{
    std::string text = type + " " + Size(fit.source) + " taken";
    if (fit.jpegScale > 1)
        text += ", decoded at 1/" + std::to_string(fit.jpegScale) + " to " + Size(fit.decoded);
    if (!(fit.Cut() == fit.decoded))
        text += ", cut to " + Size(fit.Cut());
    if (!(fit.Cut() == fit.target))
        text += (fit.Cut() == fit.decoded ? ", scaled to " : " and scaled to ") + Size(fit.target);
    return text;
}
