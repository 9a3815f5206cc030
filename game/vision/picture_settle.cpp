/*
 * Samples a packed three-bytes-per-pixel frame at every fourth pixel of every fourth row to get
 * per-channel means. PictureSettle keeps the last kSteadyFrames means in a ring and reports
 * whether every colour has stopped moving.
 */
#include "vision/picture_settle.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

PictureMean MeanOfPicture(const unsigned char* frame, int width, int height, int rowStep)
{
    std::uint64_t sum[3] = {};
    std::uint64_t count = 0;
    for (int y = 0; y < height; y += 4) {
        const unsigned char* p = frame + static_cast<std::size_t>(y) * rowStep;
        // The pointer steps 12 bytes, which is four 3-byte pixels, in step with x += 4.
        for (int x = 0; x < width; x += 4, p += 12) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
        // (width + 3) / 4 is the number of columns sampled. Width 10 visits x = 0, 4 and 8, so it
        // counts 3.
        count += static_cast<std::uint64_t>((width + 3) / 4);
    }
    if (count == 0)
        return {};
    return {double(sum[0]) / count, double(sum[1]) / count, double(sum[2]) / count};
}

bool PictureSettle::Add(const PictureMean& mean)
{
    // count_ modulo kSteadyFrames overwrites the oldest slot. Until kSteadyFrames frames have come
    // in, some slots still hold older means, hence the early false.
    last_[count_ % kSteadyFrames] = mean;
    ++count_;
    if (count_ < kSteadyFrames)
        return false;
    const auto steady = [this](double PictureMean::*colour) {
        const auto [low, high] = std::minmax_element(
            std::begin(last_), std::end(last_),
            [colour](const PictureMean& a, const PictureMean& b) { return a.*colour < b.*colour; });
        return (*high).*colour - (*low).*colour <= kBand;
    };
    return steady(&PictureMean::blue) && steady(&PictureMean::green) && steady(&PictureMean::red);
}
